# Save, restore and clone: a nested object with lists, per-object attributes
# and dynamic properties comes back the same; broken files are refused with
# the file's name; a clone shares nothing with its source but the root.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Temp qw(tempdir);
use JSON::PP;
use Scalar::Util qw(refaddr);

use KeloTestClasses;

# Saves go through the C++ writer's holds, a library of the staged program.
$KELO::InstallDir = $ENV{TZ_STAGE_DIR};

my $folder = tempdir( CLEANUP => 1 );
my $root   = KELO->keloObjectNew();

sub read_file { my ($path) = @_; open my $in, '<:raw', $path or die "$path: $!"; local $/; return scalar <$in> }

sub write_file {
    my ( $path, $text ) = @_;
    open my $out, '>:raw', $path or die "$path: $!";
    print {$out} $text;
    close $out;
}

# A tree: top holds one part and a list of two parts; one part holds a third.
sub make_tree {
    my $top = $root->ObjectNew( 'PackageName', 'Test::Child', 'Name', "top, \x{e9}t\x{e9} \x{263a}", 'Count', 3 );
    my @parts = map { $root->ObjectNew( 'PackageName', 'Test::Sample', 'Name', "part $_" ) } 1 .. 3;
    $parts[0]->Set( 'Part', $parts[2] );
    $parts[0]->Set( 'Values', [ 0.1 + 0.2, 1 / 3, -1e-300, 9**20 ] );
    $parts[1]->Set( 'Offset', 9**9**9 );       # infinity
    $parts[1]->Set( 'Gain', undef );
    $top->Set( 'Part',  $parts[1] );
    $top->Set( 'Parts', [ $parts[0], undef, $parts[1] ] );
    $top->Set( 'Names', [ 'a', undef, "line\r\nbreak", '007' ] );
    $top->Set( 'Enabled', 'True' );
    $top->Set( 'Gain', 'Amplification', -1, 'Label' );
    $top->Set( 'Mode', 'Medium', 2, 'Limits' );
    $top->Set( 'Mode', 'Medium' );
    $top->Set( 'Zulu', 'first dynamic' );
    $top->Set( 'Alpha', $parts[2] );
    $top->Set( 'Alpha', 'An object held in a dynamic property', -1, 'Description' );
    return $top;
}

# What the object holds, read through Get only.
sub describe {
    my ($object) = @_;
    return undef unless defined $object;
    my %description = ( class => ref $object );
    for my $name ( @{ $object->Get('!_!AllProperties') } ) {
        my $type  = $object->Get( $name, -1, 'Type' );
        my $value = $object->Get($name);
        my $each  = sub { $type eq 'OBJECT' ? describe( $_[0] ) : $_[0] };
        $description{$name} = ref $value eq 'ARRAY' ? [ map { $each->($_) } @$value ] : $each->($value);
        for my $attribute (qw(Type Order Label Description Limits DisplayChoices Default)) {
            $description{"$name/$attribute"} = $object->Get( $name, -1, $attribute );
        }
    }
    return \%description;
}

subtest 'round trip of a nested object' => sub {
    my $top  = make_tree();
    my $file = "$folder/tree.kelo";
    ok( $top->keloObjectSave( 'Destination', $file ), 'saved' );
    is( $@, '', 'no error left' );
    my $back = $root->keloObjectRestore( 'Source', $file );
    isa_ok( $back, 'Test::Child' );
    is_deeply( describe($back), describe($top), 'every value, list, attribute and dynamic property is back' );
    is( $back->Get('Part')->Get( 'Offset' ), 9**9**9, 'infinity' );
    ok( ( 0.1 + 0.2 ) == $back->Get('Parts')->[0]->Get( 'Values', 0 ), 'doubles keep every bit' );
    is_deeply( [ @{ $back->Get('!_!AllProperties') }[ -2, -1 ] ], [ 'Zulu', 'Alpha' ], 'dynamic order' );
    is( refaddr $back->Get('KELO'), refaddr $root, 'the restoring root' );
    is( refaddr $back->Get('Parts')->[0]->Get('Part')->Get('KELO'), refaddr $root, 'for nested objects too' );

    my $again = "$folder/again.kelo";
    $back->keloObjectSave( 'Destination', $again );
    is( read_file($again), read_file($file), 'saving the restored object writes the same file' );
};

