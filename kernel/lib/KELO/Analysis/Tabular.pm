package KELO::Analysis::Tabular;

# One page of the input channels as table text (libKeloAnalysis): three
# heading rows, then one row per scan (or message) of the first channel
# around "XLower".

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::Tabular',
    isa        => 'KELO::Analysis',
    engine     => [ 'KeloAnalysis', 'TabularEngine' ],
    properties => [
        XLower      => { Type => 'DOUBLE', Default => 0,   Label => 'Page x' },
        XUpper      => { Type => 'DOUBLE', Default => 0,   Label => 'Last x of the page' },
        NumLines    => { Type => 'LONG',   Default => 500, Limits => [ 1, 100000 ], Label => 'Lines per page' },
        MinTime     => { Type => 'DOUBLE', Default => 0,   Label => 'First x of the channels' },
        MaxTime     => { Type => 'DOUBLE', Default => 0,   Label => 'Last x of the channels' },
        TableString => { Type => 'STRING', Default => '', Label => 'Page' },
    ],
);

1;
