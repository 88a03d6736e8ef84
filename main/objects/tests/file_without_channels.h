// A data file that holds no channel, as a writer stopped before its first
// channel leaves it when it writes in place (the program's own writers give
// a file its name only once it is whole): a Quf file created and closed by
// the installed Quf translator with no channel added.
#pragma once

#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "keloapi.h"

namespace objects_test {

// "" when all went well, else what did not.
inline std::string MakeFileWithoutChannels(KeloHandle root, const std::string& file) {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&keloChannelCreate), &self) == 0 || !self.dli_fname)
        return "keloapi's folder is not known";
    const auto library =
        std::filesystem::path(self.dli_fname).parent_path() / "libVeskTranslator.so";
    void* quf = dlopen(library.c_str(), RTLD_NOW);
    if (!quf)
        return "the Quf translator does not load";
    using Create = int32_t (*)(KeloHandle, const char*, int32_t);
    using Close = void (*)(int32_t, int32_t);
    auto create = reinterpret_cast<Create>(dlsym(quf, "CreateDataFile"));
    auto close = reinterpret_cast<Close>(dlsym(quf, "CloseDataFile"));
    std::string failure;
    const int32_t h = create && close ? create(root, file.c_str(), int32_t(file.size())) : -1;
    if (h < 0)
        failure = "the Quf translator did not create the file";
    else
        close(h, 0);
    dlclose(quf);
    return failure;
}

} // namespace objects_test
