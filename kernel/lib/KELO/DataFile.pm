package KELO::DataFile;

# One data file open through a translator: for reading (every channel read
# from it shares it as its "_InDataObj") or for writing (output channels add
# themselves to it). The translator handle lives in the object, not in its
# properties, so a copy or a restored object opens the file again when it
# is first read.

use strict;
use warnings;

use Cwd ();
use File::Basename qw(basename dirname);
use KELO::Native;
use Scalar::Util qw(refaddr weaken);

use KELO::Class;
use KELO::FileIdentity;
use KELO::FileKind;
use KELO::Native;
use KELO::Message;
use KELO::Object;
use KELO::ReplacedFile;
use KELO::Runs;
use KELO::Told;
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
        # What the file was on disk when its channels were read (see
        # identity_of); copies and saved lists carry it, so none of them
        # reads a file that has changed since under the old description.
        _Identity => { Type => 'STRING', Default => '' },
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

# What names the file at $path however the path is spelt ("./w.quf",
# "sub/../w.quf", a folder reached through a link, another case on a disk
# that ignores it): the device and inode of the file when it exists, else of
# its folder and its name there. A link in its place names the file it leads
# to, which is what a write replaces.
sub file_key {
    my ($path) = @_;
    # A file that exists is the one the file system answers for the name,
    # whatever its spelling (a disk that ignores case: "W.QUF" is "w.quf").
    my @file = stat($path);
    return "=$file[0]:$file[1]" if @file && -f _;
    return name_key($path);
}

