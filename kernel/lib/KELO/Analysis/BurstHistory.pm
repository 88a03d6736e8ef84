package KELO::Analysis::BurstHistory;

# Windows of samples around trigger events, as bursts of BRSHIS channels (libZandrel).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::TimeHistory;

KELO::Class::declare(
    'KELO::Analysis::BurstHistory',
    isa        => 'KELO::Analysis',
    engine     => [ 'Zandrel', 'BurstHistoryEngine' ],
    properties => [
        KELO::Analysis::TimeHistory::trigger_properties( required => 1, choices => [qw(WhenTrue FalseTrue)] ),
        # No defaults: a window of unknown length is refused by the engine.
        PreTriggerLength  => { Type => 'DOUBLE', Default => undef, Limits => [ 0, '' ], Label => 'Pre-trigger length (s)' },
        PostTriggerLength => { Type => 'DOUBLE', Default => undef, Limits => [ 0, '' ], Label => 'Post-trigger length (s)' },
        MaxNumBursts      => { Type => 'LONG', Default => -1, Label => 'Most bursts', Description => '-1: no limit' },
        KELO::Analysis::TimeHistory::output_type_property(),
    ],
);

1;
