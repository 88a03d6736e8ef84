// The generic object exports: create, save, restore, clone, typed get and set.
#include <cstdlib>
#include <cstring>

#include "bridge.h"
#include "exports_common.h"
#include "handle_table.h"
#include "perl_state.h"

namespace keloapi {

// Refuses only the zero handle. A nonzero handle that is unknown or stale passes here and is left
// to the later lookup. The text in exportName goes in front of the message, so pass the name by
// which the caller knows the operation.
bool requireHandle(KeloHandle handle, const char* exportName) {
    if (handle != 0)
        return true;
    reportf("%s: no object handle was given.", exportName);
    return false;
}

} // namespace keloapi

using namespace keloapi;

namespace {
// Ends the list of type codes and values given to perl_eval_va, which is passed no count. It is
// typed as a character pointer because it stands where the next type code would.
constexpr const char* kEnd = nullptr;
} // namespace

extern "C" {

// Takes one of two routes. The exact name "KELO" calls that package's keloObjectNew with no
// object, and parent is then not used. Another name, or null, goes to ObjectNew on parent as a
// PackageName pair: "KELO::ChannelsList" arrives as PackageName, KELO::ChannelsList.
KELOAPI_EXPORT KeloHandle keloObjectNew(KeloHandle parent, const char* package) {
    KeloHandle result = 0;
    // The null test has to come first, since strcmp may not be given null.
    if (package && std::strcmp(package, "KELO") == 0) {
        // Code 'r' yields an owned handle, which the caller gives back with keloObjectDelete. Only
        // a negative result is a failure; if the call succeeds but returns no value, result keeps
        // its initial 0.
        if (perl_eval_va(0, "KELO", "keloObjectNew", "OUT", "r", &result, kEnd) < 0)
            return 0;
        return result;
    }
    return kernelNewObject(parent, "keloObjectNew", "ObjectNew", "a", "PackageName", "a", package);
}

// Gives back an owned handle. Zero is ignored without a message, so cleanup code need not test for
// it. A borrowed handle stays as it is and is only reported.
KELOAPI_EXPORT void keloObjectDelete(KeloHandle handle) {
    if (handle == 0 || !enterInterpreter("keloObjectDelete"))
        return;
    // Declares the interpreter context that aTHX_ hands on below. It must follow enterInterpreter,
    // because the pointer is null until an interpreter has been set up.
    dTHXa(state().interpreter);
    if (handles().release(aTHX_ handle))
        return;
    // The release has already been refused here, so this lookup only selects the message: a handle
    // that still resolves is borrowed, and one that does not is unknown or gone.
    if (handles().resolve(aTHX_ handle))
        reportf("keloObjectDelete: handle %u is borrowed from its parent and is not deleted.",
                unsigned(handle));
    else
        reportf("keloObjectDelete: handle %u is unknown or was deleted already.", unsigned(handle));
}

// The destination travels as a name and value pair, so the kernel method receives "Destination"
// followed by the text.
KELOAPI_EXPORT int keloObjectSave(KeloHandle handle, const char* destination) {
    return kernelAnswer(handle, "keloObjectSave", "keloObjectSave", "a", "Destination", "a",
                        destination);
}

KELOAPI_EXPORT KeloHandle keloObjectRestore(KeloHandle handle, const char* source) {
    return kernelNewObject(handle, "keloObjectRestore", "keloObjectRestore", "a", "Source", "a",
                           source);
}

// The source is a handle sent with code 'r', unlike keloObjectRestore, whose source is text. The
// bridge refuses a handle that stands for no blessed object before it calls the kernel.
KELOAPI_EXPORT KeloHandle keloObjectClone(KeloHandle handle, KeloHandle source) {
    return kernelNewObject(handle, "keloObjectClone", "keloObjectClone", "a", "Source", "r",
                           source);
}

// The typed getters share the kernel's Get and differ in the output code. Note the order: this
// signature has attr before index, while the kernel is sent name, index, attr. With 'b' an
// undefined value succeeds and writes 0.
KELOAPI_EXPORT int keloObjectGetBool(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t* value) {
    return kernelCall(handle, "keloObjectGetBool", "Get", "a", name, "l", index, "a", attr, "OUT",
                      "b", value);
}

// Unlike the boolean getter, code 'l' makes an undefined value a failure, and *value then keeps
// what it held.
KELOAPI_EXPORT int keloObjectGetLong(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t* value) {
    return kernelCall(handle, "keloObjectGetLong", "Get", "a", name, "l", index, "a", attr, "OUT",
                      "l", value);
}

KELOAPI_EXPORT int keloObjectGetDouble(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, double* value) {
    return kernelCall(handle, "keloObjectGetDouble", "Get", "a", name, "l", index, "a", attr, "OUT",
                      "d", value);
}

// The size includes the closing NUL. A 15-character value read with size 10 gives nine characters
// and a NUL, and the call still succeeds, so a cut is not signalled. A size of 0 is refused.
KELOAPI_EXPORT int keloObjectGetString(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, char* buffer, int32_t size) {
    return kernelCall(handle, "keloObjectGetString", "Get", "a", name, "l", index, "a", attr, "OUT",
                      "A", buffer, size);
}

// For a text this is the length without the NUL, as keloObjectGetNewString relies on; for a
// collection it is the number of elements.
KELOAPI_EXPORT int keloObjectGetSize(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t* size) {
    return kernelCall(handle, "keloObjectGetSize", "GetSize", "a", name, "l", index, "a", attr,
                      "OUT", "l", size);
}

// Asks for the length, allocates, then fetches the text with a second call. On success the caller
// owns *text and releases it with keloObjectDeleteString.
KELOAPI_EXPORT int keloObjectGetNewString(KeloHandle handle, const char* name, const char* attr,
                                          int32_t index, char** text) {
    if (!text)
        return 0;
    int32_t length = 0;
    // If the length cannot be had, *text is not touched, so callers must go by the return value
    // and not by the pointer.
    if (!keloObjectGetSize(handle, name, attr, index, &length))
        return 0;
    // This has to precede the conversion to size_t below, where a length of -2 would become an
    // enormous allocation.
    if (length < 0) {
        reportf("keloObjectGetNewString: the kernel gave a length of %d for %s.", int(length),
                name ? name : "(no name)");
        return 0;
    }
    *text = static_cast<char*>(std::malloc(std::size_t(length) + 1));
    if (!*text)
        return 0;
    // The extra byte is for the NUL: a length of 8 needs a size of 9, as 'A' keeps one character
    // fewer than the size. A value that grew since the length was read is cut to the old length.
    if (!keloObjectGetString(handle, name, attr, index, *text, length + 1)) {
        // The pointer is cleared after the free so that the caller is not left holding released
        // memory.
        std::free(*text);
        *text = nullptr;
        return 0;
    }
    return 1;
}

// The text came from this library's malloc, so it must go back through this library's free. Null
// is accepted and does nothing.
KELOAPI_EXPORT void keloObjectDeleteString(char* text) {
    std::free(text);
}

// Code 'R' gives a borrowed handle: the caller does not delete it, and it stops being usable once
// the parent lets the object go. keloKeepReference turns it into an owned one. The kernel is sent
// an extra 1 after attr, which the other getters do not send.
KELOAPI_EXPORT int keloObjectGetObject(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, KeloHandle* value) {
    return kernelCall(handle, "keloObjectGetObject", "Get", "a", name, "l", index, "a", attr, "l",
                      1, "OUT", "R", value);
}

// The setters send the value directly after the name, before index and attr, so the order differs
// from this signature. keloObjectSetBool is an alias of this function, so its calls pass the name
// keloObjectSetLong too.
KELOAPI_EXPORT int keloObjectSetLong(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t value) {
    return kernelAnswer(handle, "keloObjectSetLong", "Set", "a", name, "l", value, "l", index, "a",
                        attr);
}

// A boolean is set as a long: the same entry under a second name.
KELOAPI_EXPORT int keloObjectSetBool(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t value)
    __attribute__((alias("keloObjectSetLong")));

KELOAPI_EXPORT int keloObjectSetDouble(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, double value) {
    return kernelAnswer(handle, "keloObjectSetDouble", "Set", "a", name, "d", value, "l", index,
                        "a", attr);
}

// A length of 0 means up to the NUL, and another positive length means exactly that many bytes.
// "abc\0def" arrives as abc with 0 and as all seven bytes with 7. Null data arrives as undef, and
// a negative length is refused.
KELOAPI_EXPORT int keloObjectSetString(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, const char* data, int32_t length) {
    return kernelAnswer(handle, "keloObjectSetString", "Set", "a", name, "A", data, length, "l",
                        index, "a", attr);
}

KELOAPI_EXPORT int keloObjectSetCString(KeloHandle handle, const char* name, const char* attr,
                                        int32_t index, const char* text) {
    // Null is refused here because strlen cannot take it, and because the bridge would otherwise
    // send undef in place of a text.
    if (!text) {
        report("keloObjectSetCString: no text was given.");
        return 0;
    }
    // An empty text must reach the kernel as an empty string, not as "up to NUL".
    int32_t length = int32_t(std::strlen(text));
    if (length == 0)
        text = "";
    return kernelAnswer(handle, "keloObjectSetCString", "Set", "a", name, "A", text, length, "l",
                        index, "a", attr);
}

KELOAPI_EXPORT int keloObjectSetObject(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, KeloHandle value) {
    return kernelAnswer(handle, "keloObjectSetObject", "Set", "a", name, "r", value, "l", index,
                        "a", attr);
}

KELOAPI_EXPORT int keloObjectAppendString(KeloHandle handle, const char* name, const char* attr,
                                          int32_t index, const char* data, int32_t length) {
    return kernelAnswer(handle, "keloObjectAppendString", "AppendString", "a", name, "A", data,
                        length, "l", index);
}

// Measures the text and leaves the call to keloObjectAppendString, so the kernel call is made
// under that export's name. The refusal of null below names this one.
KELOAPI_EXPORT int keloObjectAppendCString(KeloHandle handle, const char* name, const char* attr,
                                           int32_t index, const char* text) {
    if (!text) {
        report("keloObjectAppendCString: no text was given.");
        return 0;
    }
    int32_t length = int32_t(std::strlen(text));
    if (length == 0)
        text = "";
    return keloObjectAppendString(handle, name, attr, index, text, length);
}

KELOAPI_EXPORT int keloObjectClear(KeloHandle handle, const char* name, const char* attr,
                                   int32_t index) {
    return kernelAnswer(handle, "keloObjectClear", "Clear", "a", name, "l", index);
}

KELOAPI_EXPORT int keloObjectRemove(KeloHandle handle, const char* name) {
    return kernelAnswer(handle, "keloObjectRemove", "Remove", "a", name);
}

KELOAPI_EXPORT int keloObjectCollapseCollection(KeloHandle handle, const char* name,
                                                const char* attr, int32_t index) {
    return kernelAnswer(handle, "keloObjectCollapseCollection", "CollapseCollection", "a", name,
                        "l", index);
}

KELOAPI_EXPORT int keloObjectExpandCollection(KeloHandle handle, const char* name, const char* attr,
                                              int32_t index) {
    return kernelAnswer(handle, "keloObjectExpandCollection", "ExpandCollection", "a", name, "l",
                        index);
}

// The method takes no inputs, so the output marker follows its name directly. A path that does not
// fit in size is cut without a failure.
KELOAPI_EXPORT int keloObjectGetTmpFile(KeloHandle handle, char* buffer, int32_t size) {
    return kernelCall(handle, "keloObjectGetTmpFile", "GetTmpFile", "OUT", "A", buffer, size);
}

KELOAPI_EXPORT int keloObjectDeleteFile(KeloHandle handle, const char* path) {
    return kernelAnswer(handle, "keloObjectDeleteFile", "keloObjectDeleteFile", "a", "FilePath",
                        "a", path);
}

// The method name comes from the caller at run time and is called without arguments, as with
// "CloseOutputFiles" on the root object.
KELOAPI_EXPORT int keloObjectCallSub(KeloHandle handle, const char* sub) {
    return kernelAnswer(handle, "keloObjectCallSub", sub);
}

// The code is an argument to the object's own RunPerl method. It is not evaluated by the bridge,
// which does that only when it gets neither object nor package.
KELOAPI_EXPORT int keloObjectRunPerl(KeloHandle handle, const char* code) {
    return kernelAnswer(handle, "keloObjectRunPerl", "RunPerl", "a", code);
}

namespace {
// Answers -1 for a zero handle or a failed call. No outputs are asked for, so success is 0 and not
// 1 as with the other exports. The method name also heads the refusal, which reads "Debug: no
// object handle was given."
int reportTo(KeloHandle handle, const char* method, const char* text) {
    if (!requireHandle(handle, method))
        return -1;
    return perl_eval_va(handle, nullptr, method, "a", text, kEnd);
}
} // namespace

KELOAPI_EXPORT int keloObjectDebug(KeloHandle handle, const char* text) {
    return reportTo(handle, "Debug", text);
}
KELOAPI_EXPORT int keloObjectInfo(KeloHandle handle, const char* text) {
    return reportTo(handle, "Info", text);
}
KELOAPI_EXPORT int keloObjectWarn(KeloHandle handle, const char* text) {
    return reportTo(handle, "Warn", text);
}
// Always 0, so a library can return this call's result as its own failure value.
KELOAPI_EXPORT int keloObjectError(KeloHandle handle, const char* text) {
    // The result is dropped on purpose: a report that fails must not change the 0 that callers
    // pass on.
    reportTo(handle, "Error", text);
    return 0;
}

} // extern "C"
