package KELO::Ruxa;

# Grid rows of the test-control editors. "KELO::Ruxa::FCChan" is one input
# channel's name with its alarm limits, or with a live monitor's display
# limits (FSMin, FSMax) when the grid's SheetOrder names those. "KELO::Ruxa::<hardware type>" is one
# channel element of a Ruxa setup: its properties are named like the setup
# attributes they show, and "SheetOrder" lists the grid's columns. Types this
# file does not name get the generic channel when first used.

use strict;
use warnings;

use KELO::Class;
use KELO::Object;

KELO::Class::declare(
    'KELO::Ruxa::FCChan',
    type       => 'FCChan',
    properties => [
        ChanName   => { Type => 'STRING', Default => '', Label => 'Channel' },
        LowerLimit => { Type => 'DOUBLE', Default => 0,  Label => 'Lower alarm limit' },
        UpperLimit => { Type => 'DOUBLE', Default => 0,  Label => 'Upper alarm limit' },
        FSMin      => { Type => 'DOUBLE', Default => 0,  Label => 'FSMin' },
        FSMax      => { Type => 'DOUBLE', Default => 0,  Label => 'FSMax' },
        SheetOrder => {
            Type    => 'STRING',
            Order   => 'COLLECTION',
            Default => [qw(ChanName LowerLimit UpperLimit)],
            Label   => 'Grid columns'
        },
    ],
);

# Setup values stay text: a grid edit writes back exactly what it shows.
my @CHANNEL = (
    ID_1       => { Type => 'STRING', Default => '', Label => 'Channel name' },
    Connector  => { Type => 'STRING', Default => '', Label => 'Board.connector' },
    Units_1    => { Type => 'STRING', Default => '', Label => 'Units' },
    FS_Min_1   => { Type => 'STRING', Default => '', Label => 'Full scale min' },
    FS_Max_1   => { Type => 'STRING', Default => '', Label => 'Full scale max' },
    SampleRate => { Type => 'STRING', Default => '', Label => 'Sample rate' },
    BreakFreq  => { Type => 'STRING', Default => '', Label => 'Filter break frequency' },
    CalDate    => { Type => 'STRING', Default => '', Label => 'Calibration date' },
);
my @COLUMNS = qw(ID_1 Connector Units_1 FS_Min_1 FS_Max_1 SampleRate BreakFreq CalDate);

KELO::Class::declare(
    'KELO::Ruxa::Channel',
    type       => 'Channel',
    properties => [
        @CHANNEL,
        SheetOrder => { Type => 'STRING', Order => 'COLLECTION', Default => [@COLUMNS], Label => 'Grid columns' },
    ],
);

# Bridge inputs also carry their excitation and gain.
for my $bridge (qw(XDMS_LOLEV XDMS_HLSS)) {
    KELO::Class::declare(
        "KELO::Ruxa::$bridge",
        isa        => 'KELO::Ruxa::Channel',
        properties => [
            Excitation => { Type => 'STRING', Default => '', Label => 'Excitation' },
            Gain       => { Type => 'STRING', Default => '', Label => 'Gain' },
            SheetOrder => {
                Type    => 'STRING',
                Order   => 'COLLECTION',
                Default => [ @COLUMNS, qw(Excitation Gain) ],
                Label   => 'Grid columns'
            },
        ],
    );
}
KELO::Class::declare( "KELO::Ruxa::$_", isa => 'KELO::Ruxa::Channel' ) for qw(XDMS_HILEV XDMS_VBUS);

KELO::Class::fallback( 'KELO::Ruxa::', sub { KELO::Class::declare( $_[0], isa => 'KELO::Ruxa::Channel' ) } );

1;
