package KELO::Analysis::Rosette;

# Strain and stress components of rosette strain gauges: the input channels
# in threes (gauges a, b and c of one rosette each), every chosen output of
# each rosette a channel of the output file (libKeloAnalysis).

use strict;
use warnings;

use KELO::Class;

my %OUTPUT = (
    OutputAxialStrain     => [ 1, 'Axial strains Exx, Eyy, Gxy' ],
    OutputPrincipalStrain => [ 1, 'Principal strains E1, E2 and the angle of E1' ],
    OutputTensileStrain   => [ 0, 'Normal strain at each angle' ],
    OutputShearStrain     => [ 0, 'Engineering shear strain at each angle' ],
    OutputAxialStress     => [ 0, 'Axial stresses Sxx, Syy, Txy and the strain Ezz' ],
    OutputPrincipalStress => [ 0, 'Principal stresses S1, S2 and the angle of S1' ],
    OutputTensileStress   => [ 0, 'Normal stress at each angle' ],
    OutputShearStress     => [ 0, 'Shear stress at each angle' ],
    OutputVonMisesStress  => [ 1, 'Von Mises equivalent stress' ],
);

KELO::Class::declare(
    'KELO::Analysis::Rosette',
    isa        => 'KELO::Analysis',
    engine     => [ 'KeloAnalysis', 'RosetteEngine' ],
    properties => [
        RosetteType => { Type => 'STRING', Default => 'Rectangular', DisplayType => 'LIST',
            Limits => [ 'Rectangular', 'Delta', 'None' ], Label => 'Rosette type',
            Description => 'Rectangular: gauges at 0, 45 and 90 degrees; Delta: at 0, 60 and 120; '
              . 'None: the channels are Exx, Eyy and Gxy' },
        ModulusUnits => { Type => 'STRING', Default => 'MPa', DisplayType => 'LIST',
            Limits => [ 'MPa', 'ksi' ], Label => 'Modulus units' },
        Modulus      => { Type => 'DOUBLE', Default => 200000, Label => 'Elastic modulus, E' },
        PoissonRatio => { Type => 'DOUBLE', Default => 0.3, Label => "Poisson's ratio" },
        BeginAngle   => { Type => 'DOUBLE', Default => 0,  Label => 'Start angle (degrees)' },
        EndAngle     => { Type => 'DOUBLE', Default => 90, Label => 'End angle (degrees)' },
        AngleIncrement => { Type => 'DOUBLE', Default => 45, Label => 'Angle increment (degrees)' },
        map {
            $_ => { Type => 'BOOL', Default => $OUTPUT{$_}[0] ? -1 : 0, Label => $OUTPUT{$_}[1] }
          } qw(OutputAxialStrain OutputPrincipalStrain OutputTensileStrain OutputShearStrain
          OutputAxialStress OutputPrincipalStress OutputTensileStress OutputShearStress
          OutputVonMisesStress),
    ],
);

1;
