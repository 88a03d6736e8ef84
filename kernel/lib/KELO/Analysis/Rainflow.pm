package KELO::Analysis::Rainflow;

# Rainflow cycles counted into RANFLW histograms with their residue (libZandrel).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::PeakValleyMatrix;

KELO::Class::declare(
    'KELO::Analysis::Rainflow',
    isa        => 'KELO::Analysis',
    engine     => [ 'Zandrel', 'RainflowEngine' ],
    properties => [ KELO::Analysis::PeakValleyMatrix::matrix_properties() ],
    init       => \&KELO::Analysis::PeakValleyMatrix::add_bins,
);

1;
