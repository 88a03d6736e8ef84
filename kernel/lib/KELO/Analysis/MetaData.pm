package KELO::Analysis::MetaData;

# The metadata of the input channels as table text (libKeloAnalysis). An item
# is a channel key or "Dimension<d>.<key>" of one of its dimensions.

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::MetaData',
    isa        => 'KELO::Analysis',
    engine     => [ 'KeloAnalysis', 'MetaDataEngine' ],
    properties => [
        ByRows => { Type => 'BOOL', Default => -1, Label => 'One row per item' },
        Items  => { Type => 'STRING', Order => 'COLLECTION', Label => 'Items',
            Default => [
                qw(FileName Directory ChanName ChanNum ChanType DataModeType NumPoints SampleRate
                  BaseTime NumDims Dimension0.AxisLabel Dimension0.AxisUnits Dimension1.AxisLabel
                  Dimension1.AxisUnits Dimension1.UserMin Dimension1.UserMax TestTitle Operator
                  TestDate TestTime RunNum FullDescription)
            ] },
        TableString => { Type => 'STRING', Default => '', Label => 'Result table' },
    ],
);

1;
