package KELO::Analysis::Resample;

# Resampling of each input channel to a new sample rate (libMorvath).

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::Resample',
    isa        => 'KELO::Analysis',
    engine     => [ 'Morvath', 'ResamplingEngine' ],
    properties => [
        SampleRate => { Type => 'DOUBLE', Default => 1000, Limits => [ '>0', '' ],
            Label => 'New sample rate', Description => 'Points per second of the output' },
    ],
);

1;
