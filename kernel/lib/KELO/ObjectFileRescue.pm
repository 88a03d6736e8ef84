package KELO::ObjectFileRescue;

# What can be read of a damaged object file, for callers that would rather
# keep most of a file than lose all of it (the workspace at start-up).
# "Rescue" reads "Source": "Object" gets what was read, "Ignored" one line
# per entry that was left out and why, and "Reason", when nothing could be
# read, says why ("Object" is then empty). With "Class" set, a file that
# holds another class is not read.

use strict;
use warnings;

use KELO::Class;
use KELO::Object;
use KELO::ObjectFile;

KELO::Class::declare(
    'KELO::ObjectFileRescue',
    type       => 'ObjectFileRescue',
    properties => [
        Source  => { Type => 'STRING', Default => '', Label => 'File' },
        Class   => { Type => 'STRING', Default => '', Label => 'Class wanted' },
        Object  => { Type => 'OBJECT', Label => 'What was read' },
        Ignored => { Type => 'STRING', Order => 'COLLECTION', Label => 'Entries left out' },
        Reason  => { Type => 'STRING', Default => '', Label => 'Why nothing was read' },
    ],
);

sub Rescue {
    my ($self) = @_;
    my $v    = $self->{_values};
    my $root = $self->_live_root('Rescue');
    my ( $object, $ignored ) = eval { KELO::ObjectFile::rescue( $root, $v->{Source}, $v->{Class} ) };
    my $file = defined $v->{Source} ? "'$v->{Source}'" : 'no file';
    @{$v}{qw(Object Ignored Reason)} = $object ? ( $object, $ignored, '' ) : ( undef, [], "$file " . ( $@ =~ s/\n\z//r ) );
    return $self->_done(1);
}

1;
