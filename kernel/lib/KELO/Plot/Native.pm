package KELO::Plot::Native;

# The exports of libKeloPlot.so that lay out and draw a plot object.

use strict;
use warnings;

use KELO::Native;

sub _function {
    my ( $export, $arguments ) = @_;
    return KELO::Native::function( 'KeloPlot', $export, $arguments, 'sint32' );
}

sub draw {
    my ( $plot, $left, $right, $top, $bottom, $surface ) = @_;
    my $function = _function( 'keloPlotNativeDraw', [ 'uint32', ('sint32') x 5 ] );
    return KELO::Native::with_handle( $plot,
        sub { $function->call( $_[0], map { int( $_ // 0 ) } $left, $right, $top, $bottom, $surface ) } );
}

# $slots: the cross-hair's table of eight 32-bit integers, changed in place.
sub draw_crosshair {
    my ( $plot, $which, $x_steps, $y_steps, $surface, $slots ) = @_;
    my $function = _function( 'keloPlotNativeDrawCrossHair', [ 'uint32', ('sint32') x 4, 'opaque' ] );
    my $address = KELO::Native::buffer_address($slots);
    return KELO::Native::with_handle( $plot,
        sub { $function->call( $_[0], int $which, int $x_steps, int $y_steps, int( $surface // 0 ), $address ) } );
}

# Frees a drawing surface that an output object made and did not hand on.
sub delete_surface {
    my ($surface) = @_;
    return _function( 'keloPlotNativeDeleteSurface', ['sint32'] )->call( int $surface );
}

1;
