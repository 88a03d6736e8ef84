package KELO::Progress;

# The progress object of long operations: each step sends a PROGRESS callback
# message and answers whether to go on (1) or to stop (0).

use strict;
use warnings;

use KELO::Class;
use KELO::Message;
use KELO::ReplacedFile;

KELO::Class::declare(
    'KELO::Progress',
    type       => 'Progress',
    properties => [
        ProgressText => {
            Type        => 'STRING',
            Default     => '',
            Label       => 'Progress text',
            Description => 'The task shown with the progress; an empty text closes the display.'
        },
    ],
);

sub _percent {
    my ( $done, $total ) = @_;
    no warnings 'numeric';
    $done  = 0 + ( $done  // 0 );
    $total = 0 + ( $total // 0 );
    return 0 unless $total > 0;
    return 0 + sprintf '%.2f', 100 * $done / $total;
}

# The program answers 0 to a message it wants cancelled. When the sender runs
# on the program's own thread the answer cannot travel back as a reply, so the
# program sets the root's "WinCancelFlag" instead; a cancel takes it back to 0.
sub keloProgress {
    my ( $self, $done, $total ) = @_;
    # A long write shows its progress here: its hold stays fresh meanwhile.
    KELO::ReplacedFile::keep_fresh();
    my $go_on = 1;
    my $root  = $self->root;
    # Engines ask once per block: without a callback window nobody reads the
    # line, so it is not made.
    if ( $root && $root->{_values}{WinCallbackHandle} ) {
        my $line =
            KELO::Message::callback_line( 'PROGRESS', $self, $self->{_values}{ProgressText} )
          . ',Percent='
          . _percent( $done, $total );
        my ( $taken, $reply ) = KELO::Message::send_line( $self, $line );
        $go_on = !( $taken && defined $reply && $reply == 0 );
    }
    if ( $root && ( $root->{_values}{WinCancelFlag} // 0 ) != 0 ) {
        $root->{_values}{WinCancelFlag} = 0;
        $go_on = 0;
    }
    return $self->_done( $go_on ? 1 : 0 );
}

1;
