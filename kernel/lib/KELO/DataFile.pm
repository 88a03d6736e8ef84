package KELO::DataFile;

# One data file open through a translator: for reading (every channel read
# from it shares it as its "_InDataObj") or for writing (output channels add
# themselves to it). The translator handle lives in the object, not in its
# properties, so a copy or a restored object opens the file again when it
# is first read.

use strict;
use warnings;

use KELO::Native;
use Scalar::Util qw(refaddr weaken);

use KELO::Class;
use KELO::Native;
use KELO::Message;
use KELO::Object;
use KELO::ReplacedFile;
use KELO::Translators;

KELO::Class::declare(
    'KELO::DataFile',
    type       => 'DataFile',
    properties => [
        FilePath        => { Type => 'STRING', Default => '', Label => 'File' },
        Translator      => { Type => 'STRING', Default => '', Label => 'Translator' },
        NumChans        => { Type => 'LONG',   Default => 0,  Label => 'Channels' },
        TestTitle       => { Type => 'STRING', Default => 'N/A' },
        Operator        => { Type => 'STRING', Default => 'N/A' },
        AllFileKeywords => { Type => 'OBJECT', Label => 'File keywords' },
    ],
);

use constant TEXT_SIZE => 4096;

# A text from an export that copies into a caller's buffer: the bytes up to the
# first NUL, or undef when the export answers 0.
sub text_from {
    my ( $translator, $export, @arguments ) = @_;
    return sized_text_from( TEXT_SIZE, $translator, $export, @arguments );
}

# The same into a buffer of $size bytes.
sub sized_text_from {
    my ( $size, $translator, $export, @arguments ) = @_;
    my $buffer = "\0" x ( $size + 1 );
    my $pointer = KELO::Native::buffer_address($buffer);
    my $ok = KELO::Translators::call( $translator, $export, @arguments, $pointer, $size );
    return undef unless $ok;
    $buffer =~ s/\0.*\z//s;
    return $buffer;
}

# The open data file of $path, read through the translator that says it reads it.
sub open_for_reading {
    my ( $class, $owner, $path ) = @_;
    # A file this kernel is still writing is finished before it is read.
    KELO::Channel::close_output_file( $owner->root, $path ) if $owner->root;
    my $file = KELO::Object::create( $class, $owner->root, FilePath => $path );
    $file->_open($owner);
    $file->_read_file_texts;
    return $file;
}

# A new data file at $path, written by $translator.
sub create_for_writing {
    my ( $class, $owner, $path, $translator ) = @_;
    my $file = KELO::Object::create( $class, $owner->root, FilePath => $path, Translator => $translator );
    my $handle = KELO::Translators::call( $translator, 'CreateDataFile', $file->_caller_handle($owner), $path,
        length $path );
    $owner->_fail( 'keloChannelWriteHeader', undef, "$translator cannot create '$path'" ) if $handle < 0;
    $file->{_handle}  = $handle;
    $file->{_writing} = 1;
    $file->_track;
    return $file;
}

