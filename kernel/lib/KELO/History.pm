package KELO::History;

# The execution history the root object holds as "HistoryObj": one object per
# recorded execution in "History", recorded while "HistorySwitch" is true.
# An entry is a copy of the object as it ran (so it can be opened again),
# with the dynamic properties "HistoryStartTime" (local time,
# "YYYY-MM-DDTHH:MM:SS") and "HistoryElapsedTime" (seconds, as text).

use strict;
use warnings;

use POSIX qw(strftime);

use KELO::Class;
use KELO::ObjectFile;

KELO::Class::declare(
    'KELO::History',
    type       => 'History',
    properties => [
        HistorySwitch => { Type => 'BOOL',   Default => 0, Label => 'Record history' },
        History       => { Type => 'OBJECT', Order   => 'COLLECTION', Label => 'Executions' },
    ],
);

# Appends the execution of $object that started at $started (epoch seconds)
# and took $seconds. Recording never fails the execution: an object that
# cannot be copied is left out, with a warning on standard error.
sub record {
    my ( $self, $object, $started, $seconds ) = @_;
    return 0 unless $self->{_values}{HistorySwitch};
    my $entry = eval {
        my $fail = sub { die "$_[0]\n" };
        my $copy = KELO::ObjectFile::from_data( KELO::ObjectFile::to_data( $object, undef, $fail ),
            $self->root, $fail );
        $copy->_set_value( 'History', 'HistoryStartTime', strftime( '%Y-%m-%dT%H:%M:%S', localtime $started ), -1, 0 );
        $copy->_set_value( 'History', 'HistoryElapsedTime', sprintf( '%.3f s', $seconds ), -1, 0 );
        $copy;
    };
    if ( !$entry ) {
        warn "KELO::History: the execution was not recorded: $@";
        return 0;
    }
    push @{ $self->{_values}{History} //= [] }, $entry;
    return 1;
}

1;
