# The material classes of the fatigue analyses: the materials list over its
# database ("CalculateMaterial"), and the material, component and weld-class
# files, saved and restored; the shipped database and weld classes load.

use strict;
use warnings;
use feature 'state';
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Path qw(make_path);
use File::Spec;
use File::Temp qw(tempdir);

use KELO;

# Saves go through the C++ writer's holds, a library of the staged program.
$KELO::InstallDir = $ENV{TZ_STAGE_DIR};

my $folder = tempdir( CLEANUP => 1 );
my $root   = KELO->keloObjectNew();
my $shipped = File::Spec->catdir( $FindBin::Bin, '..', '..', 'data', 'UtilityFiles' );

sub write_database {
    my (@lines) = @_;
    make_path("$folder/UtilityFiles");
    open my $out, '>:raw', "$folder/UtilityFiles/MaterialDatabase.txt" or die $!;
    print {$out} join( "\r\n", @lines ), "\r\n";
    close $out;
    # Each version of the file a new stamp, as the list reads it again only then.
    state $version = 0;
    $version++;
    utime time + $version, time + $version, "$folder/UtilityFiles/MaterialDatabase.txt";
}

sub calculate {
    my ($list) = @_;
    return eval { $list->CalculateMaterial } ? 1 : 0;
}

subtest 'CalculateMaterial makes a row the current material and lists the database' => sub {
    local $KELO::InstallDir = $folder;
    write_database(
        '# a comment',
        "MaterialName\tGroup\tE\tSU\tSFP\tSource",
        "Steel A\tSteel\t207000\t400\t600\tbook A",
        "Alu B\tAluminium\t71700\t300\t\tbook B",
        "Steel C\tSteel\t207000\t500\t750\tbook C",
    );
    my $list     = $root->ObjectNew( 'PackageName', 'KELO::Analysis::MaterialsList' );
    my $material = $list->Get('Material');
    ok( $material->isa('KELO::Analysis::Material'), 'the list holds a material from the start' );

    $list->Set( 'MaterialRow', 1 );
    ok( calculate($list), 'row 1' );
    is( $list->Get('Material'), $material, 'the same material object, filled in place' );
    is( $material->Get('MaterialName'), 'Alu B', 'its name' );
    is( $material->Get('E'),   71700, 'its constants' );
    is( $material->Get('SFP'), 1e50,  'an empty cell is a constant not given' );
    my @lines = split /\r\n/, $list->Get('TableString');
    is( scalar @lines, 3, 'one line per material' );
    is( $lines[0], "Steel A\tSteel\t400\t\t207000\t600\t\t\t\t\t", 'cells in the default column order' );

    # A new column set: known keys only, widths kept for columns still shown.
    $list->Set( 'ColumnWidths', 3333, 0 );
    $list->Set( 'ColumnKeys', [ 'SU', 'Nonsense', 'MaterialName', 'Source' ] );
    ok( calculate($list), 'a new column set' );
    is_deeply( $list->Get('ColumnKeys'),     [ 'SU', 'MaterialName', 'Source' ], 'unknown keys dropped' );
    is_deeply( $list->Get('ColumnHeadings'), [ 'Su (MPa)', 'Material', 'Source' ], 'headings follow' );
    is_deeply( $list->Get('ColumnWidths'),   [ 900, 3333, 4000 ], 'a kept column keeps its width' );
    is( ( split /\r\n/, $list->Get('TableString') )[2], "500\tSteel C\tbook C", 'rows in the new order' );

    # A failure changes nothing.
    my $table = $list->Get('TableString');
    $list->Set( 'MaterialRow', 3 );
    ok( !calculate($list), 'a row past the end fails' );
    like( $@, qr/row 3 is not one of the 3 materials/, 'saying why' );
    is( $material->Get('MaterialName'), 'Alu B', 'the material stays' );
    is( $list->Get('TableString'), $table, 'the table stays' );

    write_database( "MaterialName\tE", "Bad\tseven" );
    $list->Set( 'MaterialRow', 0 );
    ok( !calculate($list), 'a database with no usable material fails' );
    like( $@, qr/holds no material; line 2: E 'seven' is not a number/, 'naming the line and the cell' );
    write_database( "MaterialName\tWeight", "Bad\t7" );
    ok( !calculate($list), 'a database with an unknown column fails' );
    unlink "$folder/UtilityFiles/MaterialDatabase.txt";
    ok( !calculate($list), 'a missing database fails' );
    like( $@, qr/cannot read the material database/, 'saying so' );
};

