package KELO::ChannelsList;

# A named list of channels; "AddFile" reads every channel of "FileToAdd" and
# appends them to "Channels", all sharing one open data file.

use strict;
use warnings;

use KELO::Channel;
use KELO::Class;
use KELO::DataFile;
use KELO::Object;

KELO::Class::declare(
    'KELO::ChannelsList',
    type       => 'ChannelsList',
    properties => [
        Channels  => { Type => 'OBJECT', Order => 'COLLECTION', Label => 'Channels' },
        FileToAdd => { Type => 'STRING', Default => '', Label => 'File to add' },
    ],
);

sub AddFile {
    my ($self) = @_;
    my $path = $self->{_values}{FileToAdd};
    $self->_fail( 'AddFile', 'FileToAdd', 'no file given' ) unless defined $path && length $path;
    my $file = KELO::DataFile->open_for_reading( $self, $path );
    my @channels = map {
        KELO::Object::create( 'KELO::Channel', $self->root, FilePath => $path, ChanNum => $_, _InDataObj => $file )
    } 1 .. $file->{_values}{NumChans};
    push @{ $self->{_values}{Channels} //= [] }, @channels;
    return $self->_done(1);
}

1;
