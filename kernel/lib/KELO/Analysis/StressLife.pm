package KELO::Analysis::StressLife;

# Stress-life fatigue: elastic stresses of each rainflow cycle on an S-N curve
# with mean-stress correction, summed by Miner's rule (libTazmeroFatigue).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::StrainLife;

my $constant = \&KELO::Analysis::StrainLife::constant;

# What a stress-life material file holds (class "Analysis::SLFMaterial").
sub stress_life_material {
    return ( 'MaterialName', 'StressUnits', 'E', 'SU', 'SY', 'SLI', 'SLS', 'SLS2', 'FatLimitMode' );
}

KELO::Class::declare(
    'KELO::Analysis::StressLife',
    isa        => 'KELO::Analysis',
    engine     => [ 'TazmeroFatigue', 'DoStressLife' ],
    properties => [
        KELO::Analysis::StrainLife::fatigue_properties( KELO::Analysis::StrainLife::amplitude_modes(),
            [ 'StressLifePlot', 'S-N Curve' ] ),
        MeanMode => { Type => 'STRING', Default => 'Goodman', DisplayType => 'LIST',
            Limits => [ 'Goodman', 'Gerber', 'None' ], Label => 'Mean stress correction' },
        FatLimitMode => { Type => 'STRING', Default => 'Zero Slope', DisplayType => 'LIST',
            Limits => [ KELO::Analysis::StrainLife::fatigue_limit_modes() ],
            Label => 'Beyond the fatigue limit' },
        KELO::Analysis::StrainLife::stress_units_property(),
        MaterialName => { Type => 'STRING', Default => '', Label => 'Material name' },
        E    => $constant->('Elastic modulus'),
        SU   => $constant->('Ultimate strength'),
        SY   => $constant->('Yield strength'),
        SLI  => $constant->('S-N intercept (stress amplitude at 1 cycle)'),
        SLS  => $constant->('S-N slope'),
        SLS2 => { Type => 'DOUBLE', Default => 0, Label => 'S-N slope beyond the fatigue limit' },
        MatPropList => KELO::Analysis::StrainLife::property_list(
            'What a stress-life material file (*.SLF) gives', stress_life_material() ),
    ],
);

1;