# One broken line costs only its own material: the others are listed, and
# the list says which line was left out and why.
subtest 'a broken material line is skipped and named' => sub {
    local $KELO::InstallDir = $folder;
    my @cases = (
        [ 'a word for a number', "Beta\tSteel\tseven", "line 4: E 'seven' is not a number" ],
        [ 'a line cut short',    "Beta\tSte",           'line 4: 2 cells, not 3' ],
        [ 'a cell too many',     "Beta\tSteel\t1\t2",   'line 4: 4 cells, not 3' ],
    );
    for my $case (@cases) {
        my ( $what, $broken, $reason ) = @$case;
        write_database( '# comment', "MaterialName\tGroup\tE", "Alpha\tSteel\t207000", $broken, "Gamma\tAlu\t70000" );
        my $list = $root->ObjectNew( 'PackageName', 'KELO::Analysis::MaterialsList' );
        $list->Set( 'MaterialRow', 1 );
        ok( calculate($list), "$what: the database still loads" ) or diag $@;
        is_deeply( [ map { ( split /\t/ )[0] } split /\r\n/, $list->Get('TableString') ],
            [ 'Alpha', 'Gamma' ], "$what: the good rows are listed" );
        is( $list->Get('Material')->Get('MaterialName'), 'Gamma', "$what: rows count the good lines only" );
        is_deeply( $list->Get('SkippedLines'), [$reason], "$what: the skipped line and why" );
    }
    write_database( "MaterialName\tGroup\tE", "Alpha\tSteel\t207000" );
    my $list = $root->ObjectNew( 'PackageName', 'KELO::Analysis::MaterialsList' );
    ok( calculate($list), 'a sound database' );
    is_deeply( $list->Get('SkippedLines'), [], 'skips nothing' );
};