# A new data file that will take the place of $path when it is closed whole
# (KELO::ReplacedFile): until then the old file stays as it was, and can
# even be read while its replacement is written. A refusal is told to the
# user and fails $owner's call.
sub create_beside {
    my ( $class, $owner, $path, $translator ) = @_;
    my ( $replacing, $refusal ) = KELO::ReplacedFile->new($path);
    if ( !$replacing ) {
        KELO::Message::report( $owner->root // $owner, 'ERROR', $refusal );
        $owner->_fail( 'keloChannelWriteHeader', undef, $refusal );
    }
    my $file = eval { $class->create_for_writing( $owner, $replacing->written, $translator ) };
    if ( !$file ) {
        my $error = $@;
        my $told  = $replacing->failure // "Cannot write $path: $translator could not create it";
        $replacing->discard;
        KELO::Message::report( $owner->root // $owner, 'ERROR', $told );
        die $error;
    }
    $file->{_replacing} = $replacing;
    return $file;
}

# The handle of the object a translator reports on and reads "AppDataDir" and
# "KELOInstallDir" from: the root. A translator keeps its caller while the file
# is open (progress of later scans goes to it), so the handle is borrowed from a
# slot of this file: it lives exactly as long as the file and keeps nothing alive.
sub _caller_handle {
    my ( $self, $owner ) = @_;
    die "KELO::DataFile: native code needs keloapi's handles, and keloapi is not loaded\n"
      unless defined &KeloApi::BorrowHandle;
    $self->{_caller} = $self->root // $owner->_live_root('OpenDataFile');
    weaken( $self->{_caller} );
    return KeloApi::BorrowHandle( \$self->{_caller} );
}

sub _open {
    my ( $self, $owner ) = @_;
    my $path = $self->{_values}{FilePath};
    $owner->_fail( 'OpenDataFile', undef, "the file '$path' does not exist" ) unless -f $path;
    my $caller     = $self->_caller_handle($owner);
    my $translator = $self->{_values}{Translator};
    if ( !length $translator ) {
        $translator = KELO::Translators::probe( $caller, $path )
          // $owner->_fail( 'OpenDataFile', undef, "no translator reads the file '$path'" );
        $self->{_values}{Translator} = $translator;
    }
    my $handle = KELO::Translators::call( $translator, 'OpenDataFile', $caller, $path, length $path, 0 );
    $owner->_fail( 'OpenDataFile', undef, "$translator could not open '$path'" ) if $handle < 0;
    $self->{_handle} = $handle;
    $self->_track;
    $self->{_current} = 0;
    return $self;
}

sub _read_file_texts {
    my ($self) = @_;
    my $translator = $self->{_values}{Translator};
    my $h          = $self->{_handle};
    $self->{_values}{NumChans} = KELO::Translators::call( $translator, 'GetNumberOfChannels', $h );
    for my $text (qw(TestTitle Operator)) {
        next unless KELO::Translators::exports( $translator, "Get$text" );
        my $value = text_from( $translator, "Get$text", $h );
        $self->{_values}{$text} = $value if defined $value && length $value;
    }
    my $keywords = KELO::Object::create( 'KELO::Keywords', $self->root );
    $keywords->load_from( $translator, 'GetKeyWordGeneral', $h, 'DM_ALLFILEKEYWORDS' );
    $self->{_values}{AllFileKeywords} = $keywords;
}

# The translator handle, opening the file again when this object does not
# hold it (a copy, a restored object); $owner reports what goes wrong.
sub handle {
    my ( $self, $owner ) = @_;
    return $self->{_handle} if defined $self->{_handle};
    $self->_open($owner);
    # The channels were described by an earlier open; this one has told the
    # translator nothing yet.
    $self->{_unprepared} = {};
    return $self->{_handle};
}

sub translator { return $_[0]{_values}{Translator} }

sub is_writing { return $_[0]{_writing} }

# Makes $channel (1-based) the translator's current channel.
sub select_channel {
    my ( $self, $owner, $channel ) = @_;
    # Called for every block read: the handle at hand is taken without a call.
    my $h = $self->{_handle} // $self->handle($owner);
    return $h if $self->{_current} && $self->{_current} == $channel;
    my $t = $self->translator;
    KELO::Translators::call( $t, 'SetCurrentLogicalChannel', $h, $channel )
      or $owner->_fail( 'SetCurrentLogicalChannel', undef,
        "channel $channel is not in '$self->{_values}{FilePath}'" );
    $self->{_current} = $channel;
    # Formats whose header gives no point count (text files) count the points
    # when asked, and read none until then: a file opened again asks once per
    # channel, as the first open did.
    if ( my $unprepared = $self->{_unprepared} ) {
        KELO::Translators::call( $t, 'GetNumberOfPoints', $h ) unless $unprepared->{$channel}++;
    }
    return $h;
}

# A new channel of a file being written; its number, made current.
sub add_channel {
    my ( $self, $owner ) = @_;
    my $number = KELO::Translators::call( $self->translator, 'AddLogicalChannel', $self->{_handle} );
    my $path = $self->{_replacing} ? $self->{_replacing}->path : $self->{_values}{FilePath};
    $owner->_fail( 'keloChannelWriteHeader', undef, "no channel can be added to '$path'" ) if $number < 0;
    $self->{_current} = $number;
    return $number;
}

# Every open file, weakly, so the kernel can close them all before the
# interpreter goes (translators then drop their references while keloapi is
# still there to take them).
my %open_files;

sub _track {
    my ($self) = @_;
    $open_files{ refaddr $self } = $self;
    weaken( $open_files{ refaddr $self } );
}

sub close_all {
    for my $file ( grep { defined } values %open_files ) {
        $file->close;
    }
    %open_files = ();
}

# A written channel's point count, kept so the file's header can be finished.
sub note_points_written {
    my ( $self, $channel, $points ) = @_;
    # The furthest point written: a seek back and a rewrite do not shorten it.
    $self->{_points}{$channel} = $points if $points > ( $self->{_points}{$channel} // 0 );
}

# Finishes the file. A file written to replace another is put in its place
# now; when that fails (a full disk, a translator that could not write) the
# user is told once, the old file stays, and the answer is 0.
sub close {
    my ($self) = @_;
    my $handle = delete $self->{_handle};
    delete $open_files{ refaddr $self };
    return 1 unless defined $handle;
    my $t = $self->translator;
    # Formats that keep the number of points in a channel's header learn the
    # final count here, once every value is in.
    if ( $self->{_writing} && KELO::Translators::exports( $t, 'PutNumberOfPoints' ) ) {
        for my $channel ( sort { $a <=> $b } keys %{ $self->{_points} // {} } ) {
            next unless KELO::Translators::call( $t, 'SetCurrentLogicalChannel', $handle, $channel );
            KELO::Translators::call( $t, 'PutNumberOfPoints', $handle, $self->{_points}{$channel} );
        }
    }
    KELO::Translators::call( $t, 'CloseDataFile', $handle, 0 );
    my $replacing = delete $self->{_replacing} or return 1;
    my ( $whole, $failure ) = $replacing->commit;
    if ($whole) {
        $self->{_values}{FilePath} = $replacing->path;
        return 1;
    }
    KELO::Message::report( $self->root // $self, 'ERROR', $failure );
    return 0;
}

# Closes a file written to replace another and drops it: the other file
# stays as it was. Answers the write's failure when one was met (not yet
# told), else undef.
sub discard {
    my ($self) = @_;
    my $replacing = delete $self->{_replacing};
    $self->close;
    return undef unless $replacing;
    $replacing->discard;
    return $replacing->failure;
}

sub DESTROY {
    my ($self) = @_;
    local $@;
    eval { $self->close };
    $self->SUPER::DESTROY();
}

1;
