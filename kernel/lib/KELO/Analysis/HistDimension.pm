package Analysis::HistDimension;

# The bins of one histogram axis: N equal-width bins from LowerBound to
# UpperBound, or, with BinType "UserDefined", the edges in BinUppers (which
# then set the bounds and the bin count). ChanName: the channel it bins.
# A bin count outside its range is stored as given, like an analysis' own
# numbers: the run of the analysis that holds it refuses it.

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'Analysis::HistDimension',
    type       => 'HistDimension',
    ranges     => 'run',
    properties => [
        ChanName => { Type => 'STRING', Default => '', Label => 'Channel' },
        # In the order of the script enum tzBinTypes, whose values are positions here.
        BinType => { Type => 'STRING', Default => 'Linear', DisplayType => 'LIST',
            Limits => [qw(Linear UserDefined)], DisplayChoices => [qw(Linear UserDefined)],
            Label => 'Bin type' },
        LowerBound => { Type => 'DOUBLE', Default => 0,   Label => 'Min' },
        UpperBound => { Type => 'DOUBLE', Default => 100, Label => 'Max' },
        NumBins    => { Type => 'LONG',   Default => 10,  Limits => [ 1, 256 ], Label => 'Bins' },
        BinUppers  => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Bin edges (UserDefined)' },
        # The columns of a grid over dimensions: the amplitudes in columns 3 and 4.
        SheetOrder => {
            Type    => 'STRING',
            Order   => 'COLLECTION',
            Default => [qw(ChanName NumBins BinType LowerBound UpperBound)],
            Label   => 'Grid columns',
        },
    ],
);

1;