subtest 'the shipped database lists every row with a source' => sub {
    local $KELO::InstallDir = File::Spec->catdir( $shipped, '..' );
    my $rows = KELO::Analysis::MaterialsList::read_database( KELO::Analysis::MaterialsList::database_file() );
    cmp_ok( scalar @$rows, '>=', 30, 'materials' );
    is_deeply( KELO::Analysis::MaterialsList::load_database( KELO::Analysis::MaterialsList::database_file() )->{skipped},
        [], 'no line skipped' );
    is( scalar( grep { length $_->{Source} && length $_->{MaterialName} } @$rows ), scalar @$rows,
        'each with a name and a source' );
    my $list = $root->ObjectNew( 'PackageName', 'KELO::Analysis::MaterialsList' );
    $list->Set( 'MaterialRow', $#$rows );
    ok( calculate($list), 'its last row loads' ) or diag $@;
};

# Each file class keeps what its analysis lists; a file restores into an
# object of its class with the same values.
subtest 'material, component and weld-class files round trip' => sub {
    my @cases = (
        [ 'Material', 'StrainLifeUI', { MaterialName => 'Steel', E => 207000, SFP => 948, KP90 => 1e50 } ],
        [ 'Material', 'CrackGrowthUI', { MaterialName => 'Steel', CGI => 6.9e-12, CSI => 60 } ],
        [ 'SLFMaterial', 'StressLife', { MaterialName => 'Weld metal', StressUnits => 'KSI', SLI => 1200, SLS2 => -0.05 } ],
        [ 'LLFComponent', 'LoadLife', { ComponentName => 'Axle', LLI => 1e5, LLS => -0.2 } ],
        [ 'WeldClass', 'WeldLife', { WeldName => 'Class X', BS5400Constant => 12000, BS5400Delta => 0.6 } ],
    );
    for my $case (@cases) {
        my ( $class, $analysis_type, $values ) = @$case;
        my $analysis = $root->ObjectNew( 'PackageName', "KELO::Analysis::$analysis_type" );
        my $list = $analysis->Get( $class eq 'WeldClass' ? 'WeldPropList' : 'MatPropList' );
        my %listed = map { $_ => 1 } @$list;
        ok( $listed{$_}, "$analysis_type lists $_" ) for sort keys %$values;
        my $file = $root->ObjectNew( 'PackageName', "KELO::Analysis::$class" );
        ok( eval { $file->Set( $_, $analysis->Get($_) ) for @$list; 1 }, "$class takes every name $analysis_type lists" )
          or diag $@;
        $file->Set( $_, $values->{$_} ) for keys %$values;
        my $path = "$folder/$class-$analysis_type.file";
        $file->keloObjectSave( Destination => $path );
        my $back = $root->keloObjectRestore( Source => $path );
        isa_ok( $back, "KELO::Analysis::$class" );
        is( $back->Get($_), $values->{$_}, "$class $_ comes back" ) for sort keys %$values;
    }
};

subtest 'the shipped weld classes restore' => sub {
    my @files = glob File::Spec->catfile( $shipped, '*.WLD' );
    is( scalar @files, 8, 'B, C, D, E, F, F2, G and W' );
    for my $path (@files) {
        my $weld = eval { $root->keloObjectRestore( Source => $path ) };
        isa_ok( $weld, 'KELO::Analysis::WeldClass', $path );
        next unless $weld;
        like( $weld->Get('WeldName'), qr/^BS 5400 Class \w+\z/, 'named' );
        cmp_ok( $weld->Get('BS5400Delta'), '<', 1, 'design below the mean' );
    }
    my ($f) = grep { /WeldClass_F\.WLD\z/ } @files;
    my $weld = $root->keloObjectRestore( Source => $f );
    my $c0 = $weld->Get('BS5400Constant')**$weld->Get('BS5400Slope');
    cmp_ok( abs( $c0 / 1.726e12 - 1 ), '<', 1e-5, 'class F: C0 = 1.726e12 on the mean curve' );
};

# Each shipped material or component file restores into the class its dialog
# saves, and gives the analysis what the analysis lists.
subtest 'the shipped material and component files restore' => sub {
    my %analyses_of =
      ( MAT => [ 'StrainLife', 'CrackGrowth' ], SLF => ['StressLife'], LLF => ['LoadLife'], WLD => ['WeldLife'] );
    my %class_of = ( MAT => 'Material', SLF => 'SLFMaterial', LLF => 'LLFComponent', WLD => 'WeldClass' );
    my @files = map { glob File::Spec->catfile( $shipped, "*.$_" ) } sort keys %class_of;
    is( scalar @files, 17, 'four .MAT, four .SLF, one .LLF, eight .WLD' );
    for my $path (@files) {
        my ($kind) = $path =~ /\.(\w+)\z/;
        my $file = eval { $root->keloObjectRestore( Source => $path ) };
        isa_ok( $file, "KELO::Analysis::$class_of{$kind}", $path ) or next;
        for my $type ( @{ $analyses_of{$kind} } ) {
            my $analysis = $root->ObjectNew( 'PackageName', "KELO::Analysis::$type" );
            my @listed = @{ $analysis->Get( $kind eq 'WLD' ? 'WeldPropList' : 'MatPropList' ) };
            # Not given: empty, or the kernel's 1e50. KP90 no database row gives.
            my @missing = grep {
                my $v = $file->Get($_);
                !defined $v || $v eq '' || ( $v =~ /^[-+.\deE]+\z/ && $v > 1e49 )
            } grep { $_ ne 'KP90' } @listed;
            # The aluminium alloy has no crack-growth constants, as in the database.
            @missing = grep { !/^(?:CGI|CGE|TSI|CSI|RRATIO)\z/ } @missing if $path =~ /Al_/;
            is_deeply( \@missing, [], "$path gives everything $type lists" );
        }
    }
};

done_testing();
