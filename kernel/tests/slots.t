# Get with its fourth argument true hands out a reference to the scalar that
# the object stores, the borrowed handle keloapi gives out: writing through it
# must change the object itself.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use Scalar::Util qw(refaddr isweak);

use KeloTestClasses;

my $root   = KELO->keloObjectNew();
my $sample = $root->ObjectNew( 'PackageName', 'Test::Sample' );
my $part   = $root->ObjectNew( 'PackageName', 'Test::Sample', 'Name', 'part' );

subtest 'a scalar property' => sub {
    my $slot = $sample->Get( 'Name', -1, undef, 1 );
    is( ref $slot, 'SCALAR', 'a scalar reference' );
    $$slot = 'written through the slot';
    is( $sample->Get('Name'), 'written through the slot', 'the object sees the write' );
    $sample->Set( 'Name', 'set later' );
    is( $$slot, 'set later', 'a later Set shows through the same slot' );
};

subtest 'an object property' => sub {
    $sample->Set( 'Part', $part );
    my $slot = $sample->Get( 'Part', -1, undef, 1 );
    is( ref $slot, 'REF', 'a reference to the stored reference' );
    is( refaddr $$slot, refaddr $part, 'which holds the object' );
    is( refaddr $slot, refaddr $sample->Get( 'Part', -1, undef, 1 ), 'the same slot on every call' );
};

subtest 'a list element' => sub {
    $sample->Set( 'Parts', [ $part, $part ] );
    my $slot = $sample->Get( 'Parts', 1, undef, 1 );
    $$slot = undef;
    is_deeply( [ map { defined $_ ? 'object' : 'none' } @{ $sample->Get('Parts') } ], [ 'object', 'none' ],
        'writing element 1 through its slot' );
    ok( !eval { $sample->Get( 'Parts', 2, undef, 1 ) }, 'no slot past the end' );
};

subtest 'the root link' => sub {
    my $slot = $sample->Get( 'KELO', -1, undef, 1 );
    is( refaddr $$slot, refaddr $root, 'the slot holds the root' );
    ok( isweak($$slot), 'weakly: the link keeps nothing alive' );
    my $root_slot = $root->Get( 'KELO', -1, undef, 1 );
    is( refaddr $$root_slot, refaddr $root, "the root's own link is itself" );
    my $history = $root->Get( 'HistoryObj', -1, undef, 1 );
    is( ref $$history, 'KELO::History', 'HistoryObj slot of the root' );
};

done_testing;
