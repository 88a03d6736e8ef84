/*
 * Turns one variadic C call into one Perl call and copies the results back to C. perl_eval_va
 * clears the last failure, enters the interpreter and hands the item list to bridgeCall, which
 * reads it in a single pass: readInput makes a scalar from an input, readOutput records where a
 * result must go. The Perl code runs once every item has been accepted, and convertOutput then
 * takes its return values off the Perl stack. The temporary scalars live in a scope that
 * bridgeCall opens and closes, so results are copied out before it ends.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bridge.h"
#include "handle_table.h"
#include "perl_state.h"

namespace keloapi {
namespace {

// The 20 outputs that fit are a limit on the caller's list, not on storage: readOutput refuses the
// 21st.
constexpr int kMaxOutputs = 20;

// One place to write a result, in the caller's memory. The size stays 0 for codes that take none,
// such as 'd'.
struct Output {
    char code;
    void* destination;
    int32_t size;
};

enum class Form { Method, ClassMethod, Source };

// Copies one returned value into its output; false (with the reason reported)
// when the value cannot be converted.
bool convertOutput(pTHX_ const Output& out, SV* value) {
    switch (out.code) {
    case 'a':
    case 'A': {
        if (!SvOK(value)) {
            report("Perl returned a string that is undefined.");
            return false;
        }
        STRLEN length = 0;
        const char* text = SvPV(value, length);
        // With a size of 4, "hello" is cut to "hel" and a NUL. readOutput has refused sizes below
        // 1, so size - 1 cannot wrap to a huge count here.
        std::size_t copy = std::min<std::size_t>(length, std::size_t(out.size) - 1);
        std::memcpy(out.destination, text, copy);
        static_cast<char*>(out.destination)[copy] = '\0';
        return true;
    }
    case 'm': {
        // An undefined value counts as 0 bytes and succeeds, leaving the destination as it was.
        // The length copied is not passed back to the caller.
        STRLEN length = 0;
        const char* bytes = SvOK(value) ? SvPV(value, length) : "";
        if (length > std::size_t(out.size)) {
            report("Perl returned a memory buffer that is longer than the allocated destination.");
            return false;
        }
        std::memcpy(out.destination, bytes, length);
        return true;
    }
    case 'b':
        *static_cast<int32_t*>(out.destination) = SvOK(value) ? int32_t(SvIV(value)) : 0;
        return true;
    case 'i':
    case 'l':
        if (!SvOK(value)) {
            report(out.code == 'i' ? "Perl returned an integer that is undefined."
                                   : "Perl returned a long that is undefined.");
            return false;
        }
        *static_cast<int32_t*>(out.destination) = int32_t(SvIV(value));
        return true;
    // A scalar already holding an integer is read as signed and then cast, so -1 arrives as
    // 4294967295.
    case 'I':
    case 'L':
        if (!SvOK(value)) {
            report(out.code == 'I' ? "Perl returned an unsigned integer that is undefined."
                                   : "Perl returned an unsigned long that is undefined.");
            return false;
        }
        *static_cast<uint32_t*>(out.destination) =
            SvIOK(value) ? uint32_t(SvIV(value)) : uint32_t(SvUV(value));
        return true;
    case 'f':
        if (!SvOK(value)) {
            report("Perl returned a float that is undefined.");
            return false;
        }
        *static_cast<float*>(out.destination) = float(SvNV(value));
        return true;
    case 'd':
        if (!SvOK(value)) {
            report("Perl returned a double that is undefined.");
            return false;
        }
        *static_cast<double*>(out.destination) = SvNV(value);
        return true;
    // The copy of the reference is not a temporary, so it outlives the FREETMPS in bridgeCall and
    // keeps the referred object alive.
    case 'r':
        if (!SvROK(value)) {
            report("Perl returned a reference that is undefined or corrupt.");
            return false;
        }
        *static_cast<KeloHandle*>(out.destination) = handles().addOwned(aTHX_ newSVsv(value));
        return true;
    // The value must be a reference to a scalar that itself holds a reference. The handle stands
    // for that inner scalar, not for a copy of it.
    case 'R':
        if (!SvROK(value) || !SvROK(SvRV(value))) {
            report("Perl returned a reference that is undefined or corrupt.");
            return false;
        }
        *static_cast<KeloHandle*>(out.destination) = handles().addBorrowed(aTHX_ SvRV(value));
        return true;
    case 'g': {
        if (!SvROK(value)) {
            report("Perl returned a reference that is undefined or corrupt.");
            return false;
        }
        STRLEN length = 0;
        const char* bytes = SvPV(SvRV(value), length);
        // A shorter result leaves the rest of the buffer untouched and a longer one is cut without
        // a report, unlike 'm', which fails.
        std::memcpy(out.destination, bytes, std::min<std::size_t>(length, std::size_t(out.size)));
        return true;
    }
    }
    return false; // never recorded
}

// Reads one input item and makes the scalar to push; null (with the reason
// reported) when the item is refused.
SV* readInput(pTHX_ char code, va_list& items, bool& refused) {
    refused = false;
    switch (code) {
    case 'a': {
        const char* text = va_arg(items, const char*);
        return text ? sv_2mortal(newSVpv(text, 0)) : &PL_sv_undef;
    }
    case 'A':
    case 'm': {
        const char* data = va_arg(items, const char*);
        // The length is taken even when the data is null, because the next code is read from
        // wherever the list then stands.
        int32_t length = va_arg(items, int);
        if (!data)
            return &PL_sv_undef;
        if (length < 0) {
            report("perl_eval_va: a length below 0 was given.");
            refused = true;
            return nullptr;
        }
        return sv_2mortal(length == 0 ? newSVpv(data, 0) : newSVpvn(data, STRLEN(length)));
    }
    case 'b':
    case 'i':
    case 'l':
    case 'I':
    case 'L':
        // Unsigned codes also push a signed value: -1 given with 'L' reaches Perl as -1.
        return sv_2mortal(newSViv(int32_t(va_arg(items, int))));
    case 'f':
    case 'd':
        // A float passed through "..." is promoted to double, so both codes must be read as
        // double.
        return sv_2mortal(newSVnv(va_arg(items, double)));
    case 'r': {
        KeloHandle handle = va_arg(items, unsigned int);
        if (handle == 0)
            return &PL_sv_undef;
        SV* sv = handles().resolve(aTHX_ handle);
        if (!sv || !sv_isobject(sv)) {
            report("Not a blessed object.");
            refused = true;
            return nullptr;
        }
        // The method gets a copy of the reference, so assigning to its argument does not change
        // the scalar behind the handle.
        return sv_2mortal(newSVsv(sv));
    }
    case 'R':
        report("Argument type 'R' is for output only.");
        refused = true;
        return nullptr;
    case 'g':
        return state().transferReference;
    case 'p': {
        const char* data = va_arg(items, const char*);
        int32_t length = va_arg(items, int);
        if (length < 0 || (!data && length > 0)) {
            report("perl_eval_va: a block with a length below 0 or no data was given.");
            refused = true;
            return nullptr;
        }
        // There is one transfer buffer, so a second 'p' in the same call would replace the block
        // of the first, and both arguments would be the same reference.
        sv_setpvn(state().transferBuffer, data ? data : "", STRLEN(length));
        return state().transferReference;
    }
    }
    report("perl_eval_va: Unknown option. Did you forget a trailing NULL ?");
    refused = true;
    return nullptr;
}

// Reads one output item into the table; false (with the reason reported) when
// the item is refused.
bool readOutput(char code, va_list& items, std::vector<Output>& outputs) {
    Output out{code, nullptr, 0};
    switch (code) {
    case 'a':
    case 'A':
    case 'm':
    case 'g':
        out.destination = va_arg(items, void*);
        out.size = va_arg(items, int);
        if ((code == 'a' || code == 'A') ? out.size < 1 : out.size < 0) {
            report("perl_eval_va: an output buffer is too small.");
            return false;
        }
        break;
    case 'b':
    case 'i':
    case 'l':
    case 'I':
    case 'L':
    case 'f':
    case 'd':
    case 'r':
    case 'R':
        out.destination = va_arg(items, void*);
        break;
    case 'p':
        report("Argument type 'p' is for input only.");
        return false;
    default:
        report("perl_eval_va: Unknown option. Did you forget a trailing NULL ?");
        return false;
    }
    if (!out.destination) {
        report("perl_eval_va: an output has no destination.");
        return false;
    }
    if (outputs.size() == kMaxOutputs) {
        report("perl_eval_va: more than 20 outputs were given.");
        return false;
    }
    outputs.push_back(out);
    return true;
}

int bridgeCall(pTHX_ KeloHandle object, const char* package, const char* method, va_list& items) {
    Form form = object ? Form::Method : package ? Form::ClassMethod : Form::Source;
    // This check comes before ENTER, so it returns directly; every later failure has to go through
    // fail().
    if (!method) {
        report("perl_eval_va: no method or source text was given.");
        return -1;
    }

    ENTER;
    SAVETMPS;
    // local $@: each call reports only its own error, and a call nested inside
    // another leaves the outer call's error variable as it was.
    save_scalar(PL_errgv);
    sv_setpvs(ERRSV, "");

    // Closes the scope opened above, which frees the temporaries and restores $@. Anything needed
    // from the error text must be taken before this runs.
    auto fail = [&]() {
        FREETMPS;
        LEAVE;
        return -1;
    };

    SV* invocant = nullptr;
    if (object && package) {
        report("set 'package' to NULL when calling a blessed object method");
        return fail();
    }
    if (form == Form::Method) {
        invocant = handles().resolve(aTHX_ object);
        if (!invocant) {
            reportf("perl_eval_va: handle %u is unknown, deleted or no longer valid.",
                    unsigned(object));
            return fail();
        }
        if (!sv_isobject(invocant)) {
            report("not a blessed object.");
            return fail();
        }
    } else if (form == Form::ClassMethod) {
        invocant = sv_2mortal(newSVpv(package, 0));
    }

    // Inputs wait here and reach the Perl stack only after the whole list is read, so a refused
    // item leaves nothing on the stack to unwind.
    std::vector<SV*> inputs;
    std::vector<Output> outputs;
    bool readingOutputs = false;
    // The list must end in a null of pointer width, since each code is read as a pointer. For
    // example, "L", 5, "OUT", "L", &n, null gives one input and one output.
    for (const char* code = va_arg(items, const char*); code; code = va_arg(items, const char*)) {
        char c = code[0];
        if (c == 'O') {
            readingOutputs = true;
            continue;
        }
        if (readingOutputs) {
            if (!readOutput(c, items, outputs))
                return fail();
        } else {
            bool refused = false;
            SV* sv = readInput(aTHX_ c, items, refused);
            if (refused)
                return fail();
            inputs.push_back(sv);
        }
    }

    // The number of outputs sets the Perl context: none discards the results, one asks for a
    // scalar, and two or more ask for a list.
    int context = outputs.empty() ? (G_VOID | G_DISCARD) : outputs.size() == 1 ? G_SCALAR : G_LIST;
    int count = 0;
    if (form == Form::Source) {
        // The text sees none of the inputs; it is evaluated on its own.
        SV* source = newSVpv(method, 0);
        count = eval_sv(source, context);
        SvREFCNT_dec(source);
    } else {
        dSP;
        PUSHMARK(SP);
        EXTEND(SP, SSize_t(inputs.size()) + 1);
        PUSHs(invocant);
        for (SV* sv : inputs)
            PUSHs(sv);
        PUTBACK;
        // G_EVAL traps a die inside the method; without it Perl would jump past these C++ frames
        // and their vectors. eval_sv above traps errors by itself.
        count = call_method(method, context | G_EVAL);
    }

    // The stack pointer is fetched again because the call may have moved the Perl stack.
    dSP;
    SPAGAIN;
    if (SvTRUE(ERRSV)) {
        // The kernel dies with a KELO::Told when it has told the user of the
        // failure in words already: its text is kept for the caller, not
        // written again.
        if (sv_isobject(ERRSV) && sv_derived_from(ERRSV, "KELO::Told"))
            keepFailure(SvPV_nolen(ERRSV));
        else
            reportFailure(SvPV_nolen(ERRSV));
        // A failed call in scalar context still leaves one undefined value, so the count is
        // dropped here too.
        SP -= count;
        PUTBACK;
        return fail();
    }
    int n = std::min<int>(int(outputs.size()), count);
    // If 3 values return for 2 outputs, extra is 1: the third goes to the second output, the
    // second to the first, and the first value is dropped. If 2 return for 3 outputs, they fill
    // the first two.
    int extra = count - n;
    // The last value returned goes to the last output; outputs beyond the
    // values returned keep what they held.
    for (int k = n; k >= 1; --k) {
        SV* value = POPs;
        if (!convertOutput(aTHX_ outputs[k - 1], value)) {
            // Removes what is still on the stack. In the 3-for-2 case, a failure on the first
            // conversion has popped one value, and 1 + 1 remain.
            SP -= (k - 1) + extra;
            PUTBACK;
            return fail();
        }
    }
    SP -= extra;
    PUTBACK;
    FREETMPS;
    LEAVE;
    // The count may exceed the number of outputs, which tells the caller that values were dropped.
    return outputs.empty() ? 0 : count;
}

} // namespace
} // namespace keloapi

extern "C" int perl_eval_va(KeloHandle object, const char* package, const char* method, ...) {
    using namespace keloapi;
    // Cleared before anything can fail, so a failure kept afterwards belongs to this call and not
    // to an earlier one.
    forgetFailure();
    if (!enterInterpreter("perl_eval_va"))
        return -1;
    dTHXa(state().interpreter);
    va_list items;
    va_start(items, method);
    int result = bridgeCall(aTHX_ object, package, method, items);
    va_end(items);
    return result;
}

extern "C" int32_t keloapiLiveHandleCount(void) {
    return int32_t(keloapi::handles().ownedCount());
}
