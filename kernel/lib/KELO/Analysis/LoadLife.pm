package KELO::Analysis::LoadLife;

# Load-life fatigue: loads of each rainflow cycle on a component's load-life
# curve, summed by Miner's rule (libTazmeroFatigue).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::StrainLife;

# What a load-life component file holds (class "Analysis::LLFComponent").
sub component_properties { return ( 'ComponentName', 'LLI', 'LLS' ) }

KELO::Class::declare(
    'KELO::Analysis::LoadLife',
    isa        => 'KELO::Analysis',
    engine     => [ 'TazmeroFatigue', 'DoLoadLife' ],
    properties => [
        KELO::Analysis::StrainLife::fatigue_properties( KELO::Analysis::StrainLife::amplitude_modes(),
            [ 'LoadLifePlot', 'Load-Life Curve' ] ),
        ComponentName => { Type => 'STRING', Default => '', Label => 'Component name' },
        LLI => KELO::Analysis::StrainLife::constant('Load-life intercept (load amplitude at 1 cycle)'),
        LLS => KELO::Analysis::StrainLife::constant('Load-life slope'),
        # The list keeps the name of the material list for components too.
        MatPropList => KELO::Analysis::StrainLife::property_list(
            'What a load-life component file (*.LLF) gives', component_properties() ),
    ],
);

1;
