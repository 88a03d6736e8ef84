// The interpreter's lifecycle: keloInit, keloDestroy and the install folder.
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "handle_table.h"
#include "perl_state.h"

extern "C" void xs_init(pTHX);

namespace keloapi {

LibraryState& state() {
    static LibraryState s;
    return s;
}

namespace {
std::string& lastFailureText() {
    static std::string text;
    return text;
}
// The last failure was told to the user by the kernel itself.
bool& lastFailureTold() {
    static bool told = false;
    return told;
}
} // namespace

namespace {
// While this is not 0, failures are still recorded for keloLastFailure, but nothing goes to
// stdout.
int& quietFailures() {
    static int quiet = 0;
    return quiet;
}
} // namespace

void report(const char* text) {
    reportFailure(text);
    if (quietFailures())
        return;
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void reportFailure(const char* text) {
    lastFailureText() = text;
    lastFailureTold() = false;
    if (quietFailures())
        return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Prints nothing, since the user has already been told; keloLastFailure still returns the text.
void keepFailure(const char* text) {
    lastFailureText() = text;
    lastFailureTold() = true;
}

void forgetFailure() {
    lastFailureText().clear();
    lastFailureTold() = false;
}

// vsnprintf cuts the message off after 1023 characters.
void reportf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    report(text);
}

bool enterInterpreter(const char* exportName) {
    if (!state().interpreter) {
        reportf("%s: keloInit has not been called.", exportName);
        return false;
    }
    // Perl keeps its current interpreter per thread, so a call arriving on another thread has to
    // set it again.
    PERL_SET_CONTEXT(state().interpreter);
    return true;
}

namespace {

// The folder keloapi was loaded from, found from the library's own address so
// that any file name and any characters in the path work.
std::string installFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&keloInit), &info) || !info.dli_fname)
        return {};
    // Resolves symbolic links, so a link to the library from elsewhere still leads to the real
    // folder; if that fails, the path from dladdr is used as it stands.
    std::error_code error;
    std::filesystem::path self = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        self = info.dli_fname;
    return self.parent_path().string();
}

// Compiled Perl modules (FFI::Platypus among them) resolve libperl's symbols
// globally; keloapi itself may have been loaded with RTLD_LOCAL, so promote
// libperl to global scope before anything loads such a module.
void makePerlGlobal() {
    Dl_info info{};
    // RTLD_NOLOAD opens only what is already loaded, so this widens the scope of the libperl in
    // use and never brings in a second copy.
    if (dladdr(reinterpret_cast<void*>(&perl_alloc), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
}

// Perl's system setup belongs to the process, not to an interpreter, so it must not run again when
// keloInit follows keloDestroy.
void systemInitOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    int argc = 0;
    char** argv = nullptr;
    char** env = nullptr;
    PERL_SYS_INIT3(&argc, &argv, &env);
}

PerlInterpreter* createInterpreter(const std::string& folder) {
    systemInitOnce();
    makePerlGlobal();
    PerlInterpreter* interpreter = perl_alloc();
    if (!interpreter)
        return nullptr;
    PERL_SET_CONTEXT(interpreter);
    perl_construct(interpreter);
    dTHXa(interpreter);
    // Holds END blocks back until perl_destruct; without it they would run as soon as perl_run
    // finishes the start script.
    PL_exit_flags |= PERL_EXIT_DESTRUCT_END;

    std::string libFolder = "-I" + folder + "/perl/lib";
    std::string siteFolder = "-I" + folder + "/perl/site/lib";
    std::string script = folder + "/perl/site/lib/KeloInit.pl";
    std::string empty;
    std::string warnings = "-w";
    char* args[] = {empty.data(),    libFolder.data(), siteFolder.data(),
                    warnings.data(), script.data(),    nullptr};
    bool started =
        perl_parse(interpreter, xs_init, 5, args, nullptr) == 0 && perl_run(interpreter) == 0;
    if (!started) {
        reportf("keloInit: the Kelo kernel %s could not be started.", script.c_str());
        perl_destruct(interpreter);
        perl_free(interpreter);
        return nullptr;
    }
    return interpreter;
}

} // namespace
} // namespace keloapi

