# The grid rows of the test-control editors: a holder whose object lists
# come into being when first named, the channel-limit row, and the rows of
# Ruxa hardware types with a generic class for types nobody declared.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;

use KELO;

my $root = KELO->keloObjectNew();

subtest 'holder lists are made on demand' => sub {
    my $holder = $root->ObjectNew( 'PackageName', 'KELO::KeloObject' );
    is( $holder->GetSize( 'XDMS_LOLEV', -1 ), 0, 'an unknown name reads as an empty list' );
    my $row = $root->ObjectNew( 'PackageName', 'KELO::Ruxa::FCChan' );
    $holder->Set( 'FCChans', $row, 0 );
    is( $holder->GetSize( 'FCChans', -1 ), 1, 'an element written grows the new list' );
    is( $holder->Get( 'FCChans', 0 ), $row, 'and holds the object' );
    ok( ( grep { $_ eq 'FCChans' } @{ $holder->Get('!_!AllProperties') } ), 'the list is listed' );
    ok( !eval { $holder->Set( 'FCChans', 'text', 1 ); 1 }, 'a list of objects refuses text' );
    my $copy = $root->keloObjectClone( Source => $holder );
    is( $copy->GetSize( 'FCChans', -1 ), 1, 'a clone keeps the lists' );
};

subtest 'channel-limit row' => sub {
    my $row = $root->ObjectNew( 'PackageName', 'KELO::Ruxa::FCChan' );
    is_deeply( $row->Get('SheetOrder'), [qw(ChanName LowerLimit UpperLimit)], 'columns' );
    $row->Set( 'LowerLimit', '-2.5', -1 );
    is( $row->Get('LowerLimit'), -2.5, 'limits are numbers' );
    ok( !eval { $row->Set( 'UpperLimit', 'high', -1 ); 1 }, 'and refuse text' );
    $row->Set( 'FSMax', '250', -1 );
    is( $row->Get('FSMax'), 250, 'a live display limit is a number too' );
};

subtest 'hardware rows' => sub {
    my $lolev = $root->ObjectNew( 'PackageName', 'KELO::Ruxa::XDMS_LOLEV' );
    is( $lolev->Get('ObjectType'), 'XDMS_LOLEV', 'a declared type' );
    ok( ( grep { $_ eq 'Excitation' } @{ $lolev->Get('SheetOrder') } ), 'a bridge input shows its excitation' );
    my $other = $root->ObjectNew( 'PackageName', 'KELO::Ruxa::XDMS_CAN' );
    is( $other->Get('ObjectType'), 'XDMS_CAN', 'an undeclared type gets the generic row' );
    is( $other->Get('SheetOrder', 0), 'ID_1', 'whose first column is the channel name' );
    $other->Set( 'FS_Max_1', '2500.0', -1 );
    is( $other->Get('FS_Max_1'), '2500.0', 'setup values stay text as written' );
    ok( !eval { $root->ObjectNew( 'PackageName', 'KELO::Ruxa::bad name' ); 1 }, 'not any text makes a class' );
    ok( !eval { $root->ObjectNew( 'PackageName', 'KELO::Nothing' ); 1 }, 'nor any other prefix' );
};

done_testing();
