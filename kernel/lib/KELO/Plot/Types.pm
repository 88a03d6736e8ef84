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
    *{"KELO::Plot::${type}::axis_count"} = sub { return $_[1] };
}

1;
