/* The interpreter's extension start-up: lets the kernel load compiled Perl
 * modules, and gives it keloapi's own subs. */
#include <EXTERN.h>
#include <perl.h>

EXTERN_C void boot_DynaLoader(pTHX_ CV* cv);
EXTERN_C void keloapi_boot_xs(pTHX);

EXTERN_C void xs_init(pTHX) {
    static const char file[] = __FILE__;
    newXS("DynaLoader::boot_DynaLoader", boot_DynaLoader, file);
    keloapi_boot_xs(aTHX);
}
