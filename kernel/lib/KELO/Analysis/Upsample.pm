package KELO::Analysis::Upsample;

# Every input channel upsampled to a whole multiple of its rate: by "Factor",
# or to "LCM", the least common multiple of the channels' rates (libMorvath).

use strict;
use warnings;

use KELO::Class;
use KELO::Native;

KELO::Class::declare(
    'KELO::Analysis::Upsample',
    isa        => 'KELO::Analysis',
    engine     => [ 'Morvath', 'UpsamplingEngine' ],
    properties => [
        Mode => { Type => 'STRING', Default => 'Factor', DisplayType => 'LIST',
            Limits => [ 'Factor', 'Least Common Multiple' ], Label => 'Mode' },
        Factor => { Type => 'LONG', Default => 2, Label => 'Upsample factor',
            Description => 'A whole number from 1 to 16; the run refuses others' },
        LCM => { Type => 'DOUBLE', Label => 'Least common multiple',
            Description => 'The least rate that is a whole multiple of the rate of every input '
              . 'channel; empty when there is none' },
    ],
);

# "LCM" follows the channels whenever it is read.
sub Get {
    my $self = shift;
    my ( $name, $index, $attribute ) = @_;
    $self->_refresh_common_rate
      if defined $name && $name eq 'LCM' && !( defined $attribute && length $attribute );
    return $self->SUPER::Get(@_);
}

sub _refresh_common_rate {
    my ($self) = @_;
    my $function = KELO::Native::function( 'Morvath', 'UpsamplingCommonRate', ['uint32'], 'double' );
    my ($rate) = KELO::Native::with_handle( $self, sub { $function->call( $_[0] ) } );
    $self->{_values}{LCM} = $rate && $rate > 0 ? $rate : undef;
}

1;
