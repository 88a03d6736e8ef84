package KELO::Analysis::RelativeDamage;

# The damage of each input channel from its rainflow cycles, per second of the
# chosen elapsed time, compared with the first channel's (libZandrel): the
# table lands in "ResultString"; no data file is written.

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::RelativeDamage',
    isa        => 'KELO::Analysis',
    engine     => [ 'Zandrel', 'RelativeDamageEngine' ],
    properties => [
        # In the order of the script enum tzTimeToUseTypes, whose values are positions here.
        TimeToUse => { Type => 'STRING', Default => 'RunTime', DisplayType => 'LIST', Label => 'Time calculation',
            Limits => [qw(RunTime AcqTime)], DisplayChoices => [ 'Run Time', 'Acquisition Time' ],
            Description => 'The elapsed time a damage is divided by: the channel\'s run time or its acquisition time (the span of its samples when the channel has none)' },
        ByRows => { Type => 'BOOL', Default => 0, Label => 'Relative fatigue life as rows' },
        DamageExponent => { Type => 'DOUBLE', Default => 3, Limits => [ 0, '' ], Label => 'Damage exponent',
            Description => 'The slope of the S-N line: a cycle of range r does damage in proportion to r to this power' },
        Hysteresis => { Type => 'DOUBLE', Default => 0, Limits => [ 0, '' ], Label => 'Hysteresis',
            Description => 'A reversal counts once the signal has moved away from it by more than this' },
    ],
);

1;
