// Declare'd functions: scripts call functions of the program's own native
// libraries (found beside the program or in the host's library folders)
// with the C types of their parameters. Libraries of the system scripts
// were first written for do not exist here and are refused by name, and so
// is every library that is not the program's: scripts reach nothing else.
//
// The call passes whole-number arguments (and pointers) in the integer
// registers and floating-point ones in the vector registers, as the 64-bit
// calling conventions of x86-64 and AArch64 both do: a function of up to six
// whole-number and eight floating-point parameters is called through one
// pointer type, the unused registers holding zeros.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "basic/errors.h"
#include "interpreter.h"
#include "text_exchange.h"
#include "vbrt/conversions.h"

namespace basic {

using vb::Variant;
using vb::VarType;
namespace fs = std::filesystem;

namespace {

std::string folded(std::string s) {
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

[[noreturn]] void refuse(int32_t number, const std::string& why) {
    throw vb::Error(number, "Tazmero Basic", errorText(number) + ": " + why);
}

// "C:\\Program Files\\X\\KeloAPI.dll", "keloapi" and "libkeloapi.so" all name keloapi.
std::string libraryBase(const std::string& library) {
    std::string name = library.substr(
        library.find_last_of("/\\") == std::string::npos ? 0 : library.find_last_of("/\\") + 1);
    name = folded(name);
    for (const char* extension : {".dll", ".so"})
        if (name.size() > std::strlen(extension) &&
            name.compare(name.size() - std::strlen(extension), std::string::npos, extension) == 0)
            name.resize(name.size() - std::strlen(extension));
    if (name.rfind("lib", 0) == 0 && name.size() > 3)
        name.erase(0, 3);
    return name;
}

bool windowsLibrary(const std::string& base) {
    static const std::set<std::string> names = {
        "kernel32",     "user32",   "gdi32",    "advapi32", "shell32", "ole32",    "oleaut32",
        "comdlg32",     "comctl32", "winmm",    "msvcrt",   "ntdll",   "version",  "winspool",
        "winspool.drv", "ws2_32",   "wininet",  "shlwapi",  "mpr",     "netapi32", "rpcrt4",
        "urlmon",       "crypt32",  "secur32",  "imm32",    "uxtheme", "dwmapi",   "psapi",
        "setupapi",     "winhttp",  "msvbvm60", "vba6",     "scrrun",  "wsock32",  "odbc32",
        "hhctrl.ocx",   "hhctrl"};
    return names.count(base) > 0;
}

std::string programFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

void* openLibrary(const HostServices& host, const std::string& library) {
    std::string base = libraryBase(library);
    if (windowsLibrary(base))
        refuse(errDllLoad, "'" + library +
                               "' is a Windows library; Declare reaches only the program's "
                               "own libraries");
    static std::map<std::string, void*> opened; // libraries stay loaded, as the system keeps them
    std::vector<std::string> folders{programFolder()};
    folders.insert(folders.end(), host.libraryFolders.begin(), host.libraryFolders.end());
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec))
            continue;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            std::string name = folded(it->path().filename().string());
            if (name != "lib" + base + ".so" && name != base + ".so")
                continue;
            std::string path = it->path().string();
            if (auto found = opened.find(path); found != opened.end())
                return found->second;
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                refuse(errDllLoad, dlerror());
            opened[path] = handle;
            return handle;
        }
    }
    refuse(errDllLoad, "'" + library + "' is not one of the program's libraries");
}

// The C type a parameter or result of a Declare stands for.
enum class Native { Void, Whole, Single, Double, Text };

Native nativeOf(VarType type, const std::string& typeName, bool result) {
    if (!typeName.empty())
        vb::raise(vb::errTypeMismatch);
    switch (type) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::Boolean:
        return Native::Whole;
    case VarType::Single:
        return Native::Single;
    case VarType::Double:
    case VarType::Date:
        return Native::Double;
    case VarType::String:
        return Native::Text;
    case VarType::Variant:
        if (result)
            return Native::Void;
        [[fallthrough]];
    default:
        vb::raise(vb::errTypeMismatch); // Declare's parameters need a type of these
    }
}

// A value in the low bytes of an 8-byte cell (a register's or a by-reference
// parameter's), as the machine, little-endian, reads it at its own size.
template <class T> void putCell(void* cell, T value) {
    std::memcpy(cell, &value, sizeof value);
}
template <class T> T cellValue(const void* cell) {
    T value;
    std::memcpy(&value, cell, sizeof value);
    return value;
}
double floatBits(float f) {
    double d = 0;
    putCell(&d, f);
    return d;
}

using WholeFunction = int64_t (*)(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, double,
                                  double, double, double, double, double, double, double);
using RealFunction = double (*)(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, double,
                                double, double, double, double, double, double, double);

} // namespace

// The sanitizer that checks the type behind an indirect call would report
// the one pointer type used for every signature.
#if defined(__clang__)
#define TZ_ANY_SIGNATURE_CALL __attribute__((no_sanitize("function")))
#else
#define TZ_ANY_SIGNATURE_CALL
#endif

