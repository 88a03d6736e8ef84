package KELO::Analysis::WeldLife;

# Weld life: stress ranges of each rainflow cycle on a BS 5400 weld-class curve,
# mean and design (standard deviations below), by Miner's rule
# (libTazmeroFatigue).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::StrainLife;

my $constant = \&KELO::Analysis::StrainLife::constant;

# What a weld-class file holds (class "Analysis::WeldClass"): the class's
# curve and the elastic modulus and strength of the welded steel, which the
# run needs too.
sub weld_class_properties { return ( 'WeldName', 'BS5400Constant', 'BS5400Slope', 'BS5400Delta', 'E', 'SU' ) }

KELO::Class::declare(
    'KELO::Analysis::WeldLife',
    isa        => 'KELO::Analysis',
    engine     => [ 'TazmeroFatigue', 'DoWeldLife' ],
    properties => [
        KELO::Analysis::StrainLife::fatigue_properties( KELO::Analysis::StrainLife::amplitude_modes(),
            [ 'WeldLifePlot', 'Weld S-N Curve' ] ),
        KELO::Analysis::StrainLife::stress_units_property(),
        WeldName       => { Type => 'STRING', Default => '', Label => 'Weld class' },
        E              => $constant->('Elastic modulus'),
        SU             => $constant->('Ultimate strength'),
        BS5400Constant => $constant->('Stress range at 1 cycle (mean curve)'),
        BS5400Slope    => $constant->('Slope m'),
        BS5400Delta    => $constant->('Standard-deviation modifier'),
        STDEV          => { Type => 'DOUBLE', Default => 2, Label => 'Standard deviations below the mean' },
        WeldPropList   => KELO::Analysis::StrainLife::property_list(
            'What a weld-class file (*.WLD) gives', weld_class_properties() ),
    ],
);

1;
