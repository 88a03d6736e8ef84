# KELO::HTTP against a loopback server forked by the test: a GET into a file
# or into "Destination", a POST of a file, and the failures (an error status,
# a refused connection, a file that cannot be written or read), each
# answering false with one ERROR message and leaving no partial file.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Temp qw(tempdir);
use IO::Socket::INET;

use KeloTestClasses;

# Writes go through the C++ writer's holds, a library of the staged program.
$KELO::InstallDir = $ENV{TZ_STAGE_DIR};

my $dir = tempdir( CLEANUP => 1 );

# 300 kB that are not a repeated pattern, so a lost or doubled chunk shows.
my $payload = join '', map { pack 'N', ( $_ * 2654435761 ) % 4294967291 } 1 .. 75_000;

my $listener = IO::Socket::INET->new( Listen => 5, LocalAddr => '127.0.0.1', LocalPort => 0, ReuseAddr => 1 )
  or die "cannot listen: $!";
my $port = $listener->sockport;
my $base = "http://127.0.0.1:$port";

# The server: /data.bin, /text, /upload (stores the body it got), else 404.
my $server = fork // die "fork: $!";
if ( !$server ) {
    while ( my $client = $listener->accept ) {
        binmode $client;
        my $head = '';
        while ( defined( my $line = <$client> ) ) {
            $head .= $line;
            last if $line =~ /^\r?\n\z/;
        }
        my ( $method, $path ) = $head =~ /^(\S+) (\S+)/;
        my ($length) = $head =~ /^content-length:\s*(\d+)/im;
        my $body = '';
        read( $client, $body, $length ) if $length;
        my ( $status, $reply ) = ( '404 Not Found', 'no such page' );
        if ( $path eq '/data.bin' ) { ( $status, $reply ) = ( '200 OK', $payload ) }
        elsif ( $path eq '/text' ) { ( $status, $reply ) = ( '200 OK', "line one\r\nline two" ) }
        elsif ( $path eq '/upload' && $method eq 'POST' ) {
            open( my $out, '>:raw', "$dir/received" ) or die;
            print {$out} $body;
            close $out;
            ( $status, $reply ) = ( '200 OK', 'stored' );
        }
        print {$client} "HTTP/1.1 $status\r\nContent-Length: " . length($reply) . "\r\nConnection: close\r\n\r\n$reply";
        close $client;
    }
    exit 0;
}
close $listener;
END { kill 'TERM', $server if $server }

# A port that nobody listens on.
my $closed_port = do {
    my $s = IO::Socket::INET->new( Listen => 1, LocalAddr => '127.0.0.1', LocalPort => 0 ) or die;
    my $p = $s->sockport;
    close $s;
    $p;
};

my $root = KELO->keloObjectNew();

# Runs one request; answers (result, callback lines printed to standard error).
sub run_request {
    my (%property) = @_;
    my $http = $root->ObjectNew( 'PackageName', 'KELO::HTTP' );
    $http->Set( $_, $property{$_} ) for sort keys %property;
    my ( $result, $lines ) = ( undef, '' );
    open( my $capture, '>', \$lines ) or die;
    {
        local *STDERR = $capture;
        $result = $http->CreateRequestProcess;
    }
    close $capture;
    return ( $result, $lines, $http );
}

sub slurp {
    open( my $in, '<:raw', $_[0] ) or return undef;
    local $/;
    return scalar <$in>;
}

sub leftovers { opendir( my $d, $dir ) or die; return grep { /^\.http/ } readdir $d }

subtest 'self-description' => sub {
    my $http = $root->ObjectNew( 'PackageName', 'KELO::HTTP' );
    is( $http->Get('ObjectType'), 'HTTP', 'type name' );
    my %names = map { $_ => 1 } @{ $http->Get('!_!AllProperties') };
    ok( $names{$_}, "has $_" ) for qw(Request URL FileName filename ReturnType Destination);
    is( $http->Get('Request'),    'GET',  'GET by default' );
    is( $http->Get('ReturnType'), 'FILE', 'into a file by default' );
};

subtest 'GET into a file' => sub {
    my $file = "$dir/got.bin";
    my ( $ok, $lines ) = run_request( Request => 'GET', URL => "$base/data.bin", FileName => $file, ReturnType => 'FILE' );
    is( $ok,    1,  'true' );
    is( $lines, '', 'no message' );
    ok( slurp($file) eq $payload, 'the file holds the bytes served' );
    is_deeply( [ leftovers() ], [], 'no temporary file left' );
};

subtest 'GET into a file whose path is 4,095 bytes' => sub {
    # The hidden folder beside it would pass the system's 4,096 bytes.
    my $deep = $dir;
    while ( length($deep) + 251 + 1 + 20 <= 4095 ) {
        $deep .= '/' . ( 'd' x 250 );
        mkdir $deep or die "$deep: $!";
    }
    my $file = "$deep/" . ( 'g' x ( 4095 - length($deep) - 1 - 4 ) ) . '.bin';
    is( length $file, 4095, 'a path of 4,095 bytes' );
    my ( $ok, $lines ) = run_request( URL => "$base/data.bin", FileName => $file );
    is( $ok,    1,  'true' );
    is( $lines, '', 'no message' );
    ok( slurp($file) eq $payload, 'the file holds the bytes served' );
    opendir( my $d, $deep ) or die;
    is_deeply( [ grep { /^\./ && !/^\.\.?\z/ } readdir $d ], [], 'no temporary left' );
};

