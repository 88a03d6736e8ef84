package KELO::Plot::Types;

# The plot classes the program creates by type word. A histogram plot is an
# OverPlot whose channels are histograms.

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare( 'KELO::Plot::OverPlot',  isa => 'KELO::Plot', type => 'OverPlot' );
KELO::Class::declare( 'KELO::Plot::MultiPlot', isa => 'KELO::Plot', type => 'MultiPlot' );

# XY plots have one axis per channel and no separate X axis element.
for my $type (qw(XYPlot XYXYOverPlot XYXYMultiPlot)) {
    KELO::Class::declare( "KELO::Plot::$type", isa => 'KELO::Plot', type => $type );
    no strict 'refs';
    *{"KELO::Plot::${type}::axis_count"}   = sub { return $_[1] };
    *{"KELO::Plot::${type}::axis_channel"} = sub { return $_[1] };
}

# Pairs: channel 2k-1 against channel 2k-2 (k from 1).
for my $type (qw(XYXYOverPlot XYXYMultiPlot)) {
    no strict 'refs';
    *{"KELO::Plot::${type}::axis_name"} = sub {
        my ( $self, $i ) = @_;
        return ( $i % 2 ? 'Y' : 'X' ) . ( int( $i / 2 ) + 1 );
    };
}

1;
