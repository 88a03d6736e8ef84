// The translator library under test, loaded from its file, and what the
// suite knows about it: the profile named on the command line, the caller
// object its files are opened for, and a folder for scratch files.
#pragma once

#include "datamode.h"
#include "kernel_session.h"
#include "profiles.h"

#include <filesystem>
#include <string>

namespace conformance {

class TranslatorLibrary {
  public:
    bool load(const std::string& path, std::string& error);
    // The export of that name, or null when the library has none.
    void* symbol(const char* name) const;
    template <typename F> F* get(const char* name) const {
        return reinterpret_cast<F*>(symbol(name));
    }

  private:
    void* handle_ = nullptr;
};

const TranslatorLibrary& library();
const Profile& profile();
KeloHandle caller();
// What the translator reported on the caller since the last clear.
datamode_test::KernelSession& kernel();
std::filesystem::path scratchFolder();

} // namespace conformance

// Calls export `name` of the library under test with the header's signature.
#define DM_CALL(name, ...) (conformance::library().get<decltype(::name)>(#name)(__VA_ARGS__))
#define DM_HAS(name) (conformance::library().symbol(#name) != nullptr)
