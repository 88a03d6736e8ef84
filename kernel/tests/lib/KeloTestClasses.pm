package KeloTestClasses;

# Classes used only by the kernel's tests: one property of every kind.

use strict;
use warnings;

use KELO;

KELO::Class::declare(
    'Test::Sample',
    type       => 'Sample',
    properties => [
        Name    => { Type => 'STRING', Default => 'unnamed', Label => 'Name' },
        Count   => { Type => 'LONG',   Default => 0,   Limits => [ 0, 100 ] },
        Gain    => { Type => 'DOUBLE', Default => 1.5, Limits => [ -10, 10 ], Description => 'Gain factor' },
        Offset  => { Type => 'DOUBLE', Default => 0 },
        Enabled => { Type => 'BOOL',   Default => 0 },
        Mode    => {
            Type           => 'STRING',
            Default        => 'Fast',
            Limits         => [ 'Fast', 'Slow' ],
            DisplayType    => 'LIST',
            DisplayChoices => [ 'Fast mode', 'Slow mode' ]
        },
        Window => {
            Type           => 'LONG',
            Default        => 2,
            Limits         => [ 0, 2, 5 ],
            DisplayType    => 'LIST',
            DisplayChoices => [ 'Rectangle', 'Hanning', 'Flat top' ]
        },
        Part   => { Type => 'OBJECT' },
        Values => { Type => 'DOUBLE', Order => 'COLLECTION', Default => [ 1, 2 ] },
        Names  => { Type => 'STRING', Order => 'COLLECTION' },
        Parts  => { Type => 'OBJECT', Order => 'COLLECTION' },
    ],
);

# The init hook runs after the named arguments of ObjectNew are set.
KELO::Class::declare(
    'Test::Child',
    isa        => 'Test::Sample',
    properties => [
        Extra => { Type => 'LONG',   Default => 7 },
        Name  => { Type => 'STRING', Default => 'child' },
    ],
    init => sub { my ($self) = @_; $self->Set( 'Extra', 2 * $self->Get('Count') ) },
);

1;
