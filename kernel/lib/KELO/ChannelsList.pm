package KELO::ChannelsList;

# A named list of channels; "AddFile" reads every channel of "FileToAdd" and
# appends them to "Channels", all sharing one open data file. Its engine sub
# writes the list as table text for the channel list window: one line per
# channel (CR LF), one tab-separated cell per entry of "ColumnKeys", made by
# the native library KeloTable.

use strict;
use warnings;

use KELO::Channel;
use KELO::Class;
use KELO::DataFile;
use KELO::FileKind;
use KELO::Message;
use KELO::Native;
use KELO::Object;

our $FAMILY_SEPARATOR = '!_!';

# The columns the list offers: key, heading.
my @TEMPLATE;
BEGIN {
    @TEMPLATE = (
        ( map { [ "CHANPROP!_!$_->[0]", $_->[1] ] }
            [ FileName => 'File Name' ], [ Directory => 'Directory' ], [ FilePath => 'File Path' ],
            [ ChanName => 'Channel Name' ], [ ChanNum => 'Channel' ], [ RunNum => 'Run' ],
            [ RunDescription => 'Run Description' ], [ DataModeType => 'Data Mode' ],
            [ ChanType => 'Channel Type' ], [ NumPoints => 'Points' ], [ SampleRate => 'Sample Rate' ],
            [ BaseTime => 'Base Time' ], [ FullUnits => 'Units' ], [ FullDescription => 'Description' ],
            [ TestTitle => 'Test Title' ], [ Operator => 'Operator' ], [ TestDate => 'Test Date' ],
            [ TestTime => 'Test Time' ], [ FileType => 'File Type' ], [ FileSize => 'File Size' ],
            [ NumDims => 'Dimensions' ] ),
        ( map { [ "DIMPROP!_!$_->[0]", $_->[1] ] }
            [ AxisLabel => 'X Label' ], [ AxisUnits => 'X Units' ], [ MinValue => 'X Minimum' ],
            [ MaxValue => 'X Maximum' ] ),
    );
}
my %HEADING_OF_KEY = map { $_->[0] => $_->[1] } @TEMPLATE;
my $DEFAULT_WIDTH = 1500;
my $NO_CHANNEL    = "no channel\n";

KELO::Class::declare(
    'KELO::ChannelsList',
    type       => 'ChannelsList',
    properties => [
        Channels  => { Type => 'OBJECT', Order => 'COLLECTION', Label => 'Channels' },
        FileToAdd => { Type => 'STRING', Default => '', Label => 'File to add' },
        ColumnKeys => { Type => 'STRING', Order => 'COLLECTION', Label => 'Column keys',
            Default => [ map { "CHANPROP!_!$_" } qw(FileName ChanName RunNum NumPoints SampleRate FullUnits) ] },
        ColumnHeadings => { Type => 'STRING', Order => 'COLLECTION', Label => 'Column headings' },
        ColumnWidths   => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Column widths' },
        ColumnTemplateDisplayChoices => { Type => 'STRING', Order => 'COLLECTION', Label => 'Column choices',
            Default => [ map { $_->[1] } @TEMPLATE ] },
        ColumnTemplateLimits => { Type => 'STRING', Order => 'COLLECTION', Label => 'Column choice keys',
            Default => [ map { $_->[0] } @TEMPLATE ] },
        TableString => { Type => 'STRING', Default => '', Label => 'Table' },
    ],
);

