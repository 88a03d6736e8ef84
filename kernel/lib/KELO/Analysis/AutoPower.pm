package KELO::Analysis::AutoPower;

# Averaged autopower, PSD or ESD of each input channel (libMorvath).

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::AutoPower',
    isa        => 'KELO::Analysis',
    engine     => [ 'Morvath', 'AutoPowerEngine' ],
    properties => [
        Blocksize => { Type => 'LONG', Default => 1024, Limits => [ 1, '' ], Label => 'Block size',
            Description => 'Samples per FFT block; reduced to the nearest length whose prime factors are at most 29' },
        Overlap => { Type => 'LONG', Default => 50, Limits => [ 0, 99 ], Label => 'Overlap (%)' },
        Window  => { Type => 'STRING', Default => 'Hanning', DisplayType => 'LIST',
            Limits => [ 'Uniform', 'Hanning', 'Hamming', 'FlatTop' ], Label => 'Window' },
        AverageType => { Type => 'STRING', Default => 'Stable', DisplayType => 'LIST',
            Limits => [ 'Stable', 'Peak Hold' ], Label => 'Averaging' },
        SpectralUnits => { Type => 'STRING', Default => 'Power', DisplayType => 'LIST',
            Limits => [ 'Linear', 'Power', 'PSD', 'ESD' ], Label => 'Spectral units' },
        Weighting => { Type => 'STRING', Default => 'None', DisplayType => 'LIST',
            Limits => [ 'None', 'A', 'B', 'C' ], Label => 'Frequency weighting' },
        IntDiff => { Type => 'STRING', Default => 'None', DisplayType => 'LIST',
            Limits => [ 'Differentiate Twice', 'Differentiate Once', 'None', 'Integrate Once',
                'Integrate Twice' ], Label => 'Integration' },
        RMS   => { Type => 'BOOL',   Default => 0, Label => 'RMS instead of peak' },
        dBRef => { Type => 'DOUBLE', Default => 0, Label => 'dB reference',
            Description => 'Values are written in decibels against this reference when it is above 0' },
    ],
);

1;
