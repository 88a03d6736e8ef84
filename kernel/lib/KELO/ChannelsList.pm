package KELO::ChannelsList;

# A named list of channels; "AddFile" reads every channel of "FileToAdd" and
# appends them to "Channels", all sharing one open data file.

use strict;
use warnings;

use KELO::Channel;
use KELO::Class;
use KELO::DataFile;
use KELO::Message;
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
    return $self->_not_added('') unless defined $path && length $path;
    my $file = eval { KELO::DataFile->open_for_reading( $self, $path ) };
    return $self->_not_added( $path, $@ ) unless $file;
    my @channels = map {
        KELO::Object::create( 'KELO::Channel', $self->root, FilePath => $path, ChanNum => $_, _InDataObj => $file )
    } 1 .. $file->{_values}{NumChans};
    push @{ $self->{_values}{Channels} //= [] }, @channels;
    return $self->_done(1);
}

# A file the user asked for that cannot be read is the user's to know about:
# the message goes to the program's window (or standard error in a quiet run),
# and the caller gets 0 with nothing added.
sub _not_added {
    my ( $self, $path, $error ) = @_;
    my $text = length $path ? "Cannot open the data file '$path': " . _reason( $path, $error ) . '.' : 'No data file was named.';
    KELO::Message::report( $self, 'ERROR', $text );
    return $self->_done(0);
}

sub _reason {
    my ( $path, $error ) = @_;
    return 'the file does not exist'   unless -e $path;
    return 'it is a folder'            if -d _;
    return 'the file cannot be read'   unless -r _;
    return 'the file is empty'         if -z _;
    return 'it is not a data file that any translator reads' if $error =~ /no translator reads/;
    $error =~ s/\n\z//;
    $error =~ s/^[\w:]+ \w+: //;    # the kernel's "Class method: " prefix
    return $error;
}

1;
