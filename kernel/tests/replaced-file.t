# The kernel's writer of whole files: the hidden folders and files a write
# that ended half-way left are removed by the next write of the same file,
# unless a live writer holds their lock; names up to 255 bytes are written,
# their hidden folder named by the name's first bytes and a hash.

use strict;
use warnings;
use Test::More;
use Fcntl qw(:flock O_RDONLY);
use File::Temp qw(tempdir);

use KELO::ReplacedFile;

my $folder = tempdir( CLEANUP => 1 );

sub write_file {
    my ( $path, $text ) = @_;
    open my $out, '>:raw', $path or die "$path: $!";
    print {$out} $text;
    close $out;
}

sub names { opendir my $d, $folder or die; my @n = sort grep { !/^\.\.?\z/ } readdir $d; return \@n }

subtest 'the next write removes what an ended write left' => sub {
    write_file( "$folder/data.quf", 'old' );
    mkdir "$folder/.data.quf.writing-Ab3xYz" or die;
    write_file( "$folder/.data.quf.writing-Ab3xYz/data.quf", 'half' );
    write_file( "$folder/.data.quf.writing-F1le00", 'half' );
    write_file( "$folder/.data.quf.writing-Held01", 'a live write' );
    write_file( "$folder/.other.quf.writing-Ab3xYz", q{another file's} );
    sysopen( my $held, "$folder/.data.quf.writing-Held01", O_RDONLY ) or die;
    flock( $held, LOCK_EX ) or die;
    my ( $ok, $why ) = KELO::ReplacedFile->write_bytes( "$folder/data.quf", 'new' );
    ok( $ok, 'written' ) or diag $why;
    is_deeply( names(), [ '.data.quf.writing-Held01', '.other.quf.writing-Ab3xYz', 'data.quf' ],
        'the abandoned folder and file are gone, the held one and another file\'s stay' );
    close $held;
    is( KELO::ReplacedFile::remove_abandoned( $folder, 'data.quf' ), 1, 'once its writer is gone, it goes' );
    unlink "$folder/.other.quf.writing-Ab3xYz", "$folder/data.quf";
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

done_testing();
