# Set and Get of every Type: coercion of what keloapi sends, refusals with a
# message that names the class, method and property, and "Limits".

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use Scalar::Util qw(refaddr);

use KeloTestClasses;

# Objects compare by identity, lists by content.
sub comparable { my ($value) = @_; return ref $value && ref $value ne 'ARRAY' ? refaddr $value : $value }

my $root   = KELO->keloObjectNew();
my $sample = $root->ObjectNew( 'PackageName', 'Test::Sample' );

subtest 'accepted values are stored in the form of their Type' => sub {
    my @cases = (
        # property, value set, value read back
        [ 'Name',    'text, with comma', 'text, with comma' ],
        [ 'Name',    42,                 '42' ],
        [ 'Count',   '17',               17 ],
        [ 'Count',   '2.9',              2 ],
        [ 'Count',   3.99,               3 ],
        [ 'Count',   ' 12 ',             12 ],
        [ 'Gain',    '-2.5e0',           -2.5 ],
        [ 'Gain',    7,                  7 ],
        [ 'Offset',  '1e300',            1e300 ],
        [ 'Enabled', 1,                  -1 ],
        [ 'Enabled', -1,                 -1 ],
        [ 'Enabled', 0,                  0 ],
        [ 'Enabled', 'True',             -1 ],
        [ 'Enabled', 'fAlSe',            0 ],
        [ 'Enabled', 'TRUE',             -1 ],
    );
    for my $case (@cases) {
        my ( $name, $value, $expected ) = @$case;
        ok( $sample->Set( $name, $value, -1, undef ), "Set $name '$value'" );
        is( $@, '', 'no error left after a call that worked' );
        is( $sample->Get( $name, -1, undef ), $expected, "$name reads '$expected'" );
    }
};

subtest 'LONG truncates toward zero' => sub {
    $sample->Set( 'Offset', 0 );
    my $wide = $root->ObjectNew( 'PackageName', 'Test::Child' );
    for my $case ( [ '-2.7', -2 ], [ -0.5, 0 ], [ '99.99', 99 ] ) {
        $wide->Set( 'Extra', $case->[0] );
        is( $wide->Get('Extra'), $case->[1], "$case->[0] -> $case->[1]" );
    }
};

subtest 'refused values die naming class, method and property, and keep the old value' => sub {
    $sample->Set( 'Count', 5 );
    $sample->Set( 'Enabled', 0 );
    $sample->Set( 'Gain', 1 );
    my @cases = (
        [ 'Count',   'abc',      qr/^Test::Sample Set: property 'Count': Type LONG expects a number/ ],
        [ 'Count',   '',         qr/property 'Count': Type LONG expects a number/ ],
        [ 'Count',   '0x10',     qr/property 'Count'/ ],
        [ 'Count',   'Inf',      qr/property 'Count': Type LONG expects a finite number/ ],
        [ 'Gain',    '1,5',      qr/property 'Gain': Type DOUBLE expects a number/ ],
        [ 'Enabled', 'yes',      qr/property 'Enabled': Type BOOL expects a number, True or False/ ],
        [ 'Name',    [ 1, 2 ],   qr/property 'Name': Type STRING expects a single STRING value/ ],
        [ 'Part',    'text',     qr/property 'Part': Type OBJECT expects a Kelo object/ ],
        [ 'Part',    bless( {}, 'Other' ), qr/property 'Part': Type OBJECT/ ],
        [ 'Count',   101,        qr/property 'Count': 101 is outside the limits \[0, 100\]/ ],
        [ 'Count',   -1,         qr/outside the limits/ ],
        [ 'Gain',    '10.5',     qr/property 'Gain': 10.5 is outside the limits \[-10, 10\]/ ],
        [ 'Mode',    'fast',     qr/property 'Mode': 'fast' is not one of the allowed values \(Fast, Slow\)/ ],
        [ 'Window',  3,          qr/property 'Window': '3' is not one of the allowed values \(0, 2, 5\)/ ],
        [ '!_!AllProperties', 'x', qr/property '!_!AllProperties': is read-only/ ],
        [ 'KELO',    $root,      qr/property 'KELO': the root link is fixed/ ],
    );
    for my $case (@cases) {
        my ( $name, $value, $message ) = @$case;
        my $before = $sample->Get( $name, -1 );
        ok( !eval { $sample->Set( $name, $value, -1 ); 1 }, "Set $name refuses " . ( ref $value || "'$value'" ) );
        like( $@, $message, 'message' );
        like( $@, qr/\n\z/, 'one line ending in a line feed' );
        is_deeply( comparable( $sample->Get( $name, -1 ) ), comparable($before), "$name unchanged" );
    }
};

subtest 'values inside the limits and undef pass' => sub {
    for my $case ( [ 'Count', 0 ], [ 'Count', 100 ], [ 'Gain', -10 ], [ 'Mode', 'Slow' ], [ 'Window', '5' ] ) {
        ok( $sample->Set(@$case), "$case->[0] takes $case->[1]" );
    }
    ok( $sample->Set( 'Count', undef ), 'undef clears a LONG' );
    ok( !defined $sample->Get('Count'), 'and reads undef' );
};

subtest 'per-object Limits override the declaration, open ends allowed' => sub {
    $sample->Set( 'Gain', [ 0, '' ], -1, 'Limits' );
    ok( $sample->Set( 'Gain', 1e6 ), 'no upper limit' );
    ok( !eval { $sample->Set( 'Gain', -0.5 ) }, 'lower limit 0 holds' );
    $sample->Remove('Gain');
    is( $sample->Get('Gain'), 1.5, 'Remove restores the Default' );
    ok( !eval { $sample->Set( 'Gain', 1e6 ) }, 'and the declared limits' );
};

