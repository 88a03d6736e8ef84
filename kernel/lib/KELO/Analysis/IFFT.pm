package KELO::Analysis::IFFT;

# Each input spectrum (as the FFT analysis writes it: lines 0 .. n/2 of an
# n-point record) back into its time record (libKeloAnalysis).

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::IFFT',
    isa    => 'KELO::Analysis',
    engine => [ 'KeloAnalysis', 'InverseFFTEngine' ],
);

1;
