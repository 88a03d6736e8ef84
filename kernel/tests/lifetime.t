# Objects go away when their last reference goes: the back links to the root
# are weak, so no create, clone or restore cycle leaves objects behind.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Temp qw(tempdir);
use Scalar::Util qw(weaken);

use KeloTestClasses;

# Saves go through the C++ writer's holds, a library of the staged program.
$KELO::InstallDir = $ENV{TZ_STAGE_DIR};

my $folder = tempdir( CLEANUP => 1 );
my $start  = KELO::Object::LiveCount();

subtest 'a root and everything made under it' => sub {
    my $root = KELO->keloObjectNew();
    is( KELO::Object::LiveCount(), $start + 2, 'the root and its HistoryObj' );
    for my $round ( 1 .. 3 ) {
        my $top = $root->ObjectNew( 'PackageName', 'Test::Child' );
        $top->Set( 'Part',  $root->ObjectNew( 'PackageName', 'Test::Sample' ) );
        $top->Set( 'Parts', [ map { $root->ObjectNew( 'PackageName', 'Test::Sample' ) } 1 .. 3 ] );
        $top->Get('Part')->Set( 'Part', $root->ObjectNew( 'PackageName', 'KELO::Progress' ) );
        is( KELO::Object::LiveCount(), $start + 8, "round $round: six more objects" );
        my $clone = $root->keloObjectClone( 'Source', $top );
        $top->keloObjectSave( 'Destination', "$folder/round.kelo" );
        my $restored = $root->keloObjectRestore( 'Source', "$folder/round.kelo" );
        is( KELO::Object::LiveCount(), $start + 20, 'a clone and a restored copy: twelve more' );
        $top->CollapseCollection( 'Parts', 0 );
        is( KELO::Object::LiveCount(), $start + 19, 'collapsing an element frees its object' );
        $top->Clear( 'Parts', -1 );
        $top->Remove('Part');
        is( KELO::Object::LiveCount(), $start + 15, 'Clear and Remove free theirs' );
    }
    is( KELO::Object::LiveCount(), $start + 2, 'back to the root and HistoryObj' );

    my $watch = $root->Get('HistoryObj');
    weaken($watch);
    undef $root;
    ok( !defined $watch, 'dropping the root frees its HistoryObj' );
};

is( KELO::Object::LiveCount(), $start, 'back to the start' );

subtest 'an object may outlive its root' => sub {
    my $root   = KELO->keloObjectNew();
    my $orphan = $root->ObjectNew( 'PackageName', 'Test::Sample', 'Name', 'kept' );
    undef $root;
    is( KELO::Object::LiveCount(), $start + 1, 'the root went, the object it made stays' );
    ok( !defined $orphan->Get('KELO'), 'its root link is now undef' );
    is( $orphan->Get('Name'), 'kept', 'it still works' );
    ok( !eval { $orphan->ObjectNew( 'PackageName', 'Test::Sample' ) }, 'but makes no objects' );
    like( $@, qr/its root object no longer exists/, 'message' );
    ok( !eval { $orphan->keloObjectClone( 'Source', $orphan ) }, 'nor clones' );
};

is( KELO::Object::LiveCount(), $start, 'back to the start again' );

subtest 'failures free what they made' => sub {
    my $root = KELO->keloObjectNew();
    my $count = KELO::Object::LiveCount();
    eval { $root->ObjectNew( 'PackageName', 'Test::Sample', 'Count', 'bad' ) };
    is( KELO::Object::LiveCount(), $count, 'a refused ObjectNew' );
    my $big = $root->ObjectNew( 'PackageName', 'Test::Sample' );
    $big->Set( 'Part', $root->ObjectNew( 'PackageName', 'Test::Sample' ) );
    # A cycle built by hand, past the checks of Set, must not hang the save.
    $big->Get('Part')->{_values}{Part} = $big;
    ok( !eval { $big->keloObjectSave( 'Destination', "$folder/cycle.kelo" ) }, 'a cycle is refused' );
    like( $@, qr/holds itself through its properties/, 'message' );
    ok( !-e "$folder/cycle.kelo", 'no file written' );
    $big->Get('Part')->{_values}{Part} = undef;
};

is( KELO::Object::LiveCount(), $start, 'and at the end' );

done_testing;
