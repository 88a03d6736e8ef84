package KELO::Dimension;

# One axis of a channel: dimension 1 is the abscissa, the last one the values
# (or, for a histogram, the counts), the ones between the binned axes.

use strict;
use warnings;

use KELO::Class;
use KELO::Object;

KELO::Class::declare(
    'KELO::Dimension',
    type       => 'Dimension',
    properties => [
        AxisLabel       => { Type => 'STRING', Default => 'NA', Label => 'Label' },
        AxisUnits       => { Type => 'STRING', Default => 'NA', Label => 'Units' },
        UserMin         => { Type => 'DOUBLE', Default => 0,    Label => 'User minimum' },
        UserMax         => { Type => 'DOUBLE', Default => 0,    Label => 'User maximum' },
        MinValue        => { Type => 'DOUBLE', Default => 0,    Label => 'Minimum' },
        MaxValue        => { Type => 'DOUBLE', Default => 0,    Label => 'Maximum' },
        MinScan         => { Type => 'DOUBLE', Default => 0,    Label => 'Scan of the minimum' },
        MaxScan         => { Type => 'DOUBLE', Default => 0,    Label => 'Scan of the maximum' },
        NumBins         => { Type => 'LONG',   Default => 0,    Label => 'Bins' },
        LowerBinLimits  => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Lower bin limits' },
        UpperBinLimits  => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Upper bin limits' },
        MiddleBinLimits => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Bin centres' },
    ],
);

# While the axis's channel is being written, a range set here reaches its file
# at once: engines learn the ranges of their results only as they write them.
my %RANGE = map { $_ => 1 } qw(UserMin UserMax MinValue MaxValue);

sub Set {
    my $self   = shift;
    my $answer = $self->SUPER::Set(@_);
    if ( my $writer = $self->{_writer} ) {
        if ( defined $_[0] && $RANGE{ $_[0] } ) {
            local $@;
            eval { $writer->_put_ranges };
        }
    }
    return $answer;
}

# The bin centres follow from the two edges wherever both are known.
sub Get {
    my $self = shift;
    $self->_derive_middles if defined $_[0] && $_[0] eq 'MiddleBinLimits' && !( defined $_[2] && length $_[2] );
    return $self->SUPER::Get(@_);
}

sub GetSize {
    my $self = shift;
    $self->_derive_middles if defined $_[0] && $_[0] eq 'MiddleBinLimits' && !( defined $_[2] && length $_[2] );
    return $self->SUPER::GetSize(@_);
}

sub _derive_middles {
    my ($self)  = @_;
    my $lowers  = $self->{_values}{LowerBinLimits}  // [];
    my $uppers  = $self->{_values}{UpperBinLimits}  // [];
    my $middles = $self->{_values}{MiddleBinLimits} //= [];
    my $count   = @$lowers < @$uppers ? @$lowers : @$uppers;
    for my $i ( 0 .. $count - 1 ) {
        next unless defined $lowers->[$i] && defined $uppers->[$i];
        $middles->[$i] = ( $lowers->[$i] + $uppers->[$i] ) / 2;
    }
}

1;
