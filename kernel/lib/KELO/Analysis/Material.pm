package KELO::Analysis::Material;

# One material: its name and its strain-life, stress-life and crack-growth
# constants. The object of a material file (*.MAT), of the current material of
# a materials list, and of the script class Material. Not an analysis: it has
# no channels and no run.

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::CrackGrowth;
use KELO::Analysis::StrainLife;

my $constant = \&KELO::Analysis::StrainLife::constant;

# Every constant of a material, in the order the property sheet shows them.
sub constants {
    return (
        KELO::Analysis::StrainLife::strain_life_constants(),
        FLC => $constant->('Fatigue limit cycles'),
        SLI => $constant->('S-N intercept (stress amplitude at 1 cycle)'),
        SLS => $constant->('S-N slope'),
        KELO::Analysis::CrackGrowth::crack_growth_constants(),
    );
}

KELO::Class::declare(
    'KELO::Analysis::Material',
    properties => [
        MaterialName => { Type => 'STRING', Default => '', Label => 'Material name' },
        constants(),
        # What the property sheet shows, as for an analysis.
        DisplayOrder => { Type => 'STRING', Order => 'COLLECTION' },
    ],
    init => \&KELO::Analysis::_display_order,
);

1;
