# List properties: element writes that grow the list, index -1 for the whole
# list, CollapseCollection, ExpandCollection, Clear and GetSize.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;

use KeloTestClasses;

my $root = KELO->keloObjectNew();
my $list = $root->ObjectNew( 'PackageName', 'Test::Sample' );

is_deeply( $list->Get('Values'), [ 1, 2 ], 'a new object starts with the declared Default list' );
my $other = $root->ObjectNew( 'PackageName', 'Test::Sample' );
$other->Set( 'Values', 9, 0 );
is_deeply( $list->Get('Values'), [ 1, 2 ], 'each object has its own copy of the Default' );

subtest 'element writes' => sub {
    $list->Set( 'Values', '3.5', 1 );
    is_deeply( $list->Get('Values'), [ 1, 3.5 ], 'index 1 replaced, text coerced' );
    $list->Set( 'Values', 8, 4 );
    is_deeply( $list->Get('Values'), [ 1, 3.5, undef, undef, 8 ], 'past the end grows, the gap is undef' );
    for my $write ( [ 'a value', sub { $list->Set( 'Values', 1, 2_000_000_000 ) } ],
        [ 'an attribute', sub { $list->Set( 'Values', 'x', 2_000_000_000, 'DisplayChoices' ) } ] )
    {
        ok( !eval { $write->[1]->(); 1 }, "$write->[0]: a gap no memory holds is refused" );
        like( $@, qr/index 2000000000 is past the end \(size \d+\) by more than 1000000 elements/, 'saying so' );
    }
    is( $list->GetSize( 'Values', -1 ), 5, 'and the list is as it was' );
    is( $list->GetSize( 'Values', -1 ), 5, 'GetSize -1 counts the list' );
    is( $list->Get( 'Values', 4 ), 8, 'Get of one element' );
    ok( !eval { $list->Get( 'Values', 5 ) }, 'Get past the end dies' );
    like( $@, qr/^Test::Sample Get: property 'Values': index 5 is past the end \(size 5\)/, 'message' );
    ok( !eval { $list->Set( 'Values', 'x', 0 ) }, 'element coercion applies' );
    ok( !eval { $list->Set( 'Values', [ 1, 2 ], 0 ) }, 'an element takes one value' );
};

subtest 'index -1 replaces the whole list' => sub {
    $list->Set( 'Values', [ '1', 2.5, '-3' ], -1 );
    is_deeply( $list->Get('Values'), [ 1, 2.5, -3 ], 'a list, every element coerced' );
    ok( !eval { $list->Set( 'Values', [ 4, 'bad' ], -1 ) }, 'one bad element refuses the list' );
    is_deeply( $list->Get('Values'), [ 1, 2.5, -3 ], 'and leaves the old list' );
    $list->Set( 'Names', 'only', -1 );
    is_deeply( $list->Get('Names'), ['only'], 'a plain value makes a one-element list' );
    $list->Set( 'Names', undef, -1 );
    is_deeply( $list->Get('Names'), [], 'undef makes an empty list' );
    my $copy = $list->Get('Values');
    push @$copy, 99;
    is( $list->GetSize('Values'), 3, 'the list Get hands out is a copy' );
};

subtest 'collapse and expand' => sub {
    $list->Set( 'Names', [qw(a b c d)] );
    ok( $list->CollapseCollection( 'Names', 1 ), 'collapse index 1' );
    is_deeply( $list->Get('Names'), [qw(a c d)], 'later elements move down' );
    ok( $list->ExpandCollection( 'Names', 1 ), 'expand index 1' );
    is_deeply( $list->Get('Names'), [ 'a', undef, 'c', 'd' ], 'an undef element is inserted' );
    $list->ExpandCollection( 'Names', -1 );
    $list->ExpandCollection( 'Names', 10 );
    is( $list->GetSize('Names'), 6, '-1 and past the end append' );
    ok( !eval { $list->CollapseCollection( 'Names', 6 ) }, 'collapse past the end dies' );
    $list->CollapseCollection( 'Names', -1 );
    is_deeply( $list->Get('Names'), [], 'collapse -1 empties' );
    for my $method (qw(CollapseCollection ExpandCollection)) {
        ok( !eval { $list->$method( 'Count', 0 ) }, "$method on a scalar dies" );
        like( $@, qr/^Test::Sample $method: property 'Count': is not a collection/, 'message' );
    }
};

subtest 'Clear' => sub {
    $list->Set( 'Names', [qw(a b c)] );
    $list->Clear( 'Names', 1 );
    is_deeply( $list->Get('Names'), [ 'a', undef, 'c' ], 'index i: the element becomes undef' );
    is( $list->GetSize( 'Names', 1 ), 0, 'and has size 0' );
    $list->Clear( 'Names', -1 );
    is_deeply( $list->Get('Names'), [], 'index -1 empties a collection' );
    $list->Set( 'Name', 'x' );
    $list->Clear( 'Name', -1 );
    ok( !defined $list->Get('Name'), 'index -1 on a scalar: undef' );
    ok( !eval { $list->Clear( 'Names', 0 ) }, 'an element past the end dies' );
};

subtest 'GetSize' => sub {
    $list->Set( 'Name', 'four' );
    $list->Set( 'Gain', -2.25 );
    $list->Set( 'Names', [ 'ab', "caf\x{e9}", "\x{263a}" ] );
    is( $list->GetSize('Name'),         4, 'text length' );
    is( $list->GetSize('Gain'),         5, 'a number: the length of its text' );
    is( $list->GetSize( 'Names', 0 ),   2, 'an element' );
    is( $list->GetSize( 'Names', 2 ),   3, 'counted in UTF-8 bytes, as keloapi copies them' );
    $list->Set( 'Name', undef );
    is( $list->GetSize('Name'), 0, 'undef: 0' );
    $list->Set( 'Part', $other );
    is( $list->GetSize('Part'), 1, 'an object: 1' );
};

done_testing;
