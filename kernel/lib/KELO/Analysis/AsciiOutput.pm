package KELO::Analysis::AsciiOutput;

# The input channels as delimited text in "Output" (libKeloAnalysis): what
# the program copies to the clipboard. "Delimeter" keeps the spelling the
# program and its scripts use.

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::AsciiOutput',
    isa        => 'KELO::Analysis',
    engine     => [ 'KeloAnalysis', 'AsciiOutputEngine' ],
    properties => [
        OutputMetaData => { Type => 'BOOL',   Default => -1,   Label => 'Heading rows' },
        AddTimeChannel => { Type => 'BOOL',   Default => -1,   Label => 'Time column' },
        Delimeter      => { Type => 'STRING', Default => "\t", Label => 'Column delimiter' },
    ],
);

1;
