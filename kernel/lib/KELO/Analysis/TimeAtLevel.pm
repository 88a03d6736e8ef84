package KELO::Analysis::TimeAtLevel;

# Samples counted by the combination of value bins of up to seven channels,
# as one TIMLEV histogram (libZandrel).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::TimeHistory;

# The engine counts samples by the bins of at most seven channels.
my $MOST_DIMENSIONS = 7;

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
        MaxHistDims => { Type => 'LONG', Default => 7, Label => 'Most dimensions', Limits => [ 0, $MOST_DIMENSIONS ] },
        # The choices of each dimension's "BinType", in the order of the script
        # enum tzBinTypes; the value itself is kept by each dimension.
        BinType => { Type => 'STRING', Default => 'Linear', DisplayType => 'LIST', Label => 'Bin type',
            Limits => [qw(Linear UserDefined)], DisplayChoices => [qw(Linear UserDefined)] },
    ],
);

# A file's count of the dimensions the program makes for an empty list:
# past the most a histogram has, the program would make objects for ever.
sub _check_restored {
    my ( $self, $fail ) = @_;
    my $v = $self->{_values};
    return if ref $v->{Dimensions} eq 'ARRAY' && @{ $v->{Dimensions} };
    my $count = $v->{MaxHistDims} // return;
    $fail->("property 'MaxHistDims' holds $count: an analysis has from 0 to $MOST_DIMENSIONS dimensions")
      if $count < 0 || $count > $MOST_DIMENSIONS;
}

1;
