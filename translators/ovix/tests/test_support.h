// Opening test files with the format code, with its messages caught.
#pragma once

#include "channel.h"
#include "fixtures.h"
#include "ovix_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ovix_test {

// The file's message callback keeps a plain pointer to this object, so it must stay at one
// address. messages is declared before file and so outlives it when both are destroyed.
struct Opened {
    std::vector<std::string> messages;
    std::unique_ptr<ovix::OvixFile> file;
    bool ok = false;

    bool reported(const std::string& text) const {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The channel with the given name, or null.
    ovix::Channel* named(const std::string& name) const {
        // The first match wins when names repeat.
        for (int i = 0; i < file->channelCount(); ++i)
            if (file->channel(i)->name() == name)
                return file->channel(i);
        return nullptr;
    }
};

// A refused file still gives an Opened, with ok false and its messages, so tests check ok before
// they use channels.
inline std::unique_ptr<Opened> openBytes(const Bytes& bytes, const std::string& name,
                                         ovix::NamingSettings naming = {}) {
    auto opened = std::make_unique<Opened>();
    std::string path = scratchPath(name);
    writeFile(path, bytes);
    Opened* target = opened.get();
    opened->file = std::make_unique<ovix::OvixFile>(
        [target](const std::string& m) { target->messages.push_back(m); }, naming);
    opened->ok = opened->file->open(path);
    return opened;
}

// Reads from point 0 until scaledValue fails. The end of the data and a read error look alike
// here, so callers check the size.
inline std::vector<double> readAll(ovix::Channel& c) {
    std::vector<double> values;
    EXPECT_TRUE(c.positionPoint(0));
    double v = 0;
    while (c.scaledValue(v))
        values.push_back(v);
    return values;
}

} // namespace ovix_test
