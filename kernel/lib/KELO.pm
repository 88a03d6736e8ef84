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

# Finishes every data file this root is still writing: 0 when one of them
# could not be put in place whole (the user was told why).
sub CloseOutputFiles {
    my ($self) = @_;
    my $whole = 1;
    for my $path ( sort keys %{ $self->{_output_files} // {} } ) {
        $whole = 0 unless KELO::Channel::close_output_file( $self, $path );
    }
    return $self->_done($whole);
}

# Drops every data file this root is still writing (a run that failed):
# the files they were to replace stay as they were.
sub DiscardOutputFiles {
    my ($self) = @_;
    my $files = $self->{_output_files} // {};
    $self->{_values}{DiscardedOutputFiles} = [ map { $files->{$_}->shown_path } sort keys %$files ];
    KELO::Channel::discard_output_file( $self, $_ ) for sort keys %$files;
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
    $self->_fill_install_dir( $_[0] );
    return $self->SUPER::Get(@_);
}

sub GetSize {
    my $self = shift;
    $self->_fill_install_dir( $_[0] );
    return $self->SUPER::GetSize(@_);
}

1;
