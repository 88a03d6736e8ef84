// What every export does around its one bridge call: the handle check, the
// end of the item list, and turning the bridge's -1 into the export's
// failure value.
#pragma once

#include "bridge.h"
#include "keloapi.h"

namespace keloapi {

// A null object handle is refused: only a call with neither object nor package
// evaluates source text, and no export offers that form.
bool requireHandle(KeloHandle handle, const char* exportName);

constexpr const char* kEndOfItems = nullptr;

// A method whose one output is the kernel's boolean answer: that answer, or 0.
template <typename... Items>
int kernelAnswer(KeloHandle handle, const char* exportName, const char* method, Items... items) {
    if (!requireHandle(handle, exportName))
        return 0;
    int32_t answer = 0;
    int result = perl_eval_va(handle, nullptr, method, items..., "OUT", "b", &answer, kEndOfItems);
    return result < 0 ? 0 : answer;
}

// A method whose outputs the items name: 1 when the call worked, else 0.
template <typename... Items>
int kernelCall(KeloHandle handle, const char* exportName, const char* method, Items... items) {
    if (!requireHandle(handle, exportName))
        return 0;
    return perl_eval_va(handle, nullptr, method, items..., kEndOfItems) < 0 ? 0 : 1;
}

// A method that answers a new object: a new owned handle, or 0.
template <typename... Items>
KeloHandle kernelNewObject(KeloHandle handle, const char* exportName, const char* method,
                           Items... items) {
    if (!requireHandle(handle, exportName))
        return 0;
    KeloHandle result = 0;
    if (perl_eval_va(handle, nullptr, method, items..., "OUT", "r", &result, kEndOfItems) < 0)
        return 0;
    return result;
}

} // namespace keloapi
