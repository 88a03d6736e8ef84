package KELO;

# The Kelo kernel: loads every kernel class and declares the root class "KELO".
# keloapi sets $KELO::InstallDir after KeloInit.pl has run, so nothing here may
# need it while loading.

use strict;
use warnings;

use KELO::Class;
use KELO::Object;
use KELO::History;
use KELO::Progress;
use KELO::Analysis;
use KELO::Translators;
use KELO::ChannelsList;
use KELO::HTTP;
use KELO::Plot;
use KELO::KeloObject;
use KELO::Ruxa;
use KELO::Runs;

our $InstallDir;
our $Debug = 0;

KELO::Class::declare(
    'KELO',
    type       => 'KELO',
    properties => [
        KELOTmpDir     => { Type => 'STRING', Default => '', Label => 'Temporary folder' },
        AppDataDir     => { Type => 'STRING', Default => '', Label => 'Per-user data folder' },
        KELOInstallDir => { Type => 'STRING', Default => '', Label => 'Install folder' },
        HistoryObj     => { Type => 'OBJECT', Label => 'Execution history' },
        WinCallbackHandle => {
            Type        => 'LONG',
            Default     => 0,
            Label       => 'Callback window',
            Description => 'Window that takes callback messages; 0 for none.'
        },
        ReadTranslatorDisplayChoices  => { Type => 'STRING', Order => 'COLLECTION', Label => 'Readable file types' },
        WriteTranslatorDisplayChoices => { Type => 'STRING', Order => 'COLLECTION', Label => 'Writable file types' },
        WriteTranslatorOutputTypes    => { Type => 'STRING', Order => 'COLLECTION', Label => 'Output types' },
        WinCancelFlag => {
            Type        => 'LONG',
            Default     => 0,
            Label       => 'Cancel request',
            Description => 'Set nonzero to cancel the running operation.'
        },
        DiscardedOutputFiles => {
            Type        => 'STRING',
            Order       => 'COLLECTION',
            Label       => 'Files not written',
            Description => 'The data files the last DiscardOutputFiles dropped; the files of their names stay as they were.'
        },
        CurrentRun => {
            Type        => 'LONG',
            Default     => 0,
            Label       => 'Current run',
            Description => 'The run (BeginRun) whose work the kernel does now; 0 outside every run. Set it to go on with a run that has not ended.'
        },
    ],
    init => sub {
        my ($root) = @_;
        my $history = KELO::Object::create( 'KELO::History', $root );
        $root->_set_value( 'keloObjectNew', 'HistoryObj', $history, -1, 1 );
        # The file types of the translators installed beside keloapi.
        $root->{_values}{ReadTranslatorDisplayChoices}  = [ KELO::Translators::read_filters() ];
        $root->{_values}{WriteTranslatorDisplayChoices} = [ KELO::Translators::write_filters() ];
        $root->{_values}{WriteTranslatorOutputTypes}    = [ KELO::Translators::output_types() ];
    },
);

# A new root object.
sub keloObjectNew {
    my ($class) = @_;
    my $root = KELO::Object::create('KELO');
    return $root->_done($root);
}

# Called by keloDestroy before the interpreter goes: every data file is closed
# while keloapi can still take the translators' references back.
sub Shutdown {
    KELO::DataFile::close_all();
    return 1;
}

# A run of work that writes data files begins inside the current one and
# becomes current (see KELO::Runs); answers its number.
sub BeginRun {
    my ($self) = @_;
    return $self->_done( KELO::Runs::begin() );
}

