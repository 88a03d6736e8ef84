package KELO::Analysis::StrainLife;

# Strain-life fatigue: nominal strain through the cyclic curve and a notch rule
# to notch loops, damage by a strain-life model (libTazmeroFatigue). Also holds
# the properties every fatigue analysis shares.

use strict;
use warnings;

use KELO::Class;

# Shared by the fatigue analyses: the common parameters and result. The modes
# come as [stored text, display text] pairs in the engine's order; the stored
# texts are the ones the dialogs write and the script enums stand for.
sub fatigue_properties {
    my (@analysis_modes) = @_;
    return (
        AnalysisMode => { Type => 'STRING', Default => $analysis_modes[0][0], DisplayType => 'LIST',
            Limits => [ map { $_->[0] } @analysis_modes ],
            DisplayChoices => [ map { $_->[1] } @analysis_modes ], Label => 'Analysis mode' },
        DamageSum => { Type => 'DOUBLE', Default => 1, Label => 'Damage sum at failure' },
        SCALE     => { Type => 'DOUBLE', Default => 1, Label => 'Scale factor' },
        OFFSET    => { Type => 'DOUBLE', Default => 0, Label => 'Offset' },
        KF        => { Type => 'DOUBLE', Default => 1, Label => 'Fatigue notch factor' },
        FLC       => { Type => 'DOUBLE', Default => 1e7, Label => 'Fatigue limit cycles' },
        MinInput  => { Type => 'DOUBLE', Default => 0, Label => 'Minimum of the constant-amplitude cycle' },
        MaxInput  => { Type => 'DOUBLE', Default => 0, Label => 'Maximum of the constant-amplitude cycle' },
        OUTPUTCYCLEHIST  => { Type => 'BOOL', Default => 0, Label => 'Write the cycle histogram' },
        OUTPUTDAMAGEHIST => { Type => 'BOOL', Default => 0, Label => 'Write the damage histogram' },
        OUTPUTMATERIALS  => { Type => 'BOOL', Default => 0, Label => 'Write the material curves' },
        OUTPUTEXCEEDANCE => { Type => 'BOOL', Default => 0, Label => 'Write the exceedance curve' },
        BlocksToFailure  => { Type => 'DOUBLE', Default => 0, Label => 'Blocks to failure (result)' },
        HoursToFailure   => { Type => 'DOUBLE', Default => 0, Label => 'Hours to failure' },
    );
}

# The first two modes of every fatigue analysis.
sub amplitude_modes {
    return ( [ 'VariableAmplitude', 'Variable Amplitude' ], [ 'ConstantAmplitude', 'Constant Amplitude' ] );
}

# The names of a list property that the dialogs and scripts copy between an
# analysis and a material, component or weld-class file ("MatPropList",
# "WeldPropList"). Without a label: the property sheet does not offer it.
sub property_list {
    my ( $description, @names ) = @_;
    return { Type => 'STRING', Order => 'COLLECTION', Default => [@names],
        Description => $description };
}

# The strain-life constants a material carries, with their labels.
sub strain_life_constants {
    return (
        E    => constant('Elastic modulus'),
        G    => constant('Shear modulus'),
        NU   => constant("Poisson's ratio"),
        SU   => constant('Ultimate strength'),
        SY   => constant('Yield strength'),
        SFP  => constant('Fatigue strength coefficient'),
        B    => constant('Fatigue strength exponent'),
        EFP  => constant('Fatigue ductility coefficient'),
        C    => constant('Fatigue ductility exponent'),
        KP   => constant('Cyclic strength coefficient'),
        NP   => constant('Cyclic strain-hardening exponent'),
        TFP  => constant('Shear fatigue strength coefficient'),
        B0   => constant('Shear fatigue strength exponent'),
        GFP  => constant('Shear fatigue ductility coefficient'),
        C0   => constant('Shear fatigue ductility exponent'),
        KP90 => constant('Cyclic strength coefficient, 90 degrees out of phase'),
    );
}

# What a strain-life analysis takes from a material: its name and constants.
sub strain_life_material { return ( 'MaterialName', 'E', 'G', 'NU', 'SU', 'SY', 'SFP', 'B', 'EFP', 'C',
        'KP', 'NP', 'TFP', 'B0', 'GFP', 'C0', 'KP90' ) }

# The slope of the life curve beyond the fatigue-limit cycles, in the order the
# engine numbers them.
sub fatigue_limit_modes {
    return ( 'Zero Slope', 'Half Slope', 'Second Slope', 'Same Slope' );
}

sub stress_units { return ( 'MPa', 'KSI', 'Other' ) }

sub stress_units_property {
    return ( StressUnits => { Type => 'STRING', Default => 'MPa', DisplayType => 'LIST',
        Limits => [ stress_units() ], Label => 'Stress units' } );
}

# What the fatigue engine takes for "not given": it lists every constant its
# analysis needs that still holds this value, and fills the optional ones
# (the shear constants) from the others.
use constant NOT_GIVEN => 1e50;

# A material constant the user supplies. Until then it reads as NOT_GIVEN, so
# the engine reads a value (and nothing is printed) and still knows it is missing.
sub constant {
    my ($label) = @_;
    return { Type => 'DOUBLE', Default => NOT_GIVEN, Label => $label,
        Description => '1E+50: not given' };
}

KELO::Class::declare(
    'KELO::Analysis::StrainLife',
    isa        => 'KELO::Analysis',
    engine     => [ 'TazmeroFatigue', 'DoStrainLife' ],
    properties => [
        fatigue_properties( amplitude_modes(), [ 'StrainLifePlot', 'Strain-Life Curve' ],
            [ 'StressStrainPlot', 'Stress-Strain Curve' ] ),
        MeanMode => { Type => 'STRING', Default => 'Morrow', DisplayType => 'LIST',
            Limits => [ 'Morrow', 'SWT', 'Epsilon', 'Gamma', 'Fatemi-Socie' ], Label => 'Damage model' },
        FatLimitMode => { Type => 'STRING', Default => 'Zero Slope', DisplayType => 'LIST',
            Limits => [ fatigue_limit_modes() ], Label => 'Beyond the fatigue limit' },
        NOTCH => { Type => 'STRING', Default => 'Neuber', DisplayType => 'LIST',
            Limits => [ 'Neuber', 'Neuber Elastic Nominal', 'Glinka', 'Glinka Elastic Nominal',
                'Experimental', 'Elastic', 'Strain Only' ], Label => 'Notch rule' },
        stress_units_property(),
        OUTPUTLOOPS  => { Type => 'BOOL',   Default => 0,  Label => 'Write the largest hysteresis loops' },
        MaterialName => { Type => 'STRING', Default => '', Label => 'Material name' },
        NotchFile    => { Type => 'STRING', Default => '', Label => 'Experimental notch curve (name)' },
        strain_life_constants(),
        MatPropList => property_list( 'What a material file (*.MAT) gives', strain_life_material() ),
        MaterialString => { Type => 'STRING', Default => '', Label => 'Material table (result)' },
    ],
);

1;
