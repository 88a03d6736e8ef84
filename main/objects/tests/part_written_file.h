// A data file as its writer leaves it when stopped part-way: a channel's
// header and values written, the file not yet closed. The bytes so far are
// in the writer's temporary beside the target (the target itself appears only
// once the file is whole); they are copied to `copy`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "keloapi.h"

namespace objects_test {

// "" when all went well, else what did not.
inline std::string CopyPartWrittenFile(KeloHandle root, const std::filesystem::path& folder,
                                       const std::string& copy) {
    const std::filesystem::path writing = folder / "writing.quf";
    const std::vector<float> values(100, 1.0f);
    KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
    if (keloChannelWriteHeader(c, writing.c_str(), "WRITE") != 1 ||
        keloChannelSetDataFloat(c, 100, values.data()) != 100)
        return "the channel could not be written";
    std::filesystem::path partial;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() == writing.filename() &&
            entry.path() != writing)
            partial = entry.path();
    std::string failure;
    if (partial.empty())
        failure = "no file is being written";
    else if (std::filesystem::exists(writing))
        failure = "a file being written has its name before it is whole";
    else
        std::filesystem::copy_file(partial, copy);
    keloObjectDelete(c);
    if (keloObjectCallSub(root, "CloseOutputFiles") != 1 && failure.empty())
        failure = "the written file was not closed";
    return failure;
}

} // namespace objects_test
