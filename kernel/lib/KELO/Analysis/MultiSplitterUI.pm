package KELO::Analysis::MultiSplitterUI;

# The settings of the Export Tool: the output format, the split and alias
# switches, and the recent naming schemes and output folders (five each, most
# recent first). The workspace keeps one as its "MultiSplitterUI" defaults;
# the tool works on a copy. It has no engine: the program writes the files.

use strict;
use warnings;

use KELO::Class;

# Format key => caption, in the order the File Format list shows them.
my @FORMATS = (
    Quf              => 'Kavro Quf (*.quf)',
    Quv              => 'Kavro Quv (*.quv)',
    RPCIII           => 'RPC III (*.rsp)',
    RPCIIITruncated  => 'RPC III, all channels cut to the shortest (*.rsp)',
    DatBrivo         => 'Brivo DAC (*.dac)',
    DatASCII         => 'ASCII columns (*.txt)',
    VerboseASCII     => 'Verbose ASCII (*.txt)',
    VerboseASCIITime => 'Verbose ASCII with time stamps (*.txt)',
    Matlab           => 'MATLAB 4 (*.mat)',
    Matlab5          => 'MATLAB 5 (*.mat)',
    WAV              => 'Wave sound (*.wav)',
);
my @KEYS     = @FORMATS[ grep { $_ % 2 == 0 } 0 .. $#FORMATS ];
my @CAPTIONS = @FORMATS[ grep { $_ % 2 == 1 } 0 .. $#FORMATS ];

sub _recent {
    my ( $label, $first ) = @_;
    return { Type => 'STRING', Order => 'COLLECTION', Default => [ $first, ('') x 4 ], Label => $label };
}

KELO::Class::declare(
    'KELO::Analysis::MultiSplitterUI',
    isa        => 'KELO::Analysis',
    type       => 'MultiSplitter',
    properties => [
        OutputFormat => { Type => 'STRING', Default => 'Quf', DisplayType => 'LIST',
            Limits => [@KEYS], DisplayChoices => [@CAPTIONS], Label => 'File Format' },
        UseAllFilteredChannels => { Type => 'BOOL', Default => 0,
            Label => 'Use All Visible Channels instead of SelectedChannels' },
        SplitToChannels => { Type => 'BOOL', Default => 0, Label => 'Split --> 1  Channel Per File' },
        SplitToRuns     => { Type => 'BOOL', Default => 0, Label => 'Split --> 1 Run Per File' },
        AddToChanList   => { Type => 'BOOL', Default => 0, Label => 'Add Output Files to Output Channels List' },
        UseRunAliasList  => { Type => 'BOOL', Default => 0, Label => 'Rename Runs Based on Alias Table' },
        UseChanAliasList => { Type => 'BOOL', Default => 0, Label => 'Rename Channels Based on Alias Table' },
        # A new user starts with a name per run and the channel IDs (or aliases).
        FileScheme => _recent( 'File Naming Scheme',    '"RunAlias"' ),
        ChanScheme => _recent( 'Channel Naming Scheme', '"ChanAlias"' ),
        OutputDir  => _recent( 'Output Directory',      '' ),
        DialogPosition => { Type => 'DOUBLE', Order => 'COLLECTION', Default => [ 0, 0, 0, 0 ],
            Label => 'Dialog left (0) and top (2), twips' },
        DialogVisible => { Type => 'BOOL', Default => 0, Label => 'Dialog open when saved' },
    ],
);

# Scripts and older object files name the class without "KELO::".
KELO::Class::declare( 'Analysis::MultiSplitterUI', isa => 'KELO::Analysis::MultiSplitterUI',
    type => 'MultiSplitter' );

1;