sub AddFile {
    my ($self) = @_;
    my $path = $self->{_values}{FileToAdd};
    return _not_added( $self, '' ) unless defined $path && length $path;
    # A translator that refuses the file, or finds no channel in it, says why;
    # that reason and the refusal go to the user as one message.
    my ( @held, $error, @channels, @unread );
    my $file = do {
        local $KELO::Message::HELD = \@held;
        my $opened = eval { KELO::DataFile->open_for_reading( $self, $path ) };
        $error = $@;
        for my $number ( 1 .. ( $opened ? $opened->{_values}{NumChans} : 0 ) ) {
            my $channel = eval {
                KELO::Object::create( 'KELO::Channel', $self->root,
                    FilePath => $path, ChanNum => $number, _InDataObj => $opened );
            };
            if   ($channel) { push @channels, $channel }
            else            { push @unread,   $number }
        }
        $opened;
    };
    if ( @held && ( $file ? !@channels : $error =~ /could not open/ ) ) {
        ( my $why = join( ' ', map { $_->[1] } @held ) ) =~ s/\.\z//;
        return _not_added( $self, $path, $why );
    }
    KELO::Message::send_held(@held);
    return _not_added( $self, $path, $error ) unless $file;
    # A part-written file may hold a header and no channel, or channels cut short.
    return _not_added( $self, $path, $NO_CHANNEL ) unless @channels;
    KELO::Message::report( $self, 'WARN',
        "The data file '$path': channel" . ( @unread > 1 ? 's ' : ' ' ) . join( ' and ', @unread )
          . ' could not be read. The other channels were added.' )
      if @unread;
    push @{ $self->{_values}{Channels} //= [] }, @channels;
    return $self->_done(1);
}

# Builds "TableString" from "ColumnKeys" and brings the headings and widths
# in line with the keys: a key keeps the width it had, a new key gets the
# default width. The text itself is made natively (libKeloTable), straight
# from the channels' values: one line per channel (CR LF), one tab-separated
# cell per key; a tab or line break inside a value becomes a blank.
sub keloObjectRunEngine {
    my ($self) = @_;
    my $v = $self->{_values};
    my @keys = @{ $v->{ColumnKeys} // [] };
    my %width_of;
    my @old_keys = @{ $v->{_TableKeys} // [] };
    my @old_widths = @{ $v->{ColumnWidths} // [] };
    for my $i ( 0 .. $#old_keys ) { $width_of{ $old_keys[$i] } //= $old_widths[$i] if defined $old_widths[$i] }
    # Widths restored with the list but no keys remembered yet belong to the keys by position.
    @width_of{ @keys[ 0 .. $#old_widths ] } = @old_widths if !@old_keys && @old_widths <= @keys;
    $v->{ColumnHeadings} = [ map { heading_of($_) } @keys ];
    $v->{ColumnWidths}   = [ map { ( $width_of{$_} // 0 ) > 0 ? $width_of{$_} : _default_width($_) } @keys ];
    $v->{_TableKeys}     = [@keys];
    my $channels = ref $v->{Channels} eq 'ARRAY' ? $v->{Channels} : [];
    $v->{TableString} = '';
    my $build = KELO::Native::function( 'KeloTable', 'ChannelTableText', [ 'opaque', 'opaque', 'opaque' ], 'sint32' );
    my $rows = $build->( 0 + $channels, 0 + \@keys, 0 + \$v->{TableString} );
    $self->_fail( 'keloObjectRunEngine', 'TableString', 'the table text could not be built' ) if $rows < 0;
    return $self->_done(1);
}

sub _default_width {
    my ($key) = @_;
    return $key =~ /!_!(?:FileName|FilePath|Directory|ChanName|FullDescription|RunDescription|TestTitle)\z/
      ? 2400 : $DEFAULT_WIDTH;
}

sub heading_of {
    my ($key) = @_;
    return $HEADING_OF_KEY{$key} if exists $HEADING_OF_KEY{$key};
    my ( $family, $name ) = split /\Q$FAMILY_SEPARATOR\E/, $key, 2;
    return $name // $key;
}

# A file the user asked for that cannot be read is the user's to know about:
# the message goes to the program's window (or standard error in a quiet run),
# and the caller gets 0 with nothing added. Called as a plain sub: AddFile
# also runs on analyses, which are no channel lists.
sub _not_added {
    my ( $self, $path, $error ) = @_;
    my $text =
      length $path ? "Cannot open the data file '$path': " . reason_not_read( $path, $error ) . '.' : 'No data file was named.';
    KELO::Message::report( $self, 'ERROR', $text );
    return $self->_done(0);
}

# Why the file at $path was not read, in the user's words; $error is the
# kernel's own.
sub reason_not_read {
    my ( $path, $error ) = @_;
    my $not_a_file = KELO::FileKind::why_not_a_file($path);
    return $not_a_file if defined $not_a_file;
    return 'the file cannot be read'   unless -r $path;
    return 'the file is empty'         if -z _;
    return 'it is not a data file that any translator reads' if $error =~ /no translator reads/;
    return 'it holds no channel it can read' if $error eq $NO_CHANNEL;
    $error =~ s/\n\z//;
    $error =~ s/^[\w:]+ \w+: //;    # the kernel's "Class method: " prefix
    # A translator names the file it read; the message names it once already:
    # "data file <path> and ..." keeps its words, any other mention is "the file".
    $error =~ s/\bfile '?\Q$path\E'?(?=$|[\s:;,)]|\.(?:\s|$))/file/g;
    $error =~ s/(^|\. |)'?\Q$path\E'?(?=$|[\s:;,)]|\.(?:\s|$))/$1 eq '. ' ? '. The file' : "$1the file"/ge;
    return $error;
}

1;
