package KELO::Analysis::Material;

# Material curves for display: strain-life, cyclic stress-strain or crack
# growth rate of the material in "Material" (libTazmeroFatigue).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::StrainLife;

my $constant = \&KELO::Analysis::StrainLife::constant;

# The material whose curves are drawn.
KELO::Class::declare(
    'Analysis::FatigueMaterial',
    type       => 'FatigueMaterial',
    properties => [
        MaterialName => { Type => 'STRING', Default => '', Label => 'Material name' },
        E   => $constant->('Elastic modulus'),
        FLC => $constant->('Fatigue limit cycles'),
        SFP => $constant->('Fatigue strength coefficient'),
        B   => $constant->('Fatigue strength exponent'),
        EFP => $constant->('Fatigue ductility coefficient'),
        C   => $constant->('Fatigue ductility exponent'),
        KP  => $constant->('Cyclic strength coefficient'),
        NP  => $constant->('Cyclic strain-hardening exponent'),
        CGI => $constant->('Paris law intercept C'),
        CGE => $constant->('Paris law exponent m'),
        TSI => $constant->('Threshold stress intensity range'),
    ],
);

KELO::Class::declare(
    'KELO::Analysis::Material',
    isa        => 'KELO::Analysis',
    engine     => [ 'TazmeroFatigue', 'DoMaterial' ],
    properties => [
        KELO::Analysis::StrainLife::fatigue_properties( 'Strain-Life Curve', 'Stress-Strain Curve',
            'Crack Growth Rate Curve' ),
        Material => { Type => 'OBJECT', Label => 'Material',
            Description => 'An "Analysis::FatigueMaterial"' },
    ],
    init => sub {
        my ($self) = @_;
        $self->Set( 'Material', $self->ObjectNew( 'PackageName', 'Analysis::FatigueMaterial' ) );
    },
);

1;
