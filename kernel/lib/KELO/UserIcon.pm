package KELO::UserIcon;

# One user shortcut: the document it plays, its tile's texts, colours and
# place, its hot key and the channel mode its analysis or plot is played
# with. The program keeps these objects in the workspace's "UserIcons" list
# while it saves the workspace.

use strict;
use warnings;

use KELO::Class;
use KELO::Object;

KELO::Class::declare(
    'KELO::UserIcon',
    type       => 'UserIcon',
    properties => [
        Fullpath    => { Type => 'STRING', Default => '', Label => 'Document to play' },
        Description => { Type => 'STRING', Default => '', Label => 'Description' },
        Arguments   => { Type => 'STRING', Default => '', Label => 'Script arguments' },
        HotKey      => {
            Type        => 'LONG',
            Default     => 0,
            Label       => 'Hot key',
            Description => '0 none, 1 to 9 Shift+F1 to Shift+F9, 11 to 19 Ctrl+F1 to Ctrl+F9.'
        },
        # Windows RGB values (red in the low byte): a pale blue tile, black text.
        BackColor => { Type => 'LONG', Default => 0xFFE0C0, Label => 'Tile colour' },
        ForeColor => { Type => 'LONG', Default => 0,        Label => 'Text colour' },
        Position  => {
            Type        => 'DOUBLE',
            Order       => 'COLLECTION',
            Default     => [ 0, 0, 0, 0 ],
            Label       => 'Tile position',
            Description => 'Left, Width, Top, Height of the tile in twips.'
        },
        # The order of the choices is the channel mode the document is played with.
        ChannelMode => {
            Type           => 'STRING',
            Default        => 'AsStored',
            Label          => 'Channels',
            DisplayType    => 'LIST',
            Limits         => [ 'AsStored', 'ByName', 'Selected' ],
            DisplayChoices => [
                'Channels as Stored',
                'Channels of the Same Names in the Selected Run',
                'Selected Channels'
            ],
        },
    ],
);

1;