# The key of $path by its folder and its name there, whether the file exists
# or not: a file begun before there was one is kept under it, and is still
# that write's file once one has come into being.
sub name_key {
    my ($path) = @_;
    $path = Cwd::abs_path($path) // $path if -l $path;
    my $name = basename($path);
    my @folder = stat( dirname($path) );
    return @folder ? "$folder[0]:$folder[1]/$name" : "?" . ( Cwd::abs_path(dirname($path)) // dirname($path) ) . "/$name";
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

# Files open for reading by a channel read again after a change, so that the
# channels of one file read again share it as they did when first read.
my %current_reader_of;

# An open data file of $path as it is now on disk.
sub current_for_reading {
    my ( $class, $owner, $path ) = @_;
    my $file = $current_reader_of{$path};
    return $file if $file && defined $file->{_handle} && !$file->changed_on_disk;
    $file = $class->open_for_reading( $owner, $path );
    $current_reader_of{$path} = $file;
    weaken( $current_reader_of{$path} );
    return $file;
}

# The number of the channel named $name, $number first when it bears that
# name; undef when no channel does.
sub channel_named {
    my ( $self, $owner, $name, $number ) = @_;
    my $count   = $self->{_values}{NumChans};
    my $name_of = sub {
        my $found = text_from( $self->translator, 'GetChannelName', $self->select_channel( $owner, $_[0] ) );
        return defined $found && length $found ? $found : 'NA';
    };
    my $in_place = $number >= 1 && $number <= $count;
    return $number if $in_place && $name_of->($number) eq $name;
    # A name that does not tell channels apart (a file without names calls
    # every channel "NA"; a name given twice) finds a channel at its own
    # place only: elsewhere it would find another channel's values.
    return undef if $name eq 'NA';
    my @named = grep { $name_of->($_) eq $name } 1 .. $count;
    return @named == 1 ? $named[0] : undef;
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
    # A format that writes companions named from the file's name (MDAS's ID
    # file) refuses a name whose companion is another recording's, or that
    # it could not read back; it tells the user why and what name would serve.
    if ( KELO::Translators::exports( $translator, 'CanWriteFile' ) ) {
        my $told = $owner->root // $owner;
        my $fine = KELO::Translators::call( $translator, 'CanWriteFile', KeloApi::BorrowHandle( \$told ), $path,
            length $path );
        $owner->_fail( 'keloChannelWriteHeader', undef, "$translator refused the name '$path'" ) unless $fine;
    }
    my ( $replacing, $refusal ) = KELO::ReplacedFile->new($path);
    if ( !$replacing ) {
        KELO::Message::report( $owner->root // $owner, 'ERROR', $refusal );
        KELO::Runs::note_unwritten($path);
        $owner->_fail_told( 'keloChannelWriteHeader', $refusal );
    }
    my $file = eval { $class->create_for_writing( $owner, $replacing->written, $translator ) };
    if ( !$file ) {
        my $error = $@;
        my $told  = $replacing->failure // "Cannot write $path: $translator could not create it";
        $replacing->discard;
        KELO::Message::report( $owner->root // $owner, 'ERROR', $told );
        KELO::Runs::note_unwritten($path);
        die ref $error ? $error : KELO::Told->new($error);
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
    my $identity = $self->_unchanged_identity($owner);
    my $not_a_file = KELO::FileKind::why_not_a_file($path);
    $owner->_fail( 'OpenDataFile', undef, "cannot open '$path': $not_a_file" ) if defined $not_a_file;
    my $caller     = $self->_caller_handle($owner);
    my $translator = $self->{_values}{Translator};
    if ( !length $translator ) {
        $translator = KELO::Translators::probe( $caller, $path )
          // $owner->_fail( 'OpenDataFile', undef, "no translator reads the file '$path'" );
        $self->{_values}{Translator} = $translator;
    }
    my $handle = KELO::Translators::call( $translator, 'OpenDataFile', $caller, $path, length $path, 0 );
    $owner->_fail( 'OpenDataFile', undef, "$translator could not open '$path'" ) if $handle < 0;
    $self->{_values}{_Identity} = $identity;
    $self->{_handle} = $handle;
    $self->_track;
    $self->{_current} = 0;
    $self->shared_reader;
    return $self;
}

# Files read, by path and what the file was when their channels were read:
# a copy of a channel (a clone, a restored list) reads through the file of
# the channels it copies, so that copies of every channel of a wide file open
# it once, not once each: each open holds a handle and reads the description
# of every channel, and a save of 2,000 copies ran out of handles.
my %reader_of;

sub _reader_key {
    my ($self) = @_;
    my $identity = $self->{_values}{_Identity} // '';
    return length $identity && !$self->{_writing} ? "$self->{_values}{FilePath}\0$identity" : undef;
}

# The file to read instead of this one: an equal one already known, or this
# one, which copies made later then share.
sub shared_reader {
    my ($self) = @_;
    my $key = $self->_reader_key // return $self;
    my $known = $reader_of{$key};
    return $known if $known && refaddr $known != refaddr $self && !$known->{_writing};
    $reader_of{$key} = $self;
    weaken( $reader_of{$key} );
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

# ---- Files changed on disk ---------------------------------------------------

# What a file is on disk (KELO::FileIdentity): a file written anew, replaced
# by another or cut short answers a different text; "" when it is gone.
sub identity_of {
    my ($path) = @_;
    return KELO::FileIdentity::of($path);
}

# Identities of files that this kernel replaced itself with a file holding
# the same channels first (an append): readers of the old file may go on.
my %successor_of;

sub note_replaced {
    my ( $before, $path ) = @_;
    my $after = identity_of($path);
    $successor_of{$before} = $after if length $before && length $after && $before ne $after;
}

# Files whose change was already reported, so that the copies of its channels
# in lists and plots say it once.
my %change_reported;

# What the file was when its channels were read ("" before it was opened).
sub _known_identity {
    my ($self) = @_;
    my $known = $self->{_values}{_Identity} // '';
    $known = $successor_of{$known} while exists $successor_of{$known};
    return $known;
}

# True when the file is no longer what it was when its channels were read.
sub changed_on_disk {
    my ($self) = @_;
    return defined $self->change ? 1 : 0;
}

# What happened to the file since its channels were read ("changed on disk",
# "was removed or renamed"); undef while it is the same file.
sub change {
    my ($self) = @_;
    my $known = $self->_known_identity;
    return undef unless length $known;
    my $now = identity_of( $self->{_values}{FilePath} );
    return undef if $now eq $known;
    return length $now ? 'changed on disk' : 'was removed or renamed';
}

# The file's identity now; fails, saying once which file changed, when it is
# no longer the file its channels were read from.
sub _unchanged_identity {
    my ( $self, $owner ) = @_;
    my $path  = $self->{_values}{FilePath};
    my $now   = identity_of($path);
    my $known = $self->_known_identity;
    return $now if !length $known || $now eq $known;
    my $what = length $now ? 'changed on disk' : 'was removed or renamed';
    my $text = "The data file '$path' $what after its channels were read: they are not read again until "
      . 'the file is reloaded.';
    KELO::Message::report( $owner, 'ERROR', $text ) unless $change_reported{"$path\0$known"}++;
    note_refusal( "the data file '$path' $what after its channels were read", $text );
    $owner->_fail( 'OpenDataFile', undef, $text );
}

# ---- Reads refused -------------------------------------------------------------

# Every read of a channel that was refused (a changed file, values the
# translator could not give) counts here, with the latest reason: work that
# reads channels compares the count before and after, so that an engine that
# took a refused read for the end of its data passes no result off as whole.
# They count against the run that read (KELO::Runs): a script's form timer
# that reads a changed file while an analysis runs fails the timer's read,
# not the analysis.
# $told: the whole sentence the user is told of it, when there is one.
sub _refusal_record { return KELO::Runs::own()->{refusals} //= [ 0, '', '' ] }

sub note_refusal {
    my ( $reason, $told ) = @_;
    my $record = _refusal_record();
    ++$record->[0];
    $record->[1] = $reason;
    $record->[2] = $told // ucfirst($reason) . '.';
}

# Refusals that the work which met them has told the user and ended with (a
# plot drawn while another work pumps events): the work around it does not
# count them as its own.
sub refusals_told {
    my ($count) = @_;
    _refusal_record()->[0] -= $count;
}

# (count so far, latest reason, the sentence that tells it) of the current run
sub refusals { return @{ _refusal_record() } }

sub translator { return $_[0]{_values}{Translator} }

sub is_writing { return $_[0]{_writing} }

# Makes $channel (1-based) the translator's current channel.
sub select_channel {
    my ( $self, $owner, $channel ) = @_;
    # Called for every block read: the handle at hand is taken without a call.
    my $h = $self->{_handle} // $self->handle($owner);
    # One look at the file per read: a file replaced or cut short since its
    # channels were read is not read under their old description.
    $self->_unchanged_identity($owner) unless $self->{_writing};
    return $h if $self->{_current} && $self->{_current} == $channel;
    my $t = $self->translator;
    unless ( KELO::Translators::call( $t, 'SetCurrentLogicalChannel', $h, $channel ) ) {
        my $path = $self->{_values}{FilePath};
        # A read refused: the work that reads the channel (a plot's draw)
        # tells the user which file and why.
        note_refusal("the data file '$path' holds no channel $channel now") unless $self->{_writing};
        $owner->_fail( 'SetCurrentLogicalChannel', undef, "channel $channel is not in '$path'" );
    }
    $self->{_current} = $channel;
    # Formats whose header gives no point count (text files) count the points
    # when asked, and read none until then: a file opened again asks once per
    # channel, as the first open did.
    if ( my $unprepared = $self->{_unprepared} ) {
        KELO::Translators::call( $t, 'GetNumberOfPoints', $h ) unless $unprepared->{$channel}++;
    }
    return $h;
}

# What made the write of this file fail, as the user hears it: a translator
# that refused what it was told and said why. undef while nothing did.
sub failure {
    my ($self) = @_;
    return $self->{_replacing} ? $self->{_replacing}->failure : undef;
}

# The file's own name, also while it is written in a hidden place.
sub shown_path {
    my ($self) = @_;
    return $self->{_replacing} ? $self->{_replacing}->path : $self->{_values}{FilePath};
}

# The channels writing into this file, so it can be finished when they go.
sub add_writer {
    my ( $self, $channel ) = @_;
    $self->{_writers}{ refaddr $channel } = $channel;
    weaken( $self->{_writers}{ refaddr $channel } );
}

# $channel no longer writes here; true while another channel still does.
sub remove_writer {
    my ( $self, $channel ) = @_;
    delete $self->{_writers}{ refaddr $channel } if $self->{_writers};
    return $self->has_writers;
}

sub has_writers { return scalar grep { defined } values %{ $_[0]{_writers} // {} } }

# A new channel of a file being written; its number, made current.
sub add_channel {
    my ( $self, $owner ) = @_;
    $owner->_fail( 'keloChannelWriteHeader', undef, $self->{_failed} ) if $self->{_failed};
    my $t      = $self->translator;
    my $number = KELO::Translators::call( $t, 'AddLogicalChannel', $self->{_handle} );
    my $path   = $self->shown_path;
    if ( $number < 0 ) {
        # A format that holds so few channels refuses one more; the file
        # keeps those it has, and the user hears why, once for each refusal.
        my $most = KELO::Translators::max_channels($t);
        my $held = $self->{_channels} // 0;
        if ( defined $most && $held >= $most ) {
            my $name = $owner->{_values}{ChanName} // 'NA';
            my $what = $name eq 'NA' || !length $name ? 'a channel' : "the channel $name";
            my $kind = KELO::Translators::file_kind($t);
            my $holds = $most == 1 ? 'holds one channel' : "holds at most $most channels";
            my $text = "Cannot add $what to '$path': $kind $holds; the file keeps "
              . ( $most == 1 ? 'the channel it has' : "the $most it has" ) . '.';
            KELO::Message::report( $self->root // $owner, 'ERROR', $text );
            $owner->_fail_told( 'keloChannelWriteHeader', $text );
        }
        # A format that keeps the values of all its channels together (a
        # scan at a time) takes no channel once values are written.
        if ( %{ $self->{_points} // {} } ) {
            my $name = $owner->{_values}{ChanName} // 'NA';
            my $what = $name eq 'NA' || !length $name ? 'a channel' : "the channel $name";
            my $kind = KELO::Translators::file_kind($t);
            my $text = "Cannot add $what to '$path': $kind keeps the values of all its channels "
              . 'together, so it takes no channel once values of another are written. '
              . 'Write the channels one to a file, or to another format.';
            KELO::Message::report( $self->root // $owner, 'ERROR', $text );
            KELO::Runs::own()->{write_failure_told} = 1;
            $owner->_fail_told( 'keloChannelWriteHeader', $text );
        }
        $owner->_fail( 'keloChannelWriteHeader', undef, "no channel can be added to '$path'" );
    }
    $self->{_channels} = ( $self->{_channels} // 0 ) + 1;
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
    # A file dropped when a write failed was told then, to the user and to
    # the writer whose call answered 0; it was not written all the same, and
    # the run that wrote it fails.
    return $self->{_failed} ? 0 : 1 unless defined $handle;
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
    my $before = $self->{_appends} ? identity_of( $replacing->path ) : '';
    my ( $whole, $failure, $notice ) = $replacing->commit;
    KELO::Message::report( $self->root // $self, 'WARN', $notice ) if defined $notice;
    if ($whole) {
        note_replaced( $before, $replacing->path );
        $self->{_values}{FilePath} = $replacing->path;
        KELO::Runs::note_written( $replacing->path );
        return 1;
    }
    KELO::Message::report( $self->root // $self, 'ERROR', $failure );
    KELO::Runs::note_unwritten( $replacing->path, $self->{_run} );
    return 0;
}

# Puts what was written so far into the file, for formats that gather their
# writes: a full disk is then met by the write that filled it. When the file
# cannot be whole it is dropped at once (the file it was to replace stays) and
# the user is told why, once; every later write to it fails. Answers 1 or 0.
sub flush {
    my ($self) = @_;
    return 0 if $self->{_failed};
    my $handle = $self->{_handle};
    return 1 unless defined $handle && $self->{_writing};
    my $t = $self->translator;
    # The format's own flush first: it knows why its writes failed.
    my $failed = KELO::Translators::exports( $t, 'FlushDataFile' )
      && !KELO::Translators::call( $t, 'FlushDataFile', $handle );
    $failed ||= $self->{_short} || defined $self->failure;
    return 1 unless $failed;
    my $path = $self->shown_path;
    # A writer that refused values says why when the file is closed (a full
    # disk), which the drop does.
    my $told = $self->discard // "Cannot write $path: " . ( $self->{_short} // 'its writer failed' );
    $self->{_failed} = $told;
    KELO::Message::report( $self->root // $self, 'ERROR', $told );
    KELO::Runs::own()->{write_failure_told} = 1;
    KELO::Runs::note_unwritten( $path, $self->{_run} );
    return 0;
}

# Why the file could not be written, once that is known; else undef.
sub failed { return $_[0]{_failed} }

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
    my $key = $self->_reader_key;
    delete $reader_of{$key}
      if defined $key && ( !defined $reader_of{$key} || refaddr $reader_of{$key} == refaddr $self );
    eval { $self->close };
    $self->SUPER::DESTROY();
}

1;
