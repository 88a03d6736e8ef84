// The call bridge: every export is one call of perl_eval_va.
//
//   perl_eval_va(object, package, method, code, values..., ..., NULL)
//
// object given: method `method` of that Kelo object; package given: class method
// of that package; both null: `method` is Perl source text, evaluated. Items are a
// type code (only its first character counts) followed by the values that code
// takes; items before a code starting with 'O' are inputs, after it outputs.
//
//   code  input (values; what is pushed)        output (values; what is written)
//   a     text (null: undef)                    buffer, size: as A
//   A     data, length (0: up to NUL)           buffer, size: string, cut to size-1 + NUL
//   m     as A                                  buffer, size: bytes, no NUL; longer fails
//   b     int32                                 int32*: undef gives 0
//   i l   int32                                 int32*: undef fails
//   I L   int32                                 uint32*: undef fails
//   f     double (promoted float)               float*
//   d     double                                double*
//   r     handle (0: undef); must be blessed    handle*: new owned handle
//   R     refused                               handle*: borrowed handle of the slot
//   g     (none): the transfer reference        buffer, size: bytes of the referred scalar
//   p     data, length: copied to the transfer  refused
//         buffer, the transfer reference pushed
//
// Returns the number of values the call returned (0 with no outputs), or -1 on
// any failure, after writing the reason on standard output. The last n values
// returned go to the n outputs; outputs beyond the values returned are left alone.
// Each call localises $@, so it reports only its own error and a nested call
// leaves the outer call's error variable as it was.
//
// Internal to keloapi; exported only so that the library's own tests can drive it.
#pragma once

#include "keloapi.h"

extern "C" KELOAPI_EXPORT int perl_eval_va(KeloHandle object, const char* package,
                                           const char* method, ...);

// The number of owned handles alive, for tests that check nothing leaks.
extern "C" KELOAPI_EXPORT int32_t keloapiLiveHandleCount(void);
