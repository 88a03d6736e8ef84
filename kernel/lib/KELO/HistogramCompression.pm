package KELO::HistogramCompression;

# A channel's histogram as a table of text: one dimension as rows and one as
# columns (or only one of them), every other dimension summed over the bins
# "BinLowers".."BinUppers" chose for it. "TableString" and "SparseString" are
# made again when they are read after a Remove, from the channel's bins as they
# are then.
#
# TableString: a first line of column headings, then one line per row bin:
# its heading, a tab, and its cells separated by tabs; lines end in CR LF.
# Headings are the bin centres, or "lower - upper" with "ShowBinLimits". A
# one-dimensional table has a first line of captions, the binned dimension's
# and the values', then one line per bin: heading, tab, value.
# SparseString: one line per nonzero cell: the bin index of every dimension
# shown, then the value, separated by tabs.
# Values are counts, or percent of all counts with "Scaling" "Percent".

use strict;
use warnings;

use Scalar::Util qw(weaken);

use KELO::Class;
use KELO::Object;

KELO::Class::declare(
    'KELO::HistogramCompression',
    type       => 'HistogramCompression',
    properties => [
        Scaling         => { Type => 'STRING', Default => 'Counts', Limits => [ 'Counts', 'Percent' ] },
        RowDimension    => { Type => 'LONG',   Default => -1, Label => 'Dimension shown as rows' },
        ColumnDimension => { Type => 'LONG',   Default => -1, Label => 'Dimension shown as columns' },
        ShowBinLimits   => { Type => 'BOOL',   Default => 0,  Label => 'Show bin limits' },
        BinLowers       => { Type => 'LONG',   Order => 'COLLECTION', Label => 'First bin shown' },
        BinUppers       => { Type => 'LONG',   Order => 'COLLECTION', Label => 'Last bin shown' },
        TableString     => { Type => 'STRING', Label => 'Table' },
        SparseString    => { Type => 'STRING', Label => 'Nonzero cells' },
        MaxCounts       => { Type => 'DOUBLE', Default => 0, Label => 'Highest count' },
    ],
);

# The compression object of $channel (kept weakly: the channel owns it).
sub for_channel {
    my ( $class, $channel ) = @_;
    my $self = KELO::Object::create( $class, $channel->root );
    $self->{_channel} = $channel;
    weaken( $self->{_channel} );
    return $self;
}

sub Get {
    my $self = shift;
    my ( $name, undef, $attribute ) = @_;
    if ( defined $name && ( $name eq 'TableString' || $name eq 'SparseString' )
        && !( defined $attribute && length $attribute ) && !defined $self->{_values}{$name} )
    {
        $self->_make_texts;
    }
    return $self->SUPER::Get(@_);
}

sub GetSize {
    my $self = shift;
    my ( $name, undef, $attribute ) = @_;
    $self->_make_texts
      if defined $name && ( $name eq 'TableString' || $name eq 'SparseString' )
      && !( defined $attribute && length $attribute ) && !defined $self->{_values}{$name};
    return $self->SUPER::GetSize(@_);
}

# The channel this compression reads, after a copy or a restore.
sub relink {
    my ( $self, $channel ) = @_;
    $self->{_channel} = $channel;
    weaken( $self->{_channel} );
}

