# The kernel's writer of whole files: a live write's hold refuses every other
# write of the file; the hidden folder a write that ended half-way left goes
# when the next write takes its hold over; names up to 255 bytes are written,
# their hidden folder named by the name's first bytes and a hash.

use strict;
use warnings;
use Test::More;
use File::Temp qw(tempdir);

use Fcntl ();
use POSIX ();

use KELO::ReplacedFile;

$KELO::InstallDir = $ENV{TZ_STAGE_DIR};
plan skip_all => 'needs the staged libTzWriteHold.so (TZ_STAGE_DIR)'
  unless defined $KELO::InstallDir && -f "$KELO::InstallDir/libTzWriteHold.so";

my $folder = tempdir( CLEANUP => 1 );

sub write_file {
    my ( $path, $text ) = @_;
    open my $out, '>:raw', $path or die "$path: $!";
    print {$out} $text;
    close $out;
}

sub slurp { open my $in, '<:raw', $_[0] or return undef; local $/; return scalar <$in> }

sub names { opendir my $d, $folder or die; my @n = sort grep { !/^\.\.?\z/ } readdir $d; return \@n }

# Begins a write of $path in a child process; the child prints "held" (or
# why not) and then ends as $end says: "kill" waits to be killed, "exit"
# ends at once without a commit, as a power cut would end it.
sub write_in_child {
    my ( $path, $end ) = @_;
    my $pid = open( my $child, '-|' ) // die;
    if ( !$pid ) {
        my ( $write, $why ) = KELO::ReplacedFile->new($path);
        if ($write) {
            open my $out, '>:raw', $write->written or die;
            print {$out} 'half';
            close $out;
        }
        print $write ? "held\n" : "$why\n";
        close STDOUT;
        POSIX::_exit(0) if $end eq 'exit';
        sleep 30;
        POSIX::_exit(0);
    }
    my $said = <$child>;
    return ( $pid, $child, $said );
}

my $host = ( POSIX::uname() )[1];

