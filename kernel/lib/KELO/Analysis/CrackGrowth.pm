package KELO::Analysis::CrackGrowth;

# Crack growth by the Paris law with crack closure, integrated over the crack
# length for one of the crack geometries (libTazmeroFatigue).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::StrainLife;

my $constant = \&KELO::Analysis::StrainLife::constant;

# The crack-growth constants of a material.
sub crack_growth_constants {
    return (
        CGI    => $constant->('Paris law intercept C'),
        CGE    => $constant->('Paris law exponent m'),
        TSI    => $constant->('Threshold stress intensity range'),
        CSI    => $constant->('Critical stress intensity'),
        RRATIO => { Type => 'DOUBLE', Default => 0, Label => 'Stress ratio of the crack-growth constants' },
    );
}

# The properties of a material (*.MAT) a crack-growth analysis takes.
sub crack_growth_material {
    return ( 'MaterialName', 'E', 'SU', 'SY', 'CGI', 'CGE', 'TSI', 'CSI', 'RRATIO' );
}

# The geometries in the engine's order, each with its flags: 1 plate width,
# 2 rod (diameter), 4 notch depth, 8 notch radius, 128 factor tabulated in a
# file of the installation. The user's table file is the last entry.
my @geometries = (
    [ 'Edge Crack, Plate, Tension',                          1 ],
    [ 'Edge Crack, Plate, Bending',                          1 ],
    [ 'Double Edge Crack, Plate, Tension',                   1 ],
    [ 'Double Edge Crack, Plate, Bending',                   1 ],
    [ 'Center Crack, Plate, Tension',                        1 ],
    [ 'Center Crack, Plate, Bending',                        1 ],
    [ 'Center Crack, Rod, Tension',                          2 ],
    [ 'Center Crack, Rod, Bending',                          130 ],
    [ 'Center Crack, Rod, Torsion',                          130 ],
    [ 'Edge Crack, Rod, Tension',                            2 ],
    [ 'Edge Crack, Rod, Bending',                            2 ],
    [ 'Edge Crack, Rod, Torsion',                            2 ],
    [ 'Crack at a Hole, Tension',                            137 ],
    [ 'Double Crack at a Center Hole, R = 0.5 W, Tension',   129 ],
    [ 'Double Crack at a Center Hole, R = 0.25 W, Tension',  129 ],
    [ 'Corner Crack',                                        1 ],
    [ 'SAE Keyhole Specimen',                                1 ],
    [ 'Shallow Notch, Edge Crack, Tension 1',                13 ],
    [ 'Shallow Notch, Edge Crack, Tension 2',                13 ],
    [ 'Rectangular Tube, Bending',                           1 ],
    [ 'Double Butt Weld, Toe Crack, Tension',                1 ],
    [ 'Double Butt Weld, Toe Crack, Bending',                129 ],
    [ 'Surface Crack, Unwelded, Tension 1',                  129 ],
    [ 'Surface Crack, Unwelded, Tension 2',                  1 ],
    [ 'Surface Crack, Double Fillet Weld, Tension 1',        129 ],
    [ 'Surface Crack, Double Fillet Weld, Tension 2',        129 ],
    [ 'Double Fillet Weld, Toe Crack, Bending',              129 ],
    [ 'Double Fillet Weld, Root Crack, Tension',             1 ],
    [ 'Double Fillet Weld, Root Crack, Bending',             1 ],
    [ 'One-Sided Lap Weld, Root Crack, Tension',             129 ],
    [ 'One-Sided Lap Weld, Root Crack, Bending',             129 ],
    [ 'Surface Crack, Tension',                              1 ],
    [ 'Edge Crack, Tension, No Bending',                     1 ],
    [ 'Stress Intensity File',                               1 ],
);

KELO::Class::declare(
    'KELO::Analysis::CrackGrowth',
    isa        => 'KELO::Analysis',
    engine     => [ 'TazmeroFatigue', 'DoCrackGrowth' ],
    properties => [
        KELO::Analysis::StrainLife::fatigue_properties( KELO::Analysis::StrainLife::amplitude_modes(),
            [ 'dAdNPlot', 'Growth-Rate Curve' ] ),
        KELO::Analysis::StrainLife::stress_units_property(),
        MaterialName => { Type => 'STRING', Default => '', Label => 'Material name' },
        GEOM => { Type => 'STRING', Default => $geometries[0][0], DisplayType => 'LIST',
            Limits => [ map { $_->[0] } @geometries ], Label => 'Crack geometry' },
        GEOM_CODE => { Type => 'LONG', Default => $geometries[0][1], DisplayType => 'LIST',
            Limits => [ map { $_->[1] } @geometries ],
            Description => 'Flags of each geometry, in the order of GEOM' },
        Closure => { Type => 'STRING', Default => 'Constant Amplitude', DisplayType => 'LIST',
            Limits => [ 'From Max Stress', 'Constant Amplitude', 'Min Stress' ],
            Label => 'Crack closure model' },
        StressIntensityFile => { Type => 'STRING', Default => '',
            Label => 'Geometry factor table (name, for the last geometry)' },
        E      => $constant->('Elastic modulus'),
        SU     => $constant->('Ultimate strength'),
        SY     => $constant->('Yield strength'),
        crack_growth_constants(),
        # 1 mm in the metre units of the shipped materials: a size the user
        # sees and changes, where "not given" would show 1E+50.
        AI     => { Type => 'DOUBLE', Default => 0.001, Label => 'Initial crack size' },
        AF     => { Type => 'DOUBLE', Default => 0, Label => 'Final crack size (0: critical size)' },
        Percent     => { Type => 'DOUBLE', Default => 50, Label => 'Opening stress, % of the maximum' },
        Width       => { Type => 'DOUBLE', Default => 1, Label => 'Plate width' },
        Depth       => { Type => 'DOUBLE', Default => 0, Label => 'Notch depth' },
        Radius      => { Type => 'DOUBLE', Default => 0, Label => 'Notch or hole radius' },
        RodDiameter => { Type => 'DOUBLE', Default => 1, Label => 'Rod diameter' },
        MatPropList => KELO::Analysis::StrainLife::property_list(
            'What a material file (*.MAT) gives', crack_growth_material() ),
    ],
);

1;
