package KELO::Analysis::PeakValley;

# The reversals of each channel, or of a master channel in slice mode, as
# PEKVAL channels (libZandrel).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::TimeHistory;

# Shared with the matrix and rainflow analyses, which feed the same detector.
sub reversal_properties {
    return (
        KELO::Analysis::TimeHistory::pre_pass_properties(),
        Hysteresis => { Type => 'DOUBLE', Default => 0, Limits => [ 0, '' ], Label => 'Hysteresis',
            Description => 'A reversal counts once the signal has moved away from it by more than this' },
    );
}

KELO::Class::declare(
    'KELO::Analysis::PeakValley',
    isa        => 'KELO::Analysis',
    engine     => [ 'Zandrel', 'PeakValleyEngine' ],
    properties => [
        reversal_properties(),
        KELO::Analysis::TimeHistory::output_type_property(),
        Slice              => { Type => 'BOOL', Default => 0, Label => 'Slice all channels at the master reversals' },
        MasterChannelIndex => { Type => 'LONG', Default => 0, Limits => [ 0, '' ], Label => 'Master channel',
            DisplayType => 'CHANLIST' },
    ],
);

1;
