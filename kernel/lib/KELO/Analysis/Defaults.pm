package KELO::Analysis::Defaults;

# The per-type defaults classes "KELO::Analysis::<Type>UI" that the program
# keeps in the workspace: the settings a new dialog of the type starts from,
# with the last dialog's position and whether it was open. Each is its type's
# class with the same type name, so a copy runs and names its results as the
# type does.

use strict;
use warnings;

use KELO::Class;

# Defaults entry => the analysis class it copies.
my %ENTRIES = (
    StatisticsUI       => 'Statistics',   CalculatorUI  => 'Calculator',
    TimeHistoryUI      => 'TimeHistory',  BurstHistoryUI => 'BurstHistory',
    PeakValleyUI       => 'PeakValley',   PeakValleyMatrixUI => 'PeakValleyMatrix',
    RainflowUI         => 'Rainflow',     TimeAtLevelUI => 'TimeAtLevel',
    FilterUI           => 'Filter',       FFTUI         => 'fft',
    ResampleUI         => 'Resample',     FRFUI         => 'FRF',
    AutoPowerUI        => 'AutoPower',    StrainLifeUI  => 'StrainLife',
    StressLifeUI       => 'StressLife',   LoadLifeUI    => 'LoadLife',
    WeldLifeUI         => 'WeldLife',     CrackGrowthUI => 'CrackGrowth',
    RosetteUI          => 'Rosette',      IFFTUI        => 'IFFT',
    UpsampleUI         => 'Upsample',
    RelativeDamageUI   => 'RelativeDamage',
);

# Where an analysis class leaves a setting for its user to choose (a script
# must name its trigger), a dialog opened fresh still has to be able to run:
# the first trigger mode, and burst windows of the lengths the dialog offers.
my %DIALOG_START = (
    TimeHistoryUI  => { TriggerType => 'Gate' },
    BurstHistoryUI => { TriggerType => 'WhenTrue', PreTriggerLength => 0.5, PostTriggerLength => 1.0 },
);

for my $entry ( sort keys %ENTRIES ) {
    my $base = $ENTRIES{$entry};
    require "KELO/Analysis/$base.pm";
    my $class = "KELO::Analysis::$base";
    next if KELO::Class::get("KELO::Analysis::$entry");
    my $declarations = KELO::Class::get($class)->{declarations};
    my $start        = $DIALOG_START{$entry} // {};
    KELO::Class::declare(
        "KELO::Analysis::$entry",
        isa        => $class,
        type       => KELO::Class::get($class)->{type},
        properties => [
            ( map { $_ => { %{ $declarations->{$_} }, Default => $start->{$_} } } sort keys %$start ),
            DialogPosition => { Type => 'DOUBLE', Order => 'COLLECTION', Default => [ 0, 0, 0, 0 ],
                Label => 'Dialog left (0) and top (2), twips' },
            DialogVisible => { Type => 'BOOL', Default => 0, Label => 'Dialog open when saved' },
        ],
    );
}

1;