# The current run ends and the one around it becomes current; what it still
# writes goes to that one (a script run by another: the outer one finishes it).
sub EndRun {
    my ($self) = @_;
    my ( $ended, $parent ) = KELO::Runs::end();
    if ($ended) {
        for my $file ( values %{ $self->{_output_files} // {} } ) {
            $file->{_run} = $parent if $file->{_run} == $ended;
        }
    }
    return $self->_done(1);
}

# The current run's work returned, but what it writes stays its own and
# writable (a script whose forms may still call it): the run around it
# becomes current. A file of such a run is finished when the channels that
# write it go, or when the run is entered again and ended; one whose
# channels are already gone is finished now. 0 when such a file could not be
# put in place whole, or the run left one unwritten before (the user was
# told why).
sub LeaveRun {
    my ($self) = @_;
    my $whole = 1;
    for my $key ( KELO::Channel::own_output_files($self) ) {
        next if $self->{_output_files}{$key}->has_writers;
        $whole = 0 unless KELO::Channel::finish_output_file( $self, $key );
    }
    # A file still being written may yet be written whole (the run's forms
    # write it on): it fails the run only if it is not, when it is finished.
    $whole = 0 if grep { !KELO::Channel::is_output_file( $self, $_ ) } KELO::Runs::unwritten();
    KELO::Runs::leave();
    return $self->_done($whole);
}

# Finishes every data file the current run is still writing (and the runs
# begun within it): 0 when one of them could not be put in place whole, or
# when the run left a file unwritten before (a write that failed or was
# refused, whatever object held it; the user was told why). Files of other
# runs are theirs to finish.
sub CloseOutputFiles {
    my ($self) = @_;
    my $whole = 1;
    for my $key ( KELO::Channel::own_output_files($self) ) {
        $whole = 0 unless KELO::Channel::finish_output_file( $self, $key );
    }
    $whole = 0 if KELO::Runs::unwritten();
    return $self->_done($whole);
}

# Drops every data file the current run is still writing (a run that
# failed): the files they were to replace stay as they were.
sub DiscardOutputFiles {
    my ($self) = @_;
    my @keys = KELO::Channel::own_output_files($self);
    $self->{_values}{DiscardedOutputFiles} = [ map { $self->{_output_files}{$_}->shown_path } @keys ];
    KELO::Channel::drop_output_file( $self, $_ ) for @keys;
    return $self->_done(1);
}

# The install folder is known only once keloapi has set $KELO::InstallDir.
sub _fill_install_dir {
    my ( $self, $name ) = @_;
    return unless defined $name && $name eq 'KELOInstallDir';
    my $value = $self->{_values}{KELOInstallDir};
    $self->{_values}{KELOInstallDir} = $InstallDir
      if ( !defined $value || !length $value ) && defined $InstallDir;
}

sub Get {
    my $self = shift;
    return $self->_done( KELO::Runs::current() ) if defined $_[0] && $_[0] eq 'CurrentRun';
    # Get('FileBeingWritten', -1, $path): 1 while a run is still writing the
    # file at $path, however the path is spelt; every writer asks first.
    return $self->_done( KELO::Channel::is_output_file( $self, $_[2] // '' ) ? 1 : 0 )
      if defined $_[0] && $_[0] eq 'FileBeingWritten';
    $self->_fill_install_dir( $_[0] );
    return $self->SUPER::Get(@_);
}

# A run is entered only while it has not ended.
sub Set {
    my $self = shift;
    my ( $name, $value ) = @_;
    # Set('ReleaseUnwinding', 1 or 0): objects let go of from now on (until
    # 0) go because a script unwinds from an error, End or a stop.
    if ( defined $name && $name eq 'ReleaseUnwinding' ) {
        $KELO::Channel::UNWINDING = $value ? 1 : 0;
        return $self->_done(1);
    }
    # Set('UnwrittenFile', $path): a write of the program's own (an
    # analysis's result it renames into place) did not write $path, and the
    # current run fails for it as for a file of the kernel's.
    if ( defined $name && $name eq 'UnwrittenFile' ) {
        KELO::Runs::note_unwritten($value);
        return $self->_done(1);
    }
    # Set('WrittenFile', $path): a write of the program's own put $path in
    # place whole; its earlier failures count no more.
    if ( defined $name && $name eq 'WrittenFile' ) {
        KELO::Runs::note_written($value);
        return $self->_done(1);
    }
    # Set('ScriptRun', $run): the files $run writes live with their channels.
    if ( defined $name && $name eq 'ScriptRun' ) {
        $self->_fail( 'Set', $name, "there is no run $value" ) unless KELO::Runs::keep_with_writers($value);
        return $self->_done(1);
    }
    if ( defined $name && $name eq 'WinCallbackHandle' ) {
        my $result = $self->SUPER::Set(@_);
        # The window's library is bound now, while files can still be opened:
        # a message that says the process ran out of them must still reach it.
        if ( $self->{_values}{WinCallbackHandle} ) {
            require KELO::Win32;
            KELO::Win32::available();
        }
        return $result;
    }
    return $self->SUPER::Set(@_) unless defined $name && $name eq 'CurrentRun';
    $self->_fail( 'Set', $name, "there is no run $value" ) unless KELO::Runs::enter($value);
    return $self->_done(1);
}

sub GetSize {
    my $self = shift;
    $self->_fill_install_dir( $_[0] );
    return $self->SUPER::GetSize(@_);
}

1;