subtest 'a live write holds the file; an ended one is taken over' => sub {
    write_file( "$folder/data.quf", 'old' );
    write_file( "$folder/.data.quf.writing-Ab3xYz", 'left by an earlier version' );
    write_file( "$folder/.other.quf.writing-Ab3xYz", q{another file's} );
    my ( $ended, $gone, $said ) = write_in_child( "$folder/data.quf", 'exit' );
    is( $said, "held\n", 'a write that ended half-way' );
    close $gone;
    my @left = grep { /\A\.data\.quf\.(?:hold|writing-(?!Ab3xYz)\w{6})\z/ } @{ names() };
    is( scalar @left, 2, 'left its hold and its hidden folder' );

    my ( $pid, $holder, $held ) = write_in_child( "$folder/data.quf", 'kill' );
    is( $held, "held\n", 'another process takes the abandoned hold over' );
    my ( $ok, $why ) = KELO::ReplacedFile->write_bytes( "$folder/data.quf", 'new' );
    ok( !$ok, 'the write is refused while it is held' );
    is( $why,
            "Cannot write $folder/data.quf: another copy of the program (process $pid on this machine, '$host') "
          . "is writing it now ('.data.quf.hold' beside it says so); try again when that write has ended",
        'in words that name the process and the machine' );
    is( KELO::ReplacedFile::why_kept("$folder/data.quf"), substr( $why, length "Cannot write $folder/data.quf: " ),
        'a removal is kept back alike' );
    is( slurp("$folder/data.quf"), 'old', 'the file is as it was' );
    kill 'KILL', $pid;
    close $holder;
    ( $ok, $why ) = KELO::ReplacedFile->write_bytes( "$folder/data.quf", 'new' );
    ok( $ok, 'once its writer is gone, the write goes on' ) or diag $why;
    is( slurp("$folder/data.quf"), 'new', 'and is in place' );
    is_deeply(
        names(),
        [ '.data.quf.writing-Ab3xYz', '.other.quf.writing-Ab3xYz', 'data.quf' ],
        'the hidden folders the holds named are gone; look-alikes stay'
    );
    unlink "$folder/.other.quf.writing-Ab3xYz", "$folder/.data.quf.writing-Ab3xYz", "$folder/data.quf";
};

subtest 'a write in progress holds its folder' => sub {
    my $write = KELO::ReplacedFile->new("$folder/busy.quf");
    ok( $write, 'begun' );
    is( KELO::ReplacedFile::remove_abandoned( $folder, 'busy.quf' ), 0, 'another write leaves it alone' );
    ok( -d $write->folder, 'still there' );
    write_file( $write->written, 'whole' );
    ok( scalar $write->commit, 'put in place' );
    is_deeply( names(), ['busy.quf'], 'nothing left beside it' );
    unlink "$folder/busy.quf";
};

subtest 'names up to 255 bytes' => sub {
    for my $bytes ( 200, 201, 238, 255 ) {
        for my $unit ( 'n', "\xc3\xbc" ) {
            my $name = $unit x int( ( $bytes - 4 ) / length $unit );
            $name = ( 'a' x ( $bytes - 4 - length $name ) ) . $name . '.quf';
            is( length $name, $bytes, "a name of $bytes bytes" );
            my ( $ok, $why ) = KELO::ReplacedFile->write_bytes( "$folder/$name", 'x' );
            ok( $ok, "$bytes bytes written" ) or diag $why;
            ok( -f "$folder/$name", "$bytes bytes in place" );
            my $stem = KELO::ReplacedFile::temporary_stem($name);
            cmp_ok( length($stem) + length('.writing-XXXXXX'), '<=', 255, "$bytes bytes: its hidden folder's name fits" );
            unlink "$folder/$name";
        }
    }
    my ( $write, $why ) = KELO::ReplacedFile->new( "$folder/" . ( 'n' x 256 ) );
    ok( !$write, 'a name of 256 bytes is refused' );
    like( $why, qr/: the name is too long\z/, 'and says why' );
    is_deeply( names(), [], 'nothing left' );
};

subtest 'the release before the holds leaves a live hidden folder alone' => sub {
    # That release removed every hidden folder of a file whose lock it could take.
    my $earlier_clean_up = sub {
        opendir my $d, $folder or die;
        my $removed = 0;
        for my $entry ( grep { /\A\.kept\.quf\.writing-\w{6}\z/ } readdir $d ) {
            sysopen( my $handle, "$folder/$entry", Fcntl::O_RDONLY() ) or next;
            next unless flock( $handle, Fcntl::LOCK_EX() | Fcntl::LOCK_NB() );
            opendir my $inside, "$folder/$entry" or next;
            unlink map { "$folder/$entry/$_" } grep { !/\A\.\.?\z/ } readdir $inside;
            $removed += rmdir "$folder/$entry";
        }
        return $removed;
    };
    my $write = KELO::ReplacedFile->new("$folder/kept.quf");
    ok( $write, 'begun' );
    write_file( $write->written, 'being written' );
    is( $earlier_clean_up->(), 0, 'its clean-up takes no lock of it' );
    ok( -f $write->written, 'what is written stays' );
    ok( scalar $write->commit, 'put in place' );
    is( slurp("$folder/kept.quf"), 'being written', 'whole' );
    is_deeply( names(), ['kept.quf'], 'nothing left beside it' );
    unlink "$folder/kept.quf";
};

subtest 'a write whose hold another copy took over is not put in place' => sub {
    write_file( "$folder/taken.quf", 'old' );
    my $write = KELO::ReplacedFile->new("$folder/taken.quf");
    ok( $write, 'begun' );
    write_file( $write->written, 'mine' );
    # Another copy that took the write over (its hold went unchanged for
    # long, as another machine saw it) and writes now.
    unlink "$folder/.taken.quf.hold";
    my ( $pid, $holder, $held ) = write_in_child( "$folder/taken.quf", 'kill' );
    is( $held, "held\n", 'the other copy holds it' );
    my ( $ok, $why ) = $write->commit;
    ok( !$ok, 'the write is not put in place' );
    is( $why,
            "Cannot write $folder/taken.quf: another copy of the program (process $pid on this machine, '$host') "
          . "took it over while it was written ('.taken.quf.hold' beside it says so)",
        'and says who took it' );
    is( slurp("$folder/taken.quf"), 'old', 'the file is as it was' );
    kill 'KILL', $pid;
    close $holder;
    ok( scalar KELO::ReplacedFile->write_bytes( "$folder/taken.quf", 'new' ), 'the next write goes on' );
    is_deeply( names(), ['taken.quf'], 'nothing left beside it' );
    unlink "$folder/taken.quf";
};

# Folders of 250 bytes below $folder, as deep as leaves room for a name of
# at least $room bytes in a path of $bytes.
sub deep_folder {
    my ( $bytes, $room ) = @_;
    my $deep = $folder;
    while ( length($deep) + 251 + 1 + $room <= $bytes ) {
        $deep .= '/' . ( 'd' x 250 );
        mkdir $deep or -d $deep or die "$deep: $!";
    }
    return $deep;
}

subtest 'paths up to the system\'s limit' => sub {
    # The hidden folder's path, and the path written in it, pass 4,096 bytes.
    for my $bytes ( 4095, 4094, 4080 ) {
        my $deep = deep_folder( $bytes, 20 );
        my $name = 'p' x ( $bytes - length($deep) - 1 - 4 ) . '.quf';
        my $path = "$deep/$name";
        is( length $path, $bytes, "a path of $bytes bytes" );
        my $write = KELO::ReplacedFile->new($path);
        ok( $write, "$bytes bytes: begun" ) or next;
        cmp_ok( length $write->written, '<', 4096, "$bytes bytes: the path written fits" );
        # A companion beside it, named from the file's name.
        ( my $companion = $write->written ) =~ s/\.quf\z/.idx/;
        write_file( $write->written, 'long' );
        write_file( $companion, 'index' );
        like( KELO::ReplacedFile::claim( 'INFO', "wrote $companion" ), qr{\Awrote \Q$deep\E/p+\.idx\z},
            "$bytes bytes: a message names the file's own place" );
        ok( scalar $write->commit, "$bytes bytes: put in place" );
        open my $in, '<', $path or die "$path: $!";
        is( scalar <$in>, 'long', "$bytes bytes: the file holds what was written" );
        ok( -f substr( $path, 0, -4 ) . '.idx', "$bytes bytes: its companion is beside it" );
        opendir my $d, $deep or die;
        is_deeply( [ grep { /^\./ && !/^\.\.?\z/ } readdir $d ], [], "$bytes bytes: no hidden temporary left" );
        unlink $path, substr( $path, 0, -4 ) . '.idx';
    }
    my $deep = deep_folder( 4096, 4 );
    my ( $write, $why ) = KELO::ReplacedFile->new( "$deep/" . ( 'n' x ( 4096 - length($deep) - 1 ) ) );
    ok( !$write, 'a path of 4,096 bytes is refused' );
    like( $why, qr/: the name is too long\z/, 'and says why' );
};

done_testing();
