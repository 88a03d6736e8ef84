// Subs that keloapi gives the kernel (package KeloApi), so the kernel can hand
// its own objects to native libraries as ordinary handles and take them back.
#include "handle_table.h"
#include "perl_state.h"

namespace {

using keloapi::handles;

// KeloApi::NewHandle($ref): a new owned handle on the object, 0 for a non-reference.
XS(NewHandle) {
    dXSARGS;
    if (items != 1)
        croak_xs_usage(cv, "ref");
    SV* ref = ST(0);
    KeloHandle id = SvROK(ref) ? handles().addOwned(aTHX_ newSVsv(ref)) : 0;
    ST(0) = sv_2mortal(newSVuv(UV(id)));
    XSRETURN(1);
}

// KeloApi::BorrowHandle(\$slot): a borrowed handle on the scalar slot (which
// holds an object reference); it costs the object nothing and goes stale with
// the slot. 0 when the argument is not a scalar reference.
XS(BorrowHandle) {
    dXSARGS;
    if (items != 1)
        croak_xs_usage(cv, "slotref");
    SV* ref = ST(0);
    bool scalarSlot = SvROK(ref) && SvTYPE(SvRV(ref)) < SVt_PVAV;
    KeloHandle id = scalarSlot ? handles().addBorrowed(aTHX_ SvRV(ref)) : 0;
    ST(0) = sv_2mortal(newSVuv(UV(id)));
    XSRETURN(1);
}

// KeloApi::DeleteHandle($id): drops an owned handle; true when there was one.
XS(DeleteHandle) {
    dXSARGS;
    if (items != 1)
        croak_xs_usage(cv, "handle");
    bool released = handles().release(aTHX_ KeloHandle(SvUV(ST(0))));
    ST(0) = released ? &PL_sv_yes : &PL_sv_no;
    XSRETURN(1);
}

// KeloApi::HandleObject($id): a copy of the reference the handle names, or undef
// for an unknown, deleted or stale handle.
XS(HandleObject) {
    dXSARGS;
    if (items != 1)
        croak_xs_usage(cv, "handle");
    SV* sv = handles().resolve(aTHX_ KeloHandle(SvUV(ST(0))));
    ST(0) = (sv && SvROK(sv)) ? sv_2mortal(newSVsv(sv)) : &PL_sv_undef;
    XSRETURN(1);
}

// KeloApi::HandleCount(): how many owned handles are alive, for leak checks.
XS(HandleCount) {
    dXSARGS;
    if (items != 0)
        croak_xs_usage(cv, "");
    EXTEND(SP, 1);
    ST(0) = sv_2mortal(newSVuv(UV(handles().ownedCount())));
    XSRETURN(1);
}

} // namespace

extern "C" void keloapi::keloapi_boot_xs(pTHX) {
    static const char file[] = __FILE__;
    newXS("KeloApi::NewHandle", NewHandle, file);
    newXS("KeloApi::BorrowHandle", BorrowHandle, file);
    newXS("KeloApi::DeleteHandle", DeleteHandle, file);
    newXS("KeloApi::HandleObject", HandleObject, file);
    newXS("KeloApi::HandleCount", HandleCount, file);
}
