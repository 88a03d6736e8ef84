package KELO::Analysis::FRF;

# Frequency response of channels 2..n against channel 1, with their autopowers,
# cross powers, coherences and operating deflection shapes (libMorvath).

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::FRF',
    isa        => 'KELO::Analysis',
    engine     => [ 'Morvath', 'FrequencyResponseEngine' ],
    properties => [
        Blocksize => { Type => 'LONG', Default => 1024, Limits => [ 1, '' ], Label => 'Block size' },
        Overlap   => { Type => 'LONG', Default => 50, Limits => [ 0, 99 ], Label => 'Overlap (%)' },
        Window    => { Type => 'STRING', Default => 'Hanning', DisplayType => 'LIST',
            Limits => [ 'Uniform', 'Hanning', 'Hamming', 'FlatTop' ], Label => 'Window' },
        AverageType => { Type => 'STRING', Default => 'Stable', DisplayType => 'LIST',
            Limits => [ 'Stable', 'Peak Hold' ], Label => 'Averaging' },
        Weighting => { Type => 'STRING', Default => 'None', DisplayType => 'LIST',
            Limits => [ 'None', 'A', 'B', 'C' ], Label => 'Frequency weighting' },
        IntDiff => { Type => 'STRING', Default => 'None', DisplayType => 'LIST',
            Limits => [ 'Differentiate Twice', 'Differentiate Once', 'None', 'Integrate Once',
                'Integrate Twice' ], Label => 'Integration' },
        # Kept for scripts and the dialog: the engine writes every spectrum of
        # the frequency response in its own units, as peaks, without decibels.
        SpectralUnits => { Type => 'STRING', Default => 'Linear', DisplayType => 'LIST',
            Limits => [ 'Linear', 'Power', 'PSD', 'ESD' ], Label => 'Spectral units' },
        RMS   => { Type => 'BOOL',   Default => 0, Label => 'RMS instead of peak' },
        dBRef => { Type => 'DOUBLE', Default => 0, Label => 'dB reference' },
        StoreAutoPwr   => { Type => 'BOOL', Default => 0, Label => 'Write autopowers' },
        StoreXPwr      => { Type => 'BOOL', Default => 0, Label => 'Write cross powers' },
        StoreCoherence => { Type => 'BOOL', Default => 0, Label => 'Write coherences' },
        StoreFRF       => { Type => 'BOOL', Default => 1, Label => 'Write frequency responses' },
        StoreODSFRF    => { Type => 'BOOL', Default => 0, Label => 'Write ODS responses' },
    ],
);

1;
