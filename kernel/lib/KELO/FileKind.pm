package KELO::FileKind;

# Whether a name the user gave is a file the kernel can read or replace. A
# named pipe, socket or device is refused before it is opened, since reading
# one waits for a writer or never ends, and it is never replaced by a file.
# The words are the program's too (the main program's own reads say the
# same); they hold no comma, which a callback message cannot carry.

use strict;
use warnings;

# What $path is when it is there but neither a regular file nor a folder
# ('a named pipe', 'a socket', 'a device'); undef otherwise. A link counts as
# what it names.
sub special_kind {
    my ($path) = @_;
    return undef unless defined $path && length $path && -e $path;
    return undef if -f _ || -d _;
    return 'a named pipe' if -p _;
    return 'a socket'     if -S _;
    return 'a device'     if -c _ || -b _;
    return 'a special file';
}

# Why $path is no file to read, in the user's words; undef for a regular file.
sub why_not_a_file {
    my ($path) = @_;
    return 'the file does not exist' unless defined $path && length $path && -e $path;
    return 'it is a folder' if -d _;
    return undef            if -f _;
    return 'it is not a regular file but ' . special_kind($path);
}

1;
