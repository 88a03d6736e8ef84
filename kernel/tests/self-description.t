# What objects say about themselves: "!_!AllProperties", the attributes with
# per-object overrides, "ObjectType", inheritance, Remove, and the registry.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;

use KeloTestClasses;

my $root  = KELO->keloObjectNew();
my $child = $root->ObjectNew( 'PackageName', 'Test::Child', 'Count', 5 );

my @sample_properties = qw(ObjectType Name Count Gain Offset Enabled Mode Window Part Values Names Parts);

subtest '!_!AllProperties: declaration order, parents first, then dynamic ones as added' => sub {
    is_deeply( $child->Get('!_!AllProperties'), [ @sample_properties, 'Extra' ], 'declared' );
    $child->Set( 'Zeta',  'z' );
    $child->Set( 'Alpha', 'a' );
    is_deeply( $child->Get('!_!AllProperties'), [ @sample_properties, qw(Extra Zeta Alpha) ], 'dynamic in order' );
    is( $child->GetSize( '!_!AllProperties', -1 ), @sample_properties + 3, 'size' );
    is( $child->Get( '!_!AllProperties', 1 ), 'Name', 'element 1' );
    my @each = map { $child->Get( '!_!AllProperties', $_ ) } 0 .. $child->GetSize( '!_!AllProperties', -1 ) - 1;
    is_deeply( \@each, $child->Get('!_!AllProperties'), 'read a name at a time: the same list, dynamic ones last' );
    is( $child->GetSize( '!_!AllProperties', @each - 1 ), length $each[-1], 'the size of one name' );
    ok( !eval { $child->Get( '!_!AllProperties', scalar @each ) }, 'past the end dies' );
    like( $@, qr/index \d+ is past the end \(size \d+\)/, 'saying so' );
    is( $child->Get( '!_!AllProperties', -1, 'Order' ), 'COLLECTION', 'a list property' );
    $child->Remove('Zeta');
    is_deeply( $child->Get('!_!AllProperties'), [ @sample_properties, qw(Extra Alpha) ], 'Remove drops a dynamic one' );
    ok( !eval { $child->Get('Zeta') }, 'which is gone' );
    is_deeply(
        $root->Get('!_!AllProperties'),
        [qw(ObjectType KELOTmpDir AppDataDir KELOInstallDir HistoryObj WinCallbackHandle ReadTranslatorDisplayChoices WriteTranslatorDisplayChoices WriteTranslatorOutputTypes WinCancelFlag DiscardedOutputFiles CurrentRun)],
        'the root; its link to itself is not listed, so walking the list never loops'
    );
};

subtest 'ObjectType' => sub {
    my @cases = (
        [ $root,                                                    'KELO' ],
        [ $root->ObjectNew( 'PackageName', 'KELO::Progress' ),      'Progress' ],
        [ $root->Get('HistoryObj'),                                 'History' ],
        [ $root->ObjectNew( 'PackageName', 'Test::Sample' ),        'Sample' ],
        [ $child,                                                   'Child' ],
    );
    for my $case (@cases) {
        my ( $object, $type ) = @$case;
        is( $object->Get( 'ObjectType', -1, 'Default' ), $type, ref($object) . ' Default' );
        is( $object->Get('ObjectType'),                  $type, 'and value' );
        is( $object->Get( 'ObjectType', -1, 'Type' ),    'STRING', 'a STRING' );
    }
};

subtest 'attributes: declaration, inheritance, per-object overrides' => sub {
    is( $child->Get( 'Gain', -1, 'Type' ),        'DOUBLE',      'Type' );
    is( $child->Get( 'Gain', -1, 'Order' ),       'SCALAR',      'Order defaults to SCALAR' );
    is( $child->Get( 'Gain', -1, 'Description' ), 'Gain factor', 'inherited Description' );
    is( $child->Get( 'Name', -1, 'Default' ),     'child',       'the child redeclares a Default' );
    is( $child->Get('Name'),                      'child',       'and starts with it' );
    ok( !defined $child->Get( 'Gain', -1, 'Label' ), 'an attribute nobody set: undef' );
    is( $child->GetSize( 'Gain', -1, 'Label' ), 0, 'of size 0' );
    is( $child->Get( 'Gain', -1 , '' ), 1.5, 'an empty attribute means the value' );

    is_deeply( $child->Get( 'Mode', -1, 'DisplayChoices' ), [ 'Fast mode', 'Slow mode' ], 'a list attribute' );
    is( $child->Get( 'Mode', 1, 'DisplayChoices' ), 'Slow mode', 'one element' );
    is( $child->GetSize( 'Mode', -1, 'DisplayChoices' ), 2, 'its count' );
    ok( !eval { $child->Get( 'Mode', 2, 'DisplayChoices' ) }, 'past the end dies' );

    $child->Set( 'Mode', 'Very slow mode', 2, 'DisplayChoices' );
    $child->Set( 'Mode', 'Very slow', 2, 'Limits' );
    is_deeply( $child->Get( 'Mode', -1, 'DisplayChoices' ), [ 'Fast mode', 'Slow mode', 'Very slow mode' ],
        'an element write extends the declared list for this object' );
    ok( $child->Set( 'Mode', 'Very slow' ), 'the extended Limits admit the new value' );
    my $plain = $root->ObjectNew( 'PackageName', 'Test::Child' );
    is( $plain->GetSize( 'Mode', -1, 'DisplayChoices' ), 2, 'other objects keep the declaration' );

    $child->Set( 'Gain', 'Amplification', -1, 'Label' );
    is( $child->Get( 'Gain', -1, 'Label' ), 'Amplification', 'a scalar attribute override' );
    $child->Set( 'Names', 'only', -1, 'Limits' );
    is_deeply( $child->Get( 'Names', -1, 'Limits' ), ['only'], 'a plain value makes a one-element list' );

    for my $attribute (qw(Type Order)) {
        ok( !eval { $child->Set( 'Gain', 'LONG', -1, $attribute ) }, "$attribute cannot be overridden" );
        like( $@, qr/attribute '$attribute' is fixed/, 'message' );
    }
    ok( !eval { $child->Set( 'Gain', 'x', 0, 'Label' ) }, 'an index on a scalar attribute' );
    ok( !eval { $child->Set( 'Nothing', 'x', -1, 'Label' ) }, 'attributes of an unknown property' );
    like( $@, qr/property 'Nothing': unknown property/, 'message' );
};

