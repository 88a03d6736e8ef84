package KELO::Analysis::Playback;

# The settings of the Script Player: the document last chosen (its name, its
# folder and its type) and the channel mode it is played with. The workspace
# keeps one as its "Playback" defaults. It has no engine: the program plays
# the documents.

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::Playback',
    isa        => 'KELO::Analysis',
    type       => 'Playback',
    properties => [
        CurrentScript     => { Type => 'STRING', Default => '', Label => 'Active Script' },
        # The position of the choice is the channel mode the document is played with.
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
        CurrentDirectory  => { Type => 'STRING', Default => 'NONE', Label => 'Folder' },
        CurrentScriptType => { Type => 'STRING', Default => '',     Label => 'Document type' },
        DialogPosition => { Type => 'DOUBLE', Order => 'COLLECTION', Default => [ 0, 0, 0, 0 ],
            Label => 'Dialog left (0) and top (2), twips' },
        DialogVisible => { Type => 'BOOL', Default => 0, Label => 'Dialog open when saved' },
    ],
);

# Scripts and older object files name the class without "KELO::".
KELO::Class::declare( 'Analysis::Playback', isa => 'KELO::Analysis::Playback', type => 'Playback' );

1;