using namespace keloapi;

// Starts a new interpreter when `create` is not 0, else attaches to the one current on this
// thread. Once one is in place, a further call returns 1 and changes nothing, whatever `create`
// says.
extern "C" KELOAPI_EXPORT int keloInit(int create) {
    LibraryState& s = state();
    if (s.interpreter)
        return 1;

    std::string folder = installFolder();
    PerlInterpreter* interpreter = nullptr;
    if (create) {
        interpreter = createInterpreter(folder);
    } else {
        interpreter = static_cast<PerlInterpreter*>(PERL_GET_CONTEXT);
        if (!interpreter)
            report("keloInit: there is no interpreter to attach to.");
    }
    if (!interpreter)
        return 0;

    PERL_SET_CONTEXT(interpreter);
    dTHXa(interpreter);
    if (!create)
        keloapi_boot_xs(aTHX);

    // Set as a value, never as source text, so any character in the path works.
    SV* installDir = get_sv("KELO::InstallDir", GV_ADD);
    if (!installDir) {
        report("new_perl_interpreter:  failure setting install directory.");
        if (create) {
            perl_destruct(interpreter);
            perl_free(interpreter);
        }
        return 0;
    }
    sv_setpvn(installDir, folder.data(), folder.size());

    // Set only after the steps that return 0 on failure, so a failed call leaves the state empty
    // and keloInit can be called again.
    s.interpreter = interpreter;
    s.created = create != 0;
    s.transferBuffer = newSVpvn("", 0);
    s.transferReference = newRV_inc(s.transferBuffer);
    return 1;
}

// The order matters: the shutdown sub, the handles and the transfer scalars all need a live
// interpreter, so they are dealt with before it is destructed.
extern "C" KELOAPI_EXPORT void keloDestroy(void) {
    LibraryState& s = state();
    if (!s.interpreter)
        return;
    PERL_SET_CONTEXT(s.interpreter);
    dTHXa(s.interpreter);
    // The kernel finishes what native libraries still hold (open data files)
    // while keloapi can still answer them.
    if (get_cv("KELO::Shutdown", 0)) {
        dSP;
        PUSHMARK(SP);
        // G_EVAL keeps a die inside the sub from unwinding past this call, so the cleanup below
        // still runs.
        call_pv("KELO::Shutdown", G_VOID | G_DISCARD | G_EVAL | G_NOARGS);
    }
    handles().clear(aTHX);
    SvREFCNT_dec(s.transferReference);
    SvREFCNT_dec(s.transferBuffer);
    s.transferReference = nullptr;
    s.transferBuffer = nullptr;
    PerlInterpreter* interpreter = s.interpreter;
    // Cleared before the destruction, so Perl code run by perl_destruct that comes back through
    // enterInterpreter is refused.
    s.interpreter = nullptr;
    // An interpreter that was only attached to belongs to its host and goes on running.
    if (s.created) {
        perl_destruct(interpreter);
        perl_free(interpreter);
    }
    s.created = false;
}

// Returns the former setting, so a caller can put it back afterwards.
extern "C" int keloQuietFailures(int quiet) {
    return std::exchange(keloapi::quietFailures(), quiet);
}

extern "C" int keloLastFailureTold(void) {
    return keloapi::lastFailureTold() ? 1 : 0;
}

extern "C" int32_t keloLastFailure(char* buffer, int32_t size) {
    const std::string& text = keloapi::lastFailureText();
    if (buffer && size > 0) {
        const std::size_t n = std::min(text.size(), std::size_t(size) - 1);
        text.copy(buffer, n);
        buffer[n] = '\0';
    }
    // The full length, even when the copy was cut: 25 characters into a buffer of 10 store 9 and a
    // terminator but return 25. A null buffer just asks for the length.
    return int32_t(text.size());
}