subtest 'a limit written ">0" or "<1" leaves its number out' => sub {
    $sample->Set( 'Gain', [ '>0', '<1' ], -1, 'Limits' );
    for my $case ( [ 0, 0 ], [ -1e-300, 0 ], [ 1e-300, 1 ], [ 0.5, 1 ], [ 1, 0 ], [ 2, 0 ] ) {
        my ( $value, $taken ) = @$case;
        is( !!eval { $sample->Set( 'Gain', $value ) }, !!$taken, "$value " . ( $taken ? 'taken' : 'refused' ) );
        like( $@, qr/property 'Gain': $value is outside the limits \[>0, <1\]/, 'and said' ) unless $taken;
    }
    $sample->Remove('Gain');
};

subtest 'a class whose run checks ranges stores a number outside them' => sub {
    KELO::Class::declare( 'Test::RunChecked', isa => 'Test::Sample', ranges => 'run' );
    my $run = $root->ObjectNew( 'PackageName', 'Test::RunChecked' );
    for my $case ( [ 'Count', 5000 ], [ 'Count', -1 ], [ 'Gain', '10.5' ] ) {
        my ( $name, $value ) = @$case;
        ok( $run->Set( $name, $value, -1 ), "Set $name $value" );
        is( $run->Get($name), $value, 'and reads it back' );
    }
    ok( !eval { $run->Set( 'Count', 'abc', -1 ); 1 }, 'a text that is no number is still refused' );
    ok( !eval { $run->Set( 'Mode', 'fast', -1 ); 1 }, 'and a choice not among the Limits' );
    ok( !eval { $run->Set( 'Window', 3, -1 ); 1 }, 'also of a number' );
    ok( !eval { KELO::Class::declare( 'Test::Bad5', ranges => 'never' ) }, 'ranges is set or run' );
};

subtest 'OBJECT takes kernel objects or nothing' => sub {
    my $part = $root->ObjectNew( 'PackageName', 'Test::Sample', 'Name', 'part' );
    ok( $sample->Set( 'Part', $part ), 'Set an object' );
    is( refaddr $sample->Get('Part'), refaddr $part, 'Get gives the same object' );
    ok( $sample->Set( 'Part', undef ), 'undef stores nothing' );
    ok( !defined $sample->Get('Part'), 'reads undef' );
};

subtest 'storing an object into itself or its own parts is refused (it would leak)' => sub {
    my $outer = $root->ObjectNew( 'PackageName', 'Test::Sample' );
    my $inner = $root->ObjectNew( 'PackageName', 'Test::Sample' );
    $outer->Set( 'Part', $inner );
    ok( !eval { $outer->Set( 'Part', $outer ) }, 'itself' );
    like( $@, qr/would make a cycle/, 'message' );
    ok( !eval { $inner->Set( 'Parts', $outer, 0 ) }, 'its container' );
    ok( !eval { $root->Get('HistoryObj')->Set( 'Loop', $root ) }, 'the root, into an object the root holds' );
};

subtest 'a property the class does not declare becomes a dynamic one' => sub {
    ok( $sample->Set( 'Note', 12.5 ), 'Set an undeclared property' );
    is( $sample->Get( 'Note', -1, 'Type' ),  'STRING', 'plain values make STRING' );
    is( $sample->Get( 'Note', -1, 'Order' ), 'SCALAR', 'one value' );
    is( $sample->Get('Note'), '12.5', 'value' );
    my $part = $root->ObjectNew( 'PackageName', 'Test::Sample' );
    $sample->Set( 'Holder', $part );
    is( $sample->Get( 'Holder', -1, 'Type' ), 'OBJECT', 'an object makes OBJECT' );
    ok( !eval { $sample->Set( 'Fresh', 'x', 2 ) }, 'an index on a new property is refused' );
    ok( !eval { $sample->Get('Fresh') }, 'and nothing was made' );
    like( $@, qr/^Test::Sample Get: property 'Fresh': unknown property/, 'unknown property message' );
};

subtest 'AppendString' => sub {
    $sample->Set( 'Name', 'ab' );
    ok( $sample->AppendString( 'Name', 'cd', -1 ), 'append' );
    is( $sample->Get('Name'), 'abcd', 'text grows' );
    $sample->Set( 'Name', undef );
    $sample->AppendString( 'Name', 'x' );
    is( $sample->Get('Name'), 'x', 'appending to nothing' );
    $sample->Set( 'Names', [ 'a', 'b' ] );
    $sample->AppendString( 'Names', '!', 1 );
    is_deeply( $sample->Get('Names'), [ 'a', 'b!' ], 'an element' );
    ok( !eval { $sample->AppendString( 'Count', '1' ) }, 'not on a LONG' );
    like( $@, qr/property 'Count': appends to text only, its Type is LONG/, 'message' );
    ok( !eval { $sample->AppendString( 'Mode', 'er' ) }, 'the result must fit the Limits' );
    is( $sample->Get('Mode'), 'Slow', 'unchanged' );
};

subtest 'bad indexes and names' => sub {
    for my $index ( -2, 1.5, 'x' ) {
        ok( !eval { $sample->Get( 'Values', $index ) }, "index '$index' refused" );
        like( $@, qr/property 'Values': index '\Q$index\E' is not a whole number/, 'message' );
    }
    ok( !eval { $sample->Get( 'Count', 0 ) }, 'an element of a scalar' );
    like( $@, qr/index 0 given, but it is not a collection/, 'message' );
    ok( !eval { $sample->Set( undef, 1 ) }, 'no name' );
    ok( !eval { $sample->Get( 'Count', -1, 'Colour' ) }, 'unknown attribute' );
    like( $@, qr/unknown attribute 'Colour'/, 'message' );
};

done_testing;
