package KELO::AppendFile;

# A channel appended to a file that is no longer being written (written
# earlier, or closed in this run): formats lay their files out when they are
# closed, so the file's channels are copied through its translator into a new
# file, the new channel follows them, and the new file takes the old one's
# place when it is closed. Until then the old file stays as it was.

use strict;
use warnings;

use KELO::DataFile;
use KELO::Message;
use KELO::Object;
use KELO::Translators;

# Points copied a block at a time.
use constant BLOCK => 65536;

# The file being written that holds every channel of $path, for $owner (a
# channel whose header is being written) through $translator; in a list, also
# whether there was a file to copy (a file that is not there is started).
# The old file is read in the folder the new one is written in, through the
# handle held on it: a name swapped meanwhile copies nothing from elsewhere.
sub reopen {
    my ( $owner, $path, $translator ) = @_;
    my $new  = KELO::DataFile->create_beside( $owner, $path, $translator );
    my $from = $new->{_replacing} ? $new->{_replacing}->old_file : $path;
    return wantarray ? ( $new, 0 ) : $new unless -e $from;
    my $old = eval { KELO::DataFile->open_for_reading( $owner, $from ) };
    if ( !$old ) {
        my $error = $@;
        $new->discard;
        die $error;
    }
    # Opened, it is the user's file by its name: the handle that reached it
    # goes when this write ends.
    $old->{_values}{FilePath} = $path;
    # The new file holds the old one's channels first: their readers go on.
    $new->{_appends} = 1;
    my $ok = eval { _copy_file( $owner, $old, $new, $path ); 1 };
    my $error = $@;
    $old->close;
    if ( !$ok ) {
        # A copy that failed for want of room (its writer said why) is told
        # once, naming the file; the old file stays as it was.
        my $failure = $new->discard;
        KELO::Message::report( $owner->root // $owner, 'ERROR', $failure ) if defined $failure;
        die $error;
    }
    return wantarray ? ( $new, 1 ) : $new;
}

sub _copy_file {
    my ( $owner, $old, $new, $path ) = @_;
    my $t = $new->translator;
    my $h = $new->{_handle};
    my $fv = $old->{_values};
    for my $text (qw(TestTitle Operator)) {
        KELO::Translators::call( $t, "Put$text", $h, $fv->{$text} )
          if $fv->{$text} ne 'N/A' && KELO::Translators::exports( $t, "Put$text" );
    }
    $fv->{AllFileKeywords}->put_to( $t, 'PutKeyWordGeneral', $h ) if $fv->{AllFileKeywords};
    for my $n ( 1 .. $fv->{NumChans} ) {
        my $channel = KELO::Object::create( 'KELO::Channel', $owner->root,
            FilePath => $path, ChanNum => $n, _InDataObj => $old );
        $channel->copy_into($new);
    }
}

1;
