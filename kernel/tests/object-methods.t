# The methods every object answers besides its properties: RunPerl,
# GetTmpFile, keloObjectDeleteFile, and the error variable after calls.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Spec;
use File::Temp qw(tempdir);

use KeloTestClasses;

# Writes go through the C++ writer's holds, a library of the staged program.
$KELO::InstallDir = $ENV{TZ_STAGE_DIR};

my $folder = tempdir( CLEANUP => 1 );
my $root   = KELO->keloObjectNew();
my $sample = $root->ObjectNew( 'PackageName', 'Test::Sample' );

our $Seen;

subtest 'RunPerl' => sub {
    ok( $sample->RunPerl('$main::Seen = __PACKAGE__; 0'), 'true even when the code ends in a false value' );
    is( $main::Seen, 'main', 'the code runs in package main' );
    is( $@, '', 'no error left' );
    ok( $sample->RunPerl('$undeclared = 5'), 'strict is off for the code' );
    ok( !eval { $sample->RunPerl('die "broken on purpose\n"') }, 'a dying code dies' );
    like( $@, qr/^Test::Sample RunPerl: broken on purpose\n\z/, "with the code's error" );
    ok( !eval { $sample->RunPerl('if (') }, 'a syntax error dies' );
    like( $@, qr/^Test::Sample RunPerl: syntax error at RunPerl line 1/, 'naming the code' );
    ok( !eval { $sample->RunPerl('$self->Set("Name", 1)') }, 'the code sees no variable of the kernel' );
};

subtest 'GetTmpFile' => sub {
    my $first  = $root->GetTmpFile();
    my $second = $sample->GetTmpFile();
    isnt( $first, $second, 'a new name each time' );
    ok( !-e $first && !-e $second, 'no file left behind' );
    my $private = ( File::Spec->splitpath($first) )[1] =~ s{/\z}{}r;
    like( $private, qr{\A\Q${\File::Spec->tmpdir}\E/kelo-\w{8}\z}, 'while KELOTmpDir is empty: a folder of its own in the system folder' );
    is( ( stat $private )[2] & 07777, 0700, 'which only the user may enter' );
    is( ( stat $private )[4], $>, 'and is the user\'s' );
    is( ( File::Spec->splitpath($second) )[1] =~ s{/\z}{}r, $private, 'the same folder for every name' );
    $root->Set( 'KELOTmpDir', "$folder/Tmp" );
    like( $sample->GetTmpFile(), qr{^\Q$folder\E/Tmp/kelo\w+\.quf\z}, 'a KELOTmpDir not there yet is made' );
    is( ( stat "$folder/Tmp" )[2] & 07777, 0700, 'for the user alone' );
    $root->Set( 'KELOTmpDir', $folder );
    like( $sample->GetTmpFile(), qr{^\Q$folder\E/kelo\w+\.quf\z}, "the root's KELOTmpDir when set" );
    open( my $file, '>', "$folder/a-file" ) or die;
    close $file;
    $root->Set( 'KELOTmpDir', "$folder/a-file/Tmp" );
    like( $sample->GetTmpFile(), qr{^\Q$private\E/kelo\w+\.quf\z}, 'its own folder when KELOTmpDir cannot be made' );
};

subtest 'the folder of its own goes with the process, with only what it named' => sub {
    # A process of its own, whose end is what is tried.
    my $kernel = File::Spec->rel2abs("$FindBin::Bin/../lib");
    my $run = sub {
        my ($body) = @_;
        open( my $out, '>', "$folder/end.pl" ) or die;
        print $out "use KELO;\n\$KELO::InstallDir = \$ENV{TZ_STAGE_DIR};\n"
          . "my \$name = KELO->keloObjectNew()->GetTmpFile();\n"
          . "my (\$private) = \$name =~ m{\\A(.*)/[^/]+\\z};\n$body\nprint \"\$private\\n\$name\\n\";\n";
        close $out;
        my @lines = `"$^X" -I"$kernel" "$folder/end.pl"`;
        is( $?, 0, 'the process ended well' );
        chomp @lines;
        return @lines;
    };
    my ( $private, $name ) = $run->( <<'PERL' );
for my $file ( $name, "$private/kept.txt" ) { open( my $out, '>', $file ) or die "$file: $!"; print $out "x"; close $out }
mkdir "$private/sub" or die;
PERL
    ok( !-e $name, 'the scratch file it named is gone' );
    ok( -e "$private/kept.txt" && -d "$private/sub", 'what it did not name stays, and so does the folder' );
    unlink "$private/kept.txt";
    rmdir "$private/sub";
    rmdir $private;
    ($private) = $run->('');
    ok( defined $private && !-e $private, 'a folder left empty goes' );
};

subtest 'keloObjectDeleteFile' => sub {
    my $file = "$folder/delete.me";
    open my $out, '>', $file or die;
    close $out;
    is( $sample->keloObjectDeleteFile( 'FilePath', $file ), 1, 'true when deleted' );
    ok( !-e $file, 'gone' );
    is( $sample->keloObjectDeleteFile( 'FilePath', $file ), 0, 'false when there was nothing to delete' );
    is( $@, '', 'which is no error' );
    ok( !eval { $sample->keloObjectDeleteFile( 'Path', $file ) }, 'the argument is named FilePath' );
    like( $@, qr/^Test::Sample keloObjectDeleteFile: needs the argument 'FilePath'/, 'message' );
};

subtest 'a call that works leaves the error variable false' => sub {
    for my $call (
        [ Get          => sub { $sample->Get('Name') } ],
        [ Set          => sub { $sample->Set( 'Name', 'x' ) } ],
        [ GetSize      => sub { $sample->GetSize('Values') } ],
        [ ObjectNew    => sub { $root->ObjectNew( 'PackageName', 'Test::Sample' ) } ],
        [ ExpandCollection => sub { $sample->ExpandCollection( 'Names', -1 ) } ],
        [ keloObjectNew => sub { KELO->keloObjectNew() } ],
        [ keloProgress => sub { $root->ObjectNew( 'PackageName', 'KELO::Progress' )->keloProgress( 1, 2 ) } ],
      )
    {
        $@ = "an old failure\n";
        $call->[1]->();
        is( $@, '', "$call->[0] clears an old failure" );
    }
};

done_testing;