subtest 'the file' => sub {
    my $top  = make_tree();
    my $file = "$folder/look.kelo";
    $top->keloObjectSave( 'Destination', $file );
    my $text     = read_file($file);
    my $document = JSON::PP->new->utf8->decode($text);
    is( $document->{format},  'Kelo object', 'format' );
    is( $document->{version}, 1,             'version' );
    like( $text, qr/"Count": 3,\n/,          'LONG is a JSON number' );
    like( $text, qr/"Enabled": -1,\n/,       'BOOL is -1' );
    like( $text, qr/0\.30000000000000004/,   'a double written with the digits it needs' );
    like( $text, qr/"Name": "part 1"/,       'text' );
    unlike( $text, qr/"KELO"/,               'the root link is not written' );
    is( $document->{object}{dynamic}{Alpha}{Type}, 'OBJECT', 'dynamic property record' );
    is_deeply( $document->{object}{properties}{Names}, [ 'a', undef, "line\r\nbreak", '007' ], 'undef is null' );
    is_deeply( [ glob "$folder/.kelo*" ], [], 'no temporary file left behind' );
    my @lines = split /\n/, $text;
    cmp_ok( scalar @lines, '>', 20, 'pretty: one value a line' );

    $top->Set( 'Name', 'changed' );
    $top->keloObjectSave( 'Destination', $file );
    is( $root->keloObjectRestore( 'Source', $file )->Get('Name'), 'changed', 'saving over a file replaces it' );
    ok( !eval { $top->keloObjectSave( 'Destination', "$folder/missing/x.kelo" ) }, 'a missing folder' );
    like(
        $@,
        qr/^Test::Child keloObjectSave: Cannot write \Q$folder\E\/missing\/x\.kelo: the folder '\Q$folder\E\/missing' does not exist/,
        'names the file and why'
    );
    is_deeply( [ glob "$folder/.*.writing-*" ], [], 'no hidden folder left behind' );
};

subtest 'refused files name the file' => sub {
    my %files = (
        'missing.kelo'  => undef,
        'garbage.kelo'  => 'not json {',
        'other.kelo'    => '{"format": "something else", "version": 1}',
        'version.kelo'  => '{"format": "Kelo object", "version": 2, "object": {}}',
        'class.kelo'    => '{"format": "Kelo object", "version": 1, "object": {"class": "Test::Gone"}}',
        'nested.kelo'   => '{"format": "Kelo object", "version": 1, "object": {"class": "Test::Sample",'
          . ' "properties": {"Part": {"class": "Test::Gone"}}}}',
        'typed.kelo'    => '{"format": "Kelo object", "version": 1, "object": {"class": "Test::Sample",'
          . ' "properties": {"Count": "many"}}}',
        'shape.kelo'    => '{"format": "Kelo object", "version": 1, "object": {"class": "Test::Sample",'
          . ' "properties": {"Values": 3}}}',
    );
    my %message = (
        'missing.kelo' => qr/cannot be read/,
        'garbage.kelo' => qr/is not a Kelo object file/,
        'other.kelo'   => qr/is not a Kelo object file/,
        'version.kelo' => qr/has version 2 of the Kelo object file; this kernel reads version 1/,
        'class.kelo'   => qr/unknown class 'Test::Gone'/,
        'nested.kelo'  => qr/unknown class 'Test::Gone'/,
        'typed.kelo'   => qr/property 'Count': Type LONG expects a number/,
        'shape.kelo'   => qr/property 'Values' is a collection/,
    );
    my $start = KELO::Object::LiveCount();
    for my $name ( sort keys %files ) {
        write_file( "$folder/$name", $files{$name} ) if defined $files{$name};
        ok( !eval { $root->keloObjectRestore( 'Source', "$folder/$name" ) }, "$name refused" );
        like( $@, qr/^KELO keloObjectRestore: '\Q$folder\/$name\E': /, 'names the file' );
        like( $@, $message{$name}, 'and says why' );
    }
    is( KELO::Object::LiveCount(), $start, 'no half-made object stays behind' );
};

