package KELO::Analysis::TimeAtLevel;

# Samples counted by the combination of value bins of up to seven channels,
# as one TIMLEV histogram (libZandrel).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::TimeHistory;

KELO::Class::declare(
    'KELO::Analysis::TimeAtLevel',
    isa        => 'KELO::Analysis',
    engine     => [ 'Zandrel', 'TimeAtLevelEngine' ],
    properties => [
        KELO::Analysis::TimeHistory::pre_pass_properties(),
        Dimensions => { Type => 'OBJECT', Order => 'COLLECTION', Label => 'Bins',
            Description => 'One "Analysis::HistDimension" per input channel, in channel order' },
    ],
);

1;