TZ_ANY_SIGNATURE_CALL Variant Interpreter::callDeclared(Procedure& p, Frame& frame) {
#if !defined(__x86_64__) && !defined(__aarch64__)
    refuse(errDllLoad, "Declare is not available on this machine");
#endif
    void* handle = openLibrary(*host_, p.library);
    std::string symbol = p.alias.empty() ? p.name : p.alias;
    void* function = dlsym(handle, symbol.c_str());
    if (!function)
        refuse(errDllFunction, "'" + symbol + "' in '" + p.library + "'");

    int64_t whole[6] = {};
    double real[8] = {};
    std::size_t wholeUsed = 0, realUsed = 0;
    // By-reference numbers live here during the call; texts are copies the
    // function may write into, as the language passes them.
    std::vector<int64_t> wholeCells(p.parameters.size());
    std::vector<double> realCells(p.parameters.size());
    // The program's libraries take text as files do.
    std::vector<std::string> texts(p.parameters.size());
    for (std::size_t i = 0; i < p.parameters.size(); ++i) {
        const Parameter& param = p.parameters[i];
        Native kind = nativeOf(param.type, param.typeName, false);
        Variant& value = *frame.slots[i];
        if (kind == Native::Text) {
            if (value.isNull())
                raiseError(errInvalidUseOfNull);
            texts[i] = exchange::toText(vb::CStr(value));
        }
        bool pointer = param.byRef || kind == Native::Text;
        if (pointer ? wholeUsed == 6 : (kind == Native::Whole ? wholeUsed == 6 : realUsed == 8))
            refuse(errDllFunction, "'" + symbol + "' has more parameters than Declare can pass");
        if (kind == Native::Text) {
            whole[wholeUsed++] = int64_t(reinterpret_cast<intptr_t>(texts[i].data()));
            continue;
        }
        if (param.byRef) {
            switch (param.type) {
            case VarType::Integer:
            case VarType::Boolean:
                putCell(&wholeCells[i], vb::CInt(value));
                break;
            case VarType::Byte:
                putCell(&wholeCells[i], vb::CByte(value));
                break;
            case VarType::Long:
                putCell(&wholeCells[i], vb::CLng(value));
                break;
            case VarType::Single:
                putCell(&realCells[i], vb::CSng(value));
                break;
            default:
                realCells[i] = vb::CDbl(value);
            }
            void* cell = kind == Native::Whole ? static_cast<void*>(&wholeCells[i])
                                               : static_cast<void*>(&realCells[i]);
            whole[wholeUsed++] = int64_t(reinterpret_cast<intptr_t>(cell));
            continue;
        }
        if (kind == Native::Whole)
            whole[wholeUsed++] =
                param.type == VarType::Byte ? int64_t(vb::CByte(value)) : int64_t(vb::CLng(value));
        else if (kind == Native::Single)
            real[realUsed++] = floatBits(vb::CSng(value));
        else
            real[realUsed++] = vb::CDbl(value);
    }

    // What the texts were, to see which ones the function wrote into.
    const std::vector<std::string> sent = texts;
    Native result = p.kind == ProcedureKind::Sub ? Native::Void
                                                 : nativeOf(p.returnType, p.returnTypeName, true);
    Variant returned;
    if (result == Native::Single || result == Native::Double) {
        double r = reinterpret_cast<RealFunction>(function)(
            whole[0], whole[1], whole[2], whole[3], whole[4], whole[5], real[0], real[1], real[2],
            real[3], real[4], real[5], real[6], real[7]);
        returned = result == Native::Single ? Variant(cellValue<float>(&r)) : Variant(r);
    } else {
        int64_t r = reinterpret_cast<WholeFunction>(function)(
            whole[0], whole[1], whole[2], whole[3], whole[4], whole[5], real[0], real[1], real[2],
            real[3], real[4], real[5], real[6], real[7]);
        if (result == Native::Text) {
            const char* text = reinterpret_cast<const char*>(static_cast<intptr_t>(r));
            returned = Variant(exchange::fromText(text ? text : ""));
        } else if (result == Native::Whole) {
            switch (p.returnType) {
            case VarType::Integer:
                returned = Variant(int16_t(r));
                break;
            case VarType::Byte:
                returned = Variant(uint8_t(r));
                break;
            case VarType::Boolean:
                returned = Variant(int32_t(r) != 0);
                break;
            default:
                returned = Variant(int32_t(r));
            }
        }
    }

    // What the function wrote back: by-reference numbers and text buffers.
    for (std::size_t i = 0; i < p.parameters.size(); ++i) {
        const Parameter& param = p.parameters[i];
        Variant& target = *frame.slots[i];
        if (param.type == VarType::String) {
            // A text the function left alone keeps the script's characters.
            if (texts[i] != sent[i] || !target.isString())
                target = Variant(exchange::fromText(texts[i]));
            continue;
        }
        if (!param.byRef)
            continue;
        Variant v;
        switch (param.type) {
        case VarType::Integer:
            v = Variant(cellValue<int16_t>(&wholeCells[i]));
            break;
        case VarType::Boolean:
            v = Variant(cellValue<int16_t>(&wholeCells[i]) != 0);
            break;
        case VarType::Byte:
            v = Variant(cellValue<uint8_t>(&wholeCells[i]));
            break;
        case VarType::Long:
            v = Variant(cellValue<int32_t>(&wholeCells[i]));
            break;
        case VarType::Single:
            v = Variant(cellValue<float>(&realCells[i]));
            break;
        case VarType::Date:
            v = Variant(vb::Date{realCells[i]});
            break;
        default:
            v = Variant(realCells[i]);
        }
        store(target, &p.locals[i], std::move(v), false);
    }
    return returned;
}

} // namespace basic