subtest 'Remove' => sub {
    $child->Set( 'Gain', 3 );
    $child->Set( 'Gain', 'Changed', -1, 'Label' );
    ok( $child->Remove('Gain'), 'Remove a declared property' );
    is( $child->Get('Gain'), 1.5, 'reads its Default again' );
    ok( !defined $child->Get( 'Gain', -1, 'Label' ), 'per-object attributes are gone' );
    $child->Set( 'Values', [ 7, 8, 9 ] );
    $child->Remove('Values');
    is_deeply( $child->Get('Values'), [ 1, 2 ], 'a list reads a fresh copy of its Default' );
    ok( !eval { $child->Remove('Nothing') }, 'unknown property' );
    ok( !eval { $child->Remove('KELO') },    'the root link stays' );
};

subtest 'ObjectNew, init hooks and the registry' => sub {
    is( $child->Get('Extra'), 10, 'the init hook ran after the named arguments' );
    my $made = $root->ObjectNew( 'PackageName', 'Test::Sample', 'Name', 'n', 'Gain', '2', 'Tag', 't' );
    is_deeply( [ map { $made->Get($_) } qw(Name Gain Tag) ], [ 'n', 2, 't' ], 'named arguments set properties' );
    is( ref $made->Get('KELO'), 'KELO', 'its root link' );
    ok( !eval { $root->ObjectNew( 'PackageName', 'Test::Missing' ) }, 'unknown class' );
    like( $@, qr/^KELO ObjectNew: Unknown class 'Test::Missing'/, 'message' );
    ok( !eval { $root->ObjectNew( 'PackageName', 'Test::Sample', 'Count', 1000 ) }, 'a refused property' );
    like( $@, qr/property 'Count'.*outside the limits/, 'refuses the object' );

    my @bad = (
        [ [ 'Test::Bad1', properties => [ X => { Order => 'SCALAR' } ] ],             qr/needs a Type/ ],
        [ [ 'Test::Bad2', properties => [ X => { Type => 'INT' } ] ],                 qr/unknown Type 'INT'/ ],
        [ [ 'Test::Bad3', properties => [ X => { Type => 'LONG', Default => 'x' } ] ], qr/Default expects a number/ ],
        [ [ 'Test::Bad4', properties => [ X => { Type => 'LONG', Lable => 'x' } ] ],  qr/unknown attribute 'Lable'/ ],
        [ [ 'Test::Bad5', isa => 'Test::Nowhere' ],                                    qr/not declared/ ],
        [ [ 'Test::Sample' ],                                                          qr/declared twice/ ],
        [ [ 'Test::Bad6', properties => [ KELO => { Type => 'OBJECT' } ] ],           qr/may not declare/ ],
        [ [ 'Test::Bad7', properties => [ X => { Type => 'LONG', Order => 'LIST' } ] ], qr/unknown Order/ ],
    );
    for my $case (@bad) {
        my ( $arguments, $message ) = @$case;
        ok( !eval { KELO::Class::declare(@$arguments) }, "declare $arguments->[0] refused" );
        like( $@, $message, 'message' );
        ok( !KELO::Class::get( $arguments->[0] ) || $arguments->[0] eq 'Test::Sample', 'and not registered' );
    }
};

subtest 'KELOInstallDir is read from $KELO::InstallDir when first asked' => sub {
    local $KELO::InstallDir;
    my $fresh = KELO->keloObjectNew();
    is( $fresh->Get('KELOInstallDir'), '', 'empty while keloapi has not set it' );
    $KELO::InstallDir = '/opt/tazmero';
    is( $fresh->GetSize('KELOInstallDir'), length '/opt/tazmero', 'set lazily (GetSize)' );
    is( $fresh->Get('KELOInstallDir'),     '/opt/tazmero',        'and Get' );
    $fresh->Set( 'KELOInstallDir', '/elsewhere' );
    is( $fresh->Get('KELOInstallDir'), '/elsewhere', 'a value set is kept' );
};

done_testing;
