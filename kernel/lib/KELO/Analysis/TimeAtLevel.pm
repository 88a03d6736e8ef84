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
        # One dimension per input channel, at most seven; the framework adds
        # this many when the list is empty.
        MaxHistDims => { Type => 'LONG', Default => 7, Label => 'Most dimensions' },
        # The choices of each dimension's "BinType", in the order of the script
        # enum tzBinTypes; the value itself is kept by each dimension.
        BinType => { Type => 'STRING', Default => 'Linear', DisplayType => 'LIST', Label => 'Bin type',
            Limits => [qw(Linear UserDefined)], DisplayChoices => [qw(Linear UserDefined)] },
    ],
);

1;
