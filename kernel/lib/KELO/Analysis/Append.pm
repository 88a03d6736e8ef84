package KELO::Analysis::Append;

# Channels joined end to end (libKeloAnalysis): inputs of the same name become
# one output channel, in input order.

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::Append',
    isa    => 'KELO::Analysis',
    engine => [ 'KeloAnalysis', 'AppendEngine' ],
);

1;
