package KELO::Analysis::MaterialFiles;

# The objects of the stress-life material (*.SLF), load-life component (*.LLF)
# and weld-class (*.WLD) files: each declares the properties that its analysis
# lists in "MatPropList" or "WeldPropList", with the analysis' own
# declarations, so a file and an analysis agree on every type and limit.

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::LoadLife;
use KELO::Analysis::StressLife;
use KELO::Analysis::WeldLife;

my %FILES = (
    SLFMaterial  => [ 'StressLife', KELO::Analysis::StressLife::stress_life_material() ],
    LLFComponent => [ 'LoadLife',   KELO::Analysis::LoadLife::component_properties() ],
    WeldClass    => [ 'WeldLife',   KELO::Analysis::WeldLife::weld_class_properties() ],
);

for my $type ( sort keys %FILES ) {
    my ( $analysis, @names ) = @{ $FILES{$type} };
    KELO::Class::declare(
        "KELO::Analysis::$type",
        properties => [
            map { $_ => { %{ KELO::Class::declaration( "KELO::Analysis::$analysis", $_ ) } } } @names
        ],
    );
}

1;
