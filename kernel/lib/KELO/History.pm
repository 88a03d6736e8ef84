package KELO::History;

# The execution history the root object holds as "HistoryObj": one object per
# recorded execution in "History", recorded while "HistorySwitch" is true.

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::History',
    type       => 'History',
    properties => [
        HistorySwitch => { Type => 'BOOL',   Default => 0, Label => 'Record history' },
        History       => { Type => 'OBJECT', Order   => 'COLLECTION', Label => 'Executions' },
    ],
);

1;
