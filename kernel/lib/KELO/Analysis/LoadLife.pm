package KELO::Analysis::LoadLife;

# Load-life fatigue: loads of each rainflow cycle on a component's load-life
# curve, summed by Miner's rule (libTazmeroFatigue).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::StrainLife;

KELO::Class::declare(
    'KELO::Analysis::LoadLife',
    isa        => 'KELO::Analysis',
    engine     => [ 'TazmeroFatigue', 'DoLoadLife' ],
    properties => [
        KELO::Analysis::StrainLife::fatigue_properties( 'Variable Amplitude', 'Constant Amplitude',
            'Load-Life Curve' ),
        ComponentName => { Type => 'STRING', Default => '', Label => 'Component name' },
        LLI => KELO::Analysis::StrainLife::constant('Load-life intercept (load amplitude at 1 cycle)'),
        LLS => KELO::Analysis::StrainLife::constant('Load-life slope'),
    ],
);

1;
