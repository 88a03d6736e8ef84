package KELO::Analysis::TimeHistory;

# The triggered time history (libZandrel), and the trigger properties that the
# other time-domain analyses share: their engines read them, and so does the
# trigger pre-pass that cuts their inputs down to the triggered samples.

use strict;
use warnings;

use KELO::Class;

# TriggerRequired: nonzero makes a missing trigger type, index or channel an
# error. Where a trigger is required the user picks its type (no default);
# where it is optional the type is "None" until one is picked, and the
# engines run without a trigger.
sub trigger_properties {
    my (%option) = @_;
    return (
        # An analysis that always triggers says so to the dialogs, which show the trigger on.
        ( $option{required} ? ( UseTrigger => { Type => 'BOOL', Default => -1, Label => 'Use a trigger' } ) : () ),
        TriggerRequired => { Type => 'LONG', Default => $option{required} // 0, Label => 'Trigger required' },
        # Choices in the order of the script enums (tzTriggerTypes, tzBurstTriggerTypes),
        # whose values are positions in Limits.
        TriggerType     => { Type => 'STRING', Default => $option{default}, Label => 'Trigger type',
            DisplayType    => 'LIST',
            Limits         => [ @{ $option{choices} } ],
            DisplayChoices => [ @{ $option{choices} } ],
            Description    => 'Compared without regard to case' },
        TriggerChannelIndex => { Type => 'LONG', Default => 0, Limits => [ -1, '' ], Label => 'Trigger channel',
            DisplayType => 'CHANLIST',
            Description => 'Index in "Channels"; the trigger channel itself is not written' },
        AddElapsedTime => { Type => 'BOOL', Default => 0, Label => 'Add an elapsed-time channel' },
    );
}

# The sample format of the output channels, in the order of the script enum
# tzOutputTypes. The engines write 32-bit floats whatever it says.
sub output_type_property {
    return (
        OutputType => { Type => 'STRING', Default => 'FLOAT_32BIT', DisplayType => 'LIST', Label => 'Output type',
            Limits         => [qw(FLOAT_32BIT INTEGER_16BIT INTEGER_8BIT)],
            DisplayChoices => [ '32-bit float', '16-bit integer', '8-bit integer' ] },
    );
}

# The pre-pass runs only while this is set and a trigger type other than "None" is given.
sub pre_pass_properties {
    return (
        UseTrigger => { Type => 'BOOL', Default => 0, Label => 'Use a trigger' },
        trigger_properties( choices => [qw(Gate Trigger OneShot None)], default => 'None' ),
    );
}

KELO::Class::declare(
    'KELO::Analysis::TimeHistory',
    isa        => 'KELO::Analysis',
    engine     => [ 'Zandrel', 'TimeHistoryEngine' ],
    properties => [ trigger_properties( required => 1, choices => [qw(Gate Trigger OneShot)] ), output_type_property() ],
);

1;
