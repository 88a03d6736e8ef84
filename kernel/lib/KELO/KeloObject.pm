package KELO::KeloObject;

# A holder of object lists for the program's grid editors: any property it is
# asked about that no class declares becomes a list of objects, so an editor
# can bind a collection to a list named after what it edits (a hardware type,
# "FCChans") without declaring it first.

use strict;
use warnings;

use KELO::Class;
use KELO::Object;
use KELO::Properties;

KELO::Class::declare( 'KELO::KeloObject', type => 'KeloObject' );

sub _declaration {
    my ( $self, $name ) = @_;
    my $declared = $self->SUPER::_declaration($name);
    return $declared if $declared || !defined $name || !length $name;
    return undef if $name eq $KELO::Properties::ALL_PROPERTIES;
    return $self->_add_dynamic( $name, 'OBJECT', 'COLLECTION' );
}

1;
