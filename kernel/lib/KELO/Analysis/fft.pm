package KELO::Analysis::fft;

# One complex amplitude spectrum per input channel (libMorvath).

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::fft',
    isa        => 'KELO::Analysis',
    engine     => [ 'Morvath', 'FFTAnalysisEngine' ],
    properties => [
        Window => { Type => 'STRING', Default => 'Uniform', DisplayType => 'LIST',
            Limits => [ 'Uniform', 'Hanning', 'Hamming', 'FlatTop' ], Label => 'Window' },
    ],
);

# Scripts and the type table name the type "FFT".
KELO::Class::declare( 'KELO::Analysis::FFT', isa => 'KELO::Analysis::fft', type => 'FFT' );

1;
