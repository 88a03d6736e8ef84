/*
 * Looks up a reader by name in a fixed table and passes a byte string to the fuzzing function that
 * belongs to it. Readers with a library go through a driver that is loaded on first use and then
 * shared by later calls. Corpus files are listed and read here too, so a test can feed their bytes
 * to run.
 */
#include "replay_support.h"
#include "units.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace replay {

const std::vector<Reader>& readers() {
    // Built once and kept until exit, so the references that reader() hands out stay valid.
    static const std::vector<Reader> all = {
        {"quf", TZ_LIBRARY_quf, ".quf"},
        {"quv", TZ_LIBRARY_quv, ".quv"},
        {"ascii", TZ_LIBRARY_ascii, ".txt"},
        {"ovix", TZ_LIBRARY_ovix, ".dat"},
        {"wav", TZ_LIBRARY_wav, ".wav"},
        {"matlab", TZ_LIBRARY_matlab, ".mat"},
        {"rpc", TZ_LIBRARY_rpc, ".rsp"},
        {"tolva", TZ_LIBRARY_tolva, ".dac"},
        {"mdas", TZ_LIBRARY_mdas, ""},
        {"quv_container", "", "", false},
        {"basic", "", "", false},
        {"setup", "", ""},
        {"ruxa_stream", "", ""},
        {"ovix_stream", "", ""},
        {"object", "", ""},
    };
    return all;
}

const Reader& reader(const std::string& name) {
    for (const Reader& r : readers())
        if (r.name == name)
            return r;
    throw std::invalid_argument("no reader " + name);
}

fuzzing::TranslatorDriver& driver(const Reader& reader) {
    static std::map<std::string, std::unique_ptr<fuzzing::TranslatorDriver>> loaded;
    // A new name gets a null slot. If loading throws, the slot stays null and the next call tries
    // again.
    auto& slot = loaded[reader.name];
    if (!slot)
        slot = std::make_unique<fuzzing::TranslatorDriver>(reader.library);
    return *slot;
}

bool run(const Reader& reader, const std::string& bytes) {
    auto data = reinterpret_cast<const uint8_t*>(bytes.data());
    // This branch and the next report no result, so they return false for every input; their table
    // rows set seedsGetThrough to false to match.
    if (reader.name == "quv_container") {
        fuzzing::runQuvContainerInput(data, bytes.size());
        return false;
    }
    if (reader.name == "basic") {
        fuzzing::runBasicInput(data, bytes.size());
        return false;
    }
    if (reader.name == "setup")
        return fuzzing::runSetupInput(data, bytes.size());
    if (reader.name == "ruxa_stream")
        return fuzzing::runRuxaStreamInput(data, bytes.size());
    if (reader.name == "ovix_stream")
        return fuzzing::runOvixStreamInput(data, bytes.size());
    if (reader.name == "object")
        return fuzzing::runObjectFileInput(data, bytes.size());
    // Names that reach this point need a library, so a reader without one must have its own branch
    // above.
    fuzzing::TranslatorDriver& d = driver(reader);
    if (reader.name == "mdas")
        return fuzzing::runMdasInput(d, data, bytes.size()) == 1;
    return fuzzing::runTranslatorInput(d, reader.extension, data, bytes.size()) == 1;
}

std::vector<std::filesystem::path> corpus(const std::string& name) {
    std::vector<std::filesystem::path> files;
    // With the error code, a missing folder gives an empty list instead of an exception.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(TZ_FUZZ_CORPORA) / name, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps "\r\n" and other bytes unchanged. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace replay
