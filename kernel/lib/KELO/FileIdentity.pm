package KELO::FileIdentity;

# What a data file is on disk, to tell a later change from the file whose
# channels were read: its device, inode, size and the time of its last
# change (with the fraction of a second the file system keeps), through
# links; '' when there is no file to look at. The program's watch for
# changed files runs this same code in a process of its own, so that a slow
# share holds that process and not the window.

use strict;
use warnings;

use Time::HiRes ();

sub of {
    my ($path) = @_;
    my @status = Time::HiRes::stat($path) or return '';
    return join ':', @status[ 0, 1, 7, 9 ];
}

1;
