package KELO::HTTP;

# One web request: GET into a file or into the "Destination" text, or POST of
# a file. The transfer reports progress through a PROGRESS callback message
# and failures through an ERROR message; "CreateRequestProcess" answers
# whether it worked.

use strict;
use warnings;

use KELO::ReplacedFile;
use HTTP::Tiny;

use KELO::Class;
use KELO::Message;
use KELO::Object;
use KELO::Progress;
use KELO::Runs;

KELO::Class::declare(
    'KELO::HTTP',
    type       => 'HTTP',
    properties => [
        Request => { Type => 'STRING', Default => 'GET', Label => 'Request', Description => '"GET" or "POST".' },
        URL     => { Type => 'STRING', Default => '', Label => 'Address' },
        FileName => {
            Type        => 'STRING',
            Default     => '',
            Label       => 'Download file',
            Description => 'The file a GET with ReturnType "FILE" writes.'
        },
        # The upload's file has its own, lower-case property; a POST reads only this one.
        filename => { Type => 'STRING', Default => '', Label => 'Upload file', Description => 'The file a POST sends.' },
        ReturnType => {
            Type        => 'STRING',
            Default     => 'FILE',
            Label       => 'Return type',
            Description => '"FILE": the reply goes to FileName; "STREAM": to Destination.'
        },
        Destination => { Type => 'STRING', Default => '', Label => 'Reply text' },
    ],
);

# Bytes of the upload file read at a time.
my $CHUNK = 64 * 1024;

sub _value { return $_[0]{_values}{ $_[1] } // '' }

# An ERROR message and the failure answer.
sub _failed {
    my ( $self, $text ) = @_;
    KELO::Message::report( $self, 'ERROR', $text );
    return $self->_done(0);
}

# Reports done of total through the kernel's progress object, only when the
# per-mille moved, so a fast transfer does not flood the program with
# messages. Dies with "cancelled" when the program answers stop.
sub _progress_reporter {
    my ( $self, $task ) = @_;
    my $progress = KELO::Object::create( 'KELO::Progress', $self->root, ProgressText => $task );
    my $last     = -1;
    return sub {
        my ( $done, $total ) = @_;
        return unless $total && $total > 0;
        my $permille = int( 1000 * $done / $total );
        return if $permille == $last;
        $last = $permille;
        die "cancelled\n" unless $progress->keloProgress( $done, $total );
    };
}

sub _client { return HTTP::Tiny->new( agent => 'Tazmero ' ) }

sub _status_text {
    my ($response) = @_;
    if ( $response->{status} == 599 ) {
        my $reason = $response->{content} // '';
        $reason =~ s/\s+\z//;
        return $reason;
    }
    return "$response->{status} $response->{reason}";
}

sub _cancelled {
    my ($response) = @_;
    return $response->{status} == 599 && ( $response->{content} // '' ) =~ /^cancelled$/m;
}

sub CreateRequestProcess {
    my ($self) = @_;
    return $self->_failed('KELO::HTTP needs a URL') unless length _value( $self, 'URL' );
    my $request = uc _value( $self, 'Request' );
    my $type    = uc _value( $self, 'ReturnType' );
    return $self->_post if $request eq 'POST';
    return $self->_failed("KELO::HTTP: unknown Request '$request'") unless $request eq 'GET';
    return $self->_get_stream                                     if $type eq 'STREAM';
    return $self->_get_file                                       if $type eq 'FILE';
    return $self->_failed("KELO::HTTP: unknown ReturnType '$type'");
}

sub _get_stream {
    my ($self)   = @_;
    my $url      = _value( $self, 'URL' );
    my $report   = $self->_progress_reporter("Reading $url");
    my $text     = '';
    my $response = $self->_client->request(
        'GET', $url,
        {
            data_callback => sub {
                my ( $chunk, $response ) = @_;
                $text .= $chunk;
                $report->( length $text, $response->{headers}{'content-length'} );
            }
        }
    );
    return $self->_done(0) if _cancelled($response);
    return $self->_failed( "HTTP GET of $url failed: " . _status_text($response) ) unless $response->{success};
    $self->{_values}{Destination} = $text;
    return $self->_done(1);
}

# The reply goes to a temporary file beside FileName, renamed over it only
# once the whole reply has arrived: a failed or cancelled transfer leaves
# the file as it was.
sub _get_file {
    my ($self) = @_;
    my $url    = _value( $self, 'URL' );
    my $file   = _value( $self, 'FileName' );
    return $self->_failed('KELO::HTTP needs a FileName to download into') unless length $file;
    my ( $replacing, $refusal ) = KELO::ReplacedFile->new($file);
    return $self->_unwritten( $file, $refusal ) unless $replacing;
    open( my $out, '>:raw', $replacing->written ) or return $self->_unwritten( $file, "Cannot write $file: $!" );
    my $report      = $self->_progress_reporter("Downloading $url");
    my $received    = 0;
    my $write_error = 0;
    my $response    = $self->_client->request(
        'GET', $url,
        {
            data_callback => sub {
                my ( $chunk, $response ) = @_;
                unless ( print {$out} $chunk ) {
                    $write_error = $! + 0;
                    die "cannot write\n";
                }
                $received += length $chunk;
                $report->( $received, $response->{headers}{'content-length'} );
            }
        }
    );
    $write_error ||= $! + 0 unless close $out;
    $replacing->fail_by($write_error) if $write_error;
    if ( !$response->{success} || $write_error ) {
        $replacing->discard;
        return $self->_done(0) if _cancelled($response);
        return $self->_unwritten( $file, $replacing->failure ) if $write_error;
        return $self->_failed( "HTTP GET of $url failed: " . _status_text($response) );
    }
    my ( $whole, $failure, $notice ) = $replacing->commit;
    return $self->_unwritten( $file, $failure ) unless $whole;
    KELO::Message::report( $self, 'WARN', $notice ) if defined $notice;
    KELO::Runs::note_written($file);
    return $self->_done(1);
}

# A download whose file could not be written: it fails the run that asked
# for it, as any other write.
sub _unwritten {
    my ( $self, $file, $text ) = @_;
    KELO::Runs::note_unwritten($file);
    return $self->_failed($text);
}

# Sends the bytes of "filename" as the request body, read as they go out.
sub _post {
    my ($self) = @_;
    my $url    = _value( $self, 'URL' );
    my $file   = _value( $self, 'filename' );
    return $self->_failed('KELO::HTTP needs a filename to upload') unless length $file;
    open( my $in, '<:raw', $file ) or return $self->_failed("Cannot read $file: $!");
    my $size     = -s $in;
    my $report   = $self->_progress_reporter("Uploading $file");
    my $sent     = 0;
    my $response = $self->_client->request(
        'POST', $url,
        {
            headers => { 'content-type' => 'application/octet-stream', 'content-length' => $size },
            content => sub {
                my $read = read( $in, my $chunk, $CHUNK );
                die "cannot read\n" unless defined $read;
                return undef unless $read;
                $sent += $read;
                $report->( $sent, $size );
                return $chunk;
            },
        }
    );
    close $in;
    return $self->_done(0) if _cancelled($response);
    return $self->_failed( "HTTP POST of $file to $url failed: " . _status_text($response) )
      unless $response->{success};
    return $self->_done(1);
}

1;