sub _make_texts {
    my ($self) = @_;
    my $channel = $self->{_channel} // $self->_fail( 'Get', 'TableString', 'its channel no longer exists' );
    my $v       = $self->{_values};
    my $dims    = $channel->{_values}{NumDims} - 1;    # binned dimensions
    $self->_fail( 'Get', 'TableString', 'the channel is not a histogram' ) if $dims < 1;
    my @dimensions = @{ $channel->{_values}{Dimensions} // [] };
    my @bins  = map { $dimensions[$_] ? $dimensions[$_]{_values}{NumBins} // 0 : 0 } 0 .. $dims - 1;
    my @lower = map { $v->{BinLowers}[$_] // 0 } 0 .. $dims - 1;
    my @upper = map { $v->{BinUppers}[$_] // $bins[$_] + 1 } 0 .. $dims - 1;
    my ( $row, $column ) = ( $v->{RowDimension}, $v->{ColumnDimension} );
    my @shown = grep { defined && $_ >= 0 && $_ < $dims } ( $row, $column );
    @shown = (0) unless @shown;

    # Every nonzero bin, summed onto the dimensions shown.
    my %cells;
    my $total = 0;
    my $max   = 0;
    for my $bin ( $channel->all_bins ) {
        my ( $value, @index ) = @$bin;
        next if grep { $index[$_] < $lower[$_] || $index[$_] > $upper[$_] } 0 .. $dims - 1;
        my $key = join ',', map { $index[$_] } @shown;
        $cells{$key} += $value;
        $total += $value;
    }
    for ( values %cells ) { $max = $_ if $_ > $max }
    my $scale = ( $v->{Scaling} eq 'Percent' && $total > 0 ) ? 100 / $total : 1;
    my $cell  = sub { my $c = $cells{ $_[0] } // 0; return _number( $c * $scale ) };

    my $heading = sub {
        my ( $d, $b ) = @_;
        my $dv = $dimensions[$d] ? $dimensions[$d]{_values} : {};
        my ( $lo, $hi ) = ( $dv->{LowerBinLimits}[$b], $dv->{UpperBinLimits}[$b] );
        return "$b" unless defined $lo && defined $hi;
        return $v->{ShowBinLimits} ? _number($lo) . ' - ' . _number($hi) : _number( ( $lo + $hi ) / 2 );
    };
    # A dimension's label with its units in brackets, as the plots name axes.
    my $caption = sub {
        my ($d) = @_;
        my $dv = $dimensions[$d] ? $dimensions[$d]{_values} : {};
        my ( $label, $units ) = map { defined && $_ ne 'NA' ? $_ : '' } @{$dv}{qw(AxisLabel AxisUnits)};
        return length $units ? ( length $label ? "$label ($units)" : $units ) : $label;
    };
    my $text = '';
    if ( @shown == 2 ) {
        my ( $r, $c ) = ( $row, $column );
        $text .= join( "\t", '', map { $heading->( $c, $_ ) } $lower[$c] .. $upper[$c] ) . "\r\n";
        for my $i ( $lower[$r] .. $upper[$r] ) {
            $text .= join( "\t", $heading->( $r, $i ), map { $cell->("$i,$_") } $lower[$c] .. $upper[$c] ) . "\r\n";
        }
    }
    else {
        my $d = $shown[0];
        my ( $bins, $values ) = ( $caption->($d), $v->{Scaling} eq 'Percent' ? 'Percent' : $caption->($dims) );
        $text .= join( "\t", length $bins ? $bins : 'Bin', length $values ? $values : 'Counts' ) . "\r\n";
        $text .= join( "\t", $heading->( $d, $_ ), $cell->("$_") ) . "\r\n" for $lower[$d] .. $upper[$d];
    }
    my $sparse = '';
    for my $key ( sort { _by_index( $a, $b ) } grep { $cells{$_} != 0 } keys %cells ) {
        $sparse .= join( "\t", split( /,/, $key ), $cell->($key) ) . "\r\n";
    }
    @{$v}{qw(TableString SparseString MaxCounts)} = ( $text, $sparse, $max );
}

sub _by_index {
    my @a = split /,/, $_[0];
    my @b = split /,/, $_[1];
    for my $i ( 0 .. $#a ) { return $a[$i] <=> $b[$i] if $a[$i] != $b[$i] }
    return 0;
}

# Numbers as the tables show them: up to 10 significant digits, no trailing zeros.
sub _number {
    my ($x) = @_;
    my $text = sprintf '%.10g', $x;
    return $text eq '-0' ? '0' : $text;
}

1;