subtest 'GET into Destination' => sub {
    my ( $ok, $lines, $http ) = run_request( Request => 'GET', URL => "$base/text", ReturnType => 'STREAM' );
    is( $ok,                       1,                        'true' );
    is( $http->Get('Destination'), "line one\r\nline two", 'the reply text, byte for byte' );
};

subtest 'POST of a file' => sub {
    my $file = "$dir/upload.bin";
    open( my $out, '>:raw', $file ) or die;
    print {$out} $payload;
    close $out;
    my ( $ok, $lines ) = run_request( Request => 'POST', URL => "$base/upload", filename => $file, ReturnType => 'FILE' );
    is( $ok, 1, 'true' );
    ok( slurp("$dir/received") eq $payload, 'the server got the file bytes' );

    ( $ok, $lines ) = run_request( Request => 'POST', URL => "$base/upload", FileName => $file );
    is( $ok, 0, 'the upload file is "filename": "FileName" is not read' );
};

subtest 'failures answer false with one ERROR and leave no file' => sub {
    my $old = "$dir/kept.bin";
    open( my $out, '>:raw', $old ) or die;
    print {$out} 'old contents';
    close $out;
    my @cases = (
        [ 'error status', { URL => "$base/missing", FileName => "$dir/missing.bin" }, qr/404 Not Found/, "$dir/missing.bin" ],
        [ 'error status keeps an older file', { URL => "$base/missing", FileName => $old }, qr/404/ ],
        [ 'refused connection', { URL => "http://127.0.0.1:$closed_port/data.bin", FileName => "$dir/refused.bin" },
            qr/127\.0\.0\.1:$closed_port/, "$dir/refused.bin" ],
        [ 'folder that does not exist', { URL => "$base/data.bin", FileName => "$dir/none/x.bin" }, qr/Cannot write/,
            "$dir/none/x.bin" ],
        [ 'STREAM with an error status', { URL => "$base/missing", ReturnType => 'STREAM' }, qr/404/ ],
        [ 'upload of a missing file', { Request => 'POST', URL => "$base/upload", filename => "$dir/absent" },
            qr/Cannot read/ ],
        [ 'no URL', { FileName => "$dir/x.bin" }, qr/URL/ ],
        [ 'unknown request', { Request => 'PUT', URL => "$base/text" }, qr/PUT/ ],
    );
    for my $case (@cases) {
        my ( $label, $property, $reason, $absent ) = @$case;
        my ( $ok, $lines ) = run_request(%$property);
        is( $ok, 0, "$label: false" );
        my @lines = split /\n/, $lines;
        is( scalar @lines, 1, "$label: one message" );
        like( $lines[0] // '', qr/^Callback=MESSAGE,Type=ERROR,Category=HTTP,Message=.*$reason/, "$label: why" );
        ok( !-e $absent, "$label: no file" ) if $absent;
    }
    is( slurp($old), 'old contents', 'the older file is as it was' );
    is_deeply( [ leftovers() ], [], 'no temporary file left' );
};

SKIP: {
    skip 'TZ_STAGE_DIR is not set: progress needs libTzWin32.so of a build (ctest sets it)', 1
      unless $ENV{TZ_STAGE_DIR};
    $KELO::InstallDir = $ENV{TZ_STAGE_DIR};
    require KELO::Win32;
    skip 'libTzWin32.so is not built', 1 unless KELO::Win32::available();
    my @received;
    my $reply  = 1;
    my $window = KELO::Win32::create_text_window( sub { push @received, $_[1]; return $reply } );
    $root->Set( 'WinCallbackHandle', $window );

    subtest 'progress through callback messages; a cancel stops the transfer' => sub {
        my $file = "$dir/progress.bin";
        my ($ok) = run_request( URL => "$base/data.bin", FileName => $file );
        is( $ok, 1, 'true' );
        my @progress = grep { /Type=PROGRESS/ } @received;
        ok( @progress > 2, 'several PROGRESS lines' );
        like( $progress[0], qr/^Callback=MESSAGE,Type=PROGRESS,Category=Progress,Message=Downloading \Q$base\E\/data\.bin,Percent=/,
            'the task names the address' );
        like( $progress[-1], qr/Percent=100$/, 'the last says 100 %' );
        my @percent = map { /Percent=([\d.]+)/ ? $1 : -1 } @progress;
        is_deeply( \@percent, [ sort { $a <=> $b } @percent ], 'rising' );

        @received = ();
        $reply    = 0;
        my $cancelled = "$dir/cancelled.bin";
        my ( $result, $lines ) = run_request( URL => "$base/data.bin", FileName => $cancelled );
        $reply = 1;
        is( $result, 0, 'a cancel answer makes it false' );
        is( scalar( grep { /Type=PROGRESS/ } @received ), 1, 'no progress after the cancel' );
        is( scalar( grep { /Type=ERROR/ } @received ),    0, 'and no error box: the user asked for it' );
        ok( !-e $cancelled, 'no file' );
        is_deeply( [ leftovers() ], [], 'no temporary file left' );
    };
    $root->Set( 'WinCallbackHandle', 0 );
    KELO::Win32::destroy_text_window($window);
}

done_testing;
