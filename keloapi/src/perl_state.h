// The one embedded interpreter and the library-wide objects every call shares.
// Include this after any standard C++ header: perl.h defines many short macros.
#pragma once

#include <EXTERN.h>
#include <XSUB.h>
#include <perl.h>

// perl.h defines these as macros; they clash with standard library names.
#undef do_open
#undef do_close
#undef apply
#undef ref
#undef list
#undef seed

#include "keloapi.h"

namespace keloapi {

struct LibraryState {
    PerlInterpreter* interpreter = nullptr;
    bool created = false; // true when keloInit built the interpreter itself
    // The transfer buffer through which data blocks pass, and the one reference
    // to it that data-block calls hand to the kernel. Its storage is kept between
    // calls so a block costs one copy each way.
    SV* transferBuffer = nullptr;
    SV* transferReference = nullptr;
};

LibraryState& state();

// Writes one failure text on standard output, as every failure of the bridge is
// reported; the kernel's own messages travel through its callback window.
void report(const char* text);
void reportf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a text that ends its own line (the kernel's die message); both
// keep the text for keloLastFailure.
void reportFailure(const char* text);
// Keeps the text for keloLastFailure without writing it: the user has been
// told already, or the caller tells it (keloQuietFailures).
void keepFailure(const char* text);
// A call starts with no failure to tell.
void forgetFailure();

// Sets the interpreter as the current context; false (with a message naming the
// export) when keloInit has not run.
bool enterInterpreter(const char* exportName);

// Registers the KeloApi:: subs through which the kernel gets handles for its own
// objects, so native code it calls receives the same kind of handle as any caller.
extern "C" void keloapi_boot_xs(pTHX);

} // namespace keloapi
