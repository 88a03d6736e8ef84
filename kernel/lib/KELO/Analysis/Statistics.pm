package KELO::Analysis::Statistics;

# Statistics of every data column of the input channels over their X range
# (libKeloAnalysis): one results object per input channel in "StatsChannels"
# and the chosen statistics as table text in "TableString".

use strict;
use warnings;

use KELO::Class;

# The statistics a table may hold: stored name, then the text shown.
my @STATISTICS = (
    FileName    => 'File Name',          ChanName       => 'Channel Name',
    AxisLabel   => 'Label',              AxisUnits      => 'Units',
    XLower      => 'X Lower',            XUpper         => 'X Upper',
    MaxValue    => 'Maximum',            MinValue       => 'Minimum',
    MaxScan     => 'Max Scan',           MinScan        => 'Min Scan',
    MaxTime     => 'Max Time',           MinTime        => 'Min Time',
    Mean        => 'Mean',               StdDev         => 'Standard Deviation',
    Variance    => 'Variance',           RMS            => 'RMS',
    Kurtosis    => 'Kurtosis',           Skewness       => 'Skewness',
    CrestFactor => 'Crest Factor',       UserMax        => 'User Max',
    UserMin     => 'User Min',           OverloadTime   => 'Overload Time',
    OverloadCounts => 'Overload Counts',
);
my @KEYS    = @STATISTICS[ grep { $_ % 2 == 0 } 0 .. $#STATISTICS ];
my @SHOWN   = @STATISTICS[ grep { $_ % 2 == 1 } 0 .. $#STATISTICS ];

# The results of one input channel: element d of each key is dimension d of
# the channel (0 the x axis, 1 and up the data columns); "FileName" has one.
my @TEXT_KEYS    = qw(FileName ChanName AxisLabel AxisUnits);
my @WHOLE_KEYS   = qw(MaxScan MinScan OverloadCounts);
my %IS_SPECIAL   = map { $_ => 1 } @TEXT_KEYS, @WHOLE_KEYS;
KELO::Class::declare(
    'KELO::Analysis::StatsChannel',
    type       => 'StatsChannel',
    properties => [
        ( map { $_ => { Type => 'STRING', Order => 'COLLECTION' } } @TEXT_KEYS ),
        ( map { $_ => { Type => 'LONG',   Order => 'COLLECTION' } } @WHOLE_KEYS ),
        ( map { $_ => { Type => 'DOUBLE', Order => 'COLLECTION' } } grep { !$IS_SPECIAL{$_} } @KEYS ),
    ],
);

KELO::Class::declare(
    'KELO::Analysis::Statistics',
    isa        => 'KELO::Analysis',
    engine     => [ 'KeloAnalysis', 'StatisticsEngine' ],
    properties => [
        OutputTemplate => { Type => 'STRING', Order => 'COLLECTION', Label => 'Output statistics',
            Limits => [@KEYS], DisplayChoices => [@SHOWN],
            Default => [qw(ChanName AxisUnits MaxValue MinValue Mean StdDev RMS Skewness Kurtosis CrestFactor)],
            Description => 'Population moments; kurtosis is 3 for a normal distribution' },
        SignificantDigits => { Type => 'LONG', Default => 6, Limits => [ 1, 17 ],
            Label => 'Significant digits' },
        ByRows        => { Type => 'BOOL', Default => 0, Label => 'Statistics as rows' },
        TableString   => { Type => 'STRING', Default => '', Label => 'Result table' },
        StatsChannels => { Type => 'OBJECT', Order => 'COLLECTION', Label => 'Results per channel' },
    ],
);

1;
