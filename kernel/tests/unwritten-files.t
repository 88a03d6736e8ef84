# A run fails at its end for every file it was asked to write and did not,
# whatever wrote it: the record passes from a run that ends to the run around
# it, a file written whole later counts as written, and work outside every
# run (run 0) fails nothing.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Temp qw(tempdir);
use Cwd qw(getcwd);

use KeloTestClasses;

# Saves go through the C++ writer's holds, a library of the staged program.
$KELO::InstallDir = $ENV{TZ_STAGE_DIR};

my $folder = tempdir( CLEANUP => 1 );
my $root   = KELO->keloObjectNew();
my $object = $root->ObjectNew( 'PackageName', 'Test::Sample' );
my $missing = "$folder/not-there/saved.kelo";

# Saves $object to $path: 1 when it was written.
sub save { my ($path) = @_; return eval { $object->keloObjectSave( 'Destination', $path ); 1 } ? 1 : 0 }
sub whole { return $root->CloseOutputFiles }

subtest 'outside every run nothing is kept' => sub {
    is( save($missing), 0, 'the save fails' );
    my $run = $root->BeginRun;
    is( whole(), 1, 'a run begun after it is whole' );
    $root->EndRun;
};

subtest 'a failed save fails its run and the runs around it' => sub {
    my $outer = $root->BeginRun;
    my $inner = $root->BeginRun;
    is( save($missing), 0, 'the save in the inner run fails' );
    is( whole(), 0, 'the inner run is not whole' );
    $root->EndRun;
    is( whole(), 0, 'the outer run has it once the inner one ended' );
    $root->BeginRun;
    is( whole(), 1, 'a run begun later within the outer one is whole' );
    $root->EndRun;
    $root->EndRun;
    $root->BeginRun;
    is( whole(), 1, 'a later run is whole' );
    $root->EndRun;
};

subtest 'a file written whole after all counts as written' => sub {
    my $outer = $root->BeginRun;
    $root->BeginRun;
    is( save($missing), 0, 'the first try fails' );
    $root->EndRun;
    mkdir "$folder/not-there" or die $!;
    my $cwd = getcwd();
    chdir $folder or die $!;
    $root->BeginRun;
    is( save('./not-there/../not-there/saved.kelo'), 1, 'a second try, spelt otherwise, writes it' );
    $root->EndRun;
    chdir $cwd or die $!;
    is( whole(), 1, 'the outer run is whole' );
    $root->EndRun;
};

subtest "the program's own writes" => sub {
    $root->BeginRun;
    $root->Set( 'UnwrittenFile', "$folder/result.quf" );
    is( whole(), 0, 'a result the program could not put in place fails the run' );
    $root->EndRun;
};

done_testing;
