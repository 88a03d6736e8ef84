// The readers of the replay tests: each fuzz target's library, loaded once,
// and its inputs run as the target runs them.
#pragma once

#include "inputs.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace replay {

struct Reader {
    std::string name;      // the fuzz target and its corpus folder
    std::string library;   // empty: not a translator
    std::string extension; // of the data file a translator input becomes
    bool seedsGetThrough = true; // some seed must open (or get through)
};

// Test names show the reader's name, not its bytes.
inline void PrintTo(const Reader& reader, std::ostream* out) {
    *out << reader.name;
}

const std::vector<Reader>& readers();
const Reader& reader(const std::string& name);
// The loaded library of a translator reader.
fuzzing::TranslatorDriver& driver(const Reader& reader);
// Runs one input as the reader's fuzz target does; true when a translator
// opened it, or a test-control input got through to what it feeds.
bool run(const Reader& reader, const std::string& bytes);
std::vector<std::filesystem::path> corpus(const std::string& name);
std::string readFile(const std::filesystem::path& path);

} // namespace replay

// Calls export `name` of a translator reader's library.
#define REPLAY_CALL(which, name, ...)                                                              \
    (replay::driver(replay::reader(which)).get<decltype(::name)>(#name)(__VA_ARGS__))
