package KELO::Analysis::ChannelEdit;

# Region edits of time histories (libPevrin): segment i runs from XLower[i] to
# XUpper[i] in the channels' x units (both 0: the whole channel) and applies
# Operation[i].

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::ChannelEdit',
    isa        => 'KELO::Analysis',
    engine     => [ 'Pevrin', 'Pevrin' ],
    properties => [
        Operation => { Type => 'STRING', Order => 'COLLECTION', Label => 'Operations',
            DisplayChoices => [qw(DELETE POKE SCALEOFFSET INTERPOLATE INSERT)] },
        XLower => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Segment starts' },
        XUpper => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Segment ends' },
        Scale  => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Scales (SCALEOFFSET)' },
        Offset => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Offsets (POKE, SCALEOFFSET)' },
        ClipboardData => { Type => 'OBJECT', Label => 'Channel that INSERT writes' },
    ],
);

# A plot's edit runs under no analysis name the user chose.
sub not_done { return 'The edit gave no result' }

1;
