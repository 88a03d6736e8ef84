# Start script of the Kelo kernel, run by keloapi in its embedded interpreter
# with perl/lib and perl/site/lib of the install folder on @INC. Loading fails
# loudly, so keloapi sees a kernel that cannot start.

use strict;
use warnings;

use KELO;

1;