subtest 'a rescue keeps what a damaged file holds, entry by entry' => sub {
    my $top  = make_tree();
    my $file = "$folder/rescue.kelo";
    $top->keloObjectSave( 'Destination', $file );
    my $text = read_file($file);
    my $rescue = sub { KELO::ObjectFile::rescue( $root, $file, 'Test::Child' ) };

    my ( $whole, $notes ) = $rescue->();
    is_deeply( describe($whole), describe($top), 'a sound file: everything' );
    is_deeply( $notes, [], 'and nothing to say' );

    # One entry of the wrong type or an unknown class: that entry alone goes.
    my $document = JSON::PP->new->decode($text);
    my $properties = $document->{object}{properties};
    $properties->{Parts}[1] = 'not an object';
    $properties->{Part}{class} = 'Test::Gone';
    $properties->{Count} = 'many';
    $properties->{Parts}[2]{properties}{Values} = [ 1, 'two', 3 ];
    write_file( $file, JSON::PP->new->encode($document) );
    my ( $object, $ignored ) = $rescue->();
    is_deeply(
        [ sort @$ignored ],
        [
            "Part: unknown class 'Test::Gone'",
            "Parts entry 2: property 'Parts' of Type OBJECT holds 'not an object', not an object",
            "Parts entry 3: Values entry 2: property 'Values': Type DOUBLE expects a number, not 'two'",
            "property 'Count': Type LONG expects a number, not 'many'",
        ],
        'each entry left out is named with its reason'
    ) or diag explain $ignored;
    is( $object->Get('Name'), $top->Get('Name'), 'the sound properties are kept' );
    is( $object->Get('Count'), 0, 'an unreadable one keeps its default' );
    is( $object->Get('Part'), undef, 'an object of an unknown class is not made' );
    is_deeply( [ map { $_->Get('Name') } @{ $object->Get('Parts') } ], [ 'part 1', 'part 2' ], 'a list keeps its sound entries' );
    is_deeply( $object->Get('Parts')->[1]->Get('Values'), [ 1, 3 ], 'nested lists too' );
    is_deeply( $object->Get('Names'), $top->Get('Names'), 'other lists are untouched' );

    # Cut short anywhere: what was written before the cut comes back, the
    # object the cut falls inside of in a list does not.
    my $start = KELO::Object::LiveCount();
    my ( $kept, $refused ) = ( 0, 0 );
    for ( my $length = 0 ; $length < length $text ; $length += 7 ) {
        write_file( $file, substr( $text, 0, $length ) );
        my ( $cut, $said ) = eval { $rescue->() };
        if ( !$cut ) {
            $refused++;
            like( $@, qr/is not a Kelo object file|unknown class|not a 'Test::Child'/, "cut at $length: refused, saying why" );
            next;
        }
        $kept++;
        if ( !@$said ) {    # only the last line end is missing
            is_deeply( describe($cut), describe($top), "cut at $length: all there" );
            next;
        }
        is( $said->[0], 'the file ends early: what it held after its last complete entry is lost', "cut at $length: said" );
        my @names = @{ $cut->Get('Names') };
        is_deeply( \@names, [ @{ $top->Get('Names') }[ 0 .. $#names ] ], "cut at $length: the names before the cut" );
        for my $part ( grep { defined } @{ $cut->Get('Parts') } ) {
            like( $part->Get('Name'), qr/^part [12]\z/, "cut at $length: each part kept is whole" );
        }
    }
    cmp_ok( $kept, q(>), 400, "most cuts keep something ($kept kept, $refused refused)" );
    is( KELO::Object::LiveCount(), $start + 0, 'the refused cuts leave no object behind' );

    write_file( $file, 'not json {' );
    ok( !eval { $rescue->() }, 'no object file: nothing' );
    like( $@, qr/is not a Kelo object file/, 'saying why' );
    $top->keloObjectSave( 'Destination', $file );
    ok( !eval { KELO::ObjectFile::rescue( $root, $file, 'Test::Sample' ) }, 'another class: nothing' );
    like( $@, qr/holds a 'Test::Child', not a 'Test::Sample'/, 'saying so' );
};

subtest 'a name that is not UTF-8 is damage, named, not a new property' => sub {
    my $top  = make_tree();
    my $file = "$folder/latin1.kelo";
    $top->keloObjectSave( 'Destination', $file );
    my $sound = JSON::PP->new->decode( read_file($file) );
    my @cases = (
        [ 'a property', sub { $_[0]{object}{properties}{"Cou\xe4nt"} = delete $_[0]{object}{properties}{Count} }, "property 'Cou\\xe4nt'" ],
        [ 'an attribute\'s property', sub { $_[0]{object}{attributes}{"Ga\xefn"} = delete $_[0]{object}{attributes}{Gain} }, "attributes of the property 'Ga\\xefn'" ],
        [ 'a dynamic property', sub { $_[0]{object}{dynamic}{"Extra\xb0"} = { Type => 'STRING', Order => 'SCALAR' } }, "dynamic property 'Extra\\xb0'" ],
    );
    for my $case (@cases) {
        my ( $what, $damage, $named ) = @$case;
        my $document = JSON::PP->new->decode( JSON::PP->new->encode($sound) );
        $damage->($document);
        # Written as bytes, as a tool writing Latin-1 would.
        write_file( $file, JSON::PP->new->latin1->encode($document) );
        ok( !eval { KELO::ObjectFile::restore( $root, $root, $file ); 1 }, "$what: a strict read refuses the file" );
        like( $@, qr/\Q$named\E is not UTF-8 text \(was the file written in Latin-1\?\)/, "$what: naming it" );
        my ( $object, $notes ) = KELO::ObjectFile::rescue( $root, $file, 'Test::Child' );
        ok( $object, "$what: a rescue keeps the rest" );
        ok( ( grep { /\Q$named\E is not UTF-8 text/ } @$notes ), "$what: and says what it left out" ) or diag explain $notes;
    }
    # Texts held as values keep their bytes, as before.
    my $document = JSON::PP->new->decode( JSON::PP->new->encode($sound) );
    $document->{object}{properties}{Name} = "r\xe9sultat";
    write_file( $file, JSON::PP->new->latin1->encode($document) );
    my $object = KELO::ObjectFile::restore( $root, $root, $file );
    is( $object->Get('Name'), "r\xe9sultat", 'a value in another code page is kept' );
};

subtest 'texts keep the bytes that C sees' => sub {
    my $object = $root->ObjectNew( 'PackageName', 'Test::Sample' );
    my @texts  = (
        [ "caf\xc3\xa9",   "caf\xc3\xa9",     'UTF-8 bytes from keloapi' ],
        [ "caf\x{e9}\x{263a}", "caf\xc3\xa9\xe2\x98\xba", 'text made in Perl: stored as its UTF-8' ],
        [ "\xe9t\xe9",      "\xe9t\xe9",        'bytes of another code page' ],
        [ "tab\tquote\"back\\", "tab\tquote\"back\\", 'characters JSON escapes' ],
    );
    $object->Set( 'Names', [ map { $_->[0] } @texts ] );
    $object->Set( 'Name', "\x{263a}", -1, 'Label' );
    $object->keloObjectSave( 'Destination', "$folder/bytes.kelo" );
    my $back = $root->keloObjectRestore( 'Source', "$folder/bytes.kelo" );
    for my $i ( 0 .. $#texts ) {
        my $value = $back->Get( 'Names', $i );
        ok( !utf8::is_utf8($value) && $value eq $texts[$i][1], $texts[$i][2] );
    }
    is( $back->Get( 'Name', -1, 'Label' ), "\xe2\x98\xba", 'attributes too' );
    like( read_file("$folder/bytes.kelo"), qr/"caf\xc3\xa9"/, 'the file holds UTF-8 text as it is' );
};

subtest 'a property the class no longer declares is kept' => sub {
    my $file = "$folder/older.kelo";
    write_file( $file,
            '{"format": "Kelo object", "version": 1, "object": {"class": "Test::Sample",'
          . ' "properties": {"Retired": "kept", "Name": "old"}}}' );
    my $back = $root->keloObjectRestore( 'Source', $file );
    is( $back->Get('Retired'), 'kept', 'as a dynamic property' );
    is( $back->Get('Gain'),    1.5,    'missing properties read their Default' );
};

subtest 'a dynamic property the class declares since the file was written' => sub {
    my $older = sub {
        my ($type) = @_;
        my $file = "$folder/declared-later.kelo";
        write_file( $file,
                '{"format": "Kelo object", "version": 1, "object": {"class": "Test::Sample",'
              . qq( "dynamic": {"Name": {"Type": "$type", "Order": "SCALAR", "Position": 0}},)
              . ' "properties": {"Name": "12"}}}' );
        return eval { $root->keloObjectRestore( 'Source', $file ) };
    };
    my $back = $older->('STRING');
    is( $back && $back->Get('Name'), '12', 'of the same kind: its value loads as the declared one' );
    ok( !$older->('DOUBLE'), 'of another kind: the file is refused' );
    like( $@, qr/dynamic property 'Name' is declared by class/, 'and says why' );
};

subtest 'clone is deep' => sub {
    my $top  = make_tree();
    my $copy = $root->keloObjectClone( 'Source', $top );
    is_deeply( describe($copy), describe($top), 'the same content' );
    isnt( refaddr $copy->Get('Part'), refaddr $top->Get('Part'), 'nested objects are copies' );
    $copy->Get('Parts')->[0]->Set( 'Name', 'changed in the copy' );
    $copy->Set( 'Names', 'x', 0 );
    $copy->Get('Part')->Set( 'Values', 5, 0 );
    $copy->Set( 'Mode', 'Other', 0, 'Limits' );
    is( $top->Get('Parts')->[0]->Get('Name'), 'part 1', 'the source keeps its nested object' );
    is( $top->Get( 'Names', 0 ), 'a', 'its list' );
    is( $top->Get('Part')->Get( 'Values', 0 ), 1, 'the lists of its nested objects' );
    is( $top->Get( 'Mode', 0, 'Limits' ), 'Fast', 'and its attributes' );
    is( refaddr $copy->Get('KELO'), refaddr $root, 'the root link stays the same root' );
    ok( Scalar::Util::isweak( ${ $copy->Get( 'KELO', -1, undef, 1 ) } ), 'and weak' );
    ok( !eval { $root->keloObjectClone( 'Source', 'text' ) }, 'the Source must be an object' );
    ok( !eval { $root->keloObjectClone( 'From', $top ) },      'named argument Source' );
    like( $@, qr/needs the argument 'Source'/, 'message' );
};

subtest 'a structural key changed, unknown or given twice is damage, named' => sub {
    my $top  = make_tree();
    my $file = "$folder/keys.kelo";
    $top->keloObjectSave( 'Destination', $file );
    my $sound = read_file($file);
    # Each case edits the saved text once; the first edit of its pattern.
    my @cases = (
        [ 'properties spelt with a capital', qr/"properties"/, '"Properties"', "unknown key 'Properties' in an object of class 'Test::Child'" ],
        [ 'a Latin-1 byte in the key', qr/"properties"/, qq("propert\xe9s"), "unknown key 'propert\\xe9s' in an object of class 'Test::Child'" ],
        [ 'a key the format does not have', qr/"format"/, '"author": "me", "format"', "unknown key 'author' in the file" ],
        [ 'an unknown key in a dynamic record', qr/"Position"/, '"Colour": 1, "Position"', "unknown key 'Colour' in the record of dynamic property" ],
        [ 'a property given twice', qr/"Count": 3,/, '"Count": 3, "Count": 4,', "the key 'Count' is given twice in 'properties'" ],
        [ 'the same key written with an escape', qr/"Count": 3,/, '"Count": 3, "C\\u006funt": 4,', "the key 'Count' is given twice in 'properties'" ],
        # Past a text longer than one regular expression may repeat itself.
        [ 'a key given twice after a long text', qr/"Count": 3,/, '"Count": 3, "Notes": "' . ( 'line\\n' x 70000 ) . '", "Count": 4,', "the key 'Count' is given twice in 'properties'" ],
        [ 'properties given twice', qr/"properties": \{/, '"properties": {}, "properties": {', "the key 'properties' is given twice in 'object'" ],
        [ 'the version given twice', qr/"version"/, '"version": 1, "version"', "the key 'version' is given twice in the file" ],
    );
    my $start = KELO::Object::LiveCount();
    for my $case (@cases) {
        my ( $what, $pattern, $replacement, $named ) = @$case;
        ( my $text = $sound ) =~ s/$pattern/$replacement/;
        isnt( $text, $sound, "$what: the file was changed" );
        write_file( $file, $text );
        ok( !eval { $root->keloObjectRestore( 'Source', $file ) }, "$what: a restore refuses it" );
        like( $@, qr/\Q$named\E/, "$what: naming the key" );
        my ( $object, $notes ) = KELO::ObjectFile::rescue( $root, $file, 'Test::Child' );
        ok( $object, "$what: a rescue keeps what it can" );
        ok( ( grep { /\Q$named\E/ } @$notes ), "$what: and names the key" ) or diag explain $notes;
    }
    is( KELO::Object::LiveCount(), $start, 'the refused restores leave no object behind' );

    # An object without its properties, at the top or held by another.
    my $bare = '{"format": "Kelo object", "version": 1, "object": {"class": "Test::Sample",'
      . ' "properties": {"Name": "outer", "Part": {"class": "Test::Sample", "attributes": {}}}}}';
    write_file( $file, $bare );
    ok( !eval { $root->keloObjectRestore( 'Source', $file ) }, 'a held object without properties: refused' );
    like( $@, qr/an object of class 'Test::Sample' has no 'properties'/, 'saying so' );
    my ( $object, $notes ) = KELO::ObjectFile::rescue( $root, $file, 'Test::Sample' );
    is( $object->Get('Name'), 'outer', 'a rescue keeps the rest' );
    is_deeply( $notes, ["Part: an object of class 'Test::Sample' has no 'properties': it keeps its defaults"], 'and says which' );
};

subtest 'a saved and restored root is a root' => sub {
    my $file = "$folder/root.kelo";
    $root->Set( 'KELOTmpDir', $folder );
    $root->Get('HistoryObj')->Set( 'HistorySwitch', 1 );
    $root->keloObjectSave( 'Destination', $file );
    my $other = $root->keloObjectRestore( 'Source', $file );
    is( refaddr $other->Get('KELO'), refaddr $other, 'its own root' );
    is( refaddr $other->Get('HistoryObj')->Get('KELO'), refaddr $other, 'and the root of its parts' );
    is( $other->Get('HistoryObj')->Get('HistorySwitch'), -1, 'with their values' );
};

done_testing;
