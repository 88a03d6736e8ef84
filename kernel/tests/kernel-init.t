# KeloInit.pl starts the kernel as keloapi runs it: under -w, silently, and
# failing with a non-zero status when a package cannot load.

use strict;
use warnings;
use FindBin;
use Test::More;
use File::Copy qw(copy);
use File::Find;
use File::Path qw(make_path);
use File::Temp qw(tempdir);

my $lib = "$FindBin::Bin/../lib";

# Runs perl as keloapi does; returns (exit status, everything printed).
sub run_init {
    my (@include) = @_;
    my $script = "$include[-1]/KeloInit.pl";
    my $command = join ' ', map { quotemeta } $^X, ( map { ( '-I', $_ ) } @include ), '-w', $script;
    my $output = `$command 2>&1`;
    return ( $? >> 8, $output );
}

subtest 'the source tree' => sub {
    my ( $status, $output ) = run_init($lib);
    is( $status, 0,  'exit status 0' );
    is( $output, '', 'no output, no warning' );
};

subtest 'the staged install folder' => sub {
    plan skip_all => 'TZ_STAGE_DIR is not set (ctest sets it)' unless $ENV{TZ_STAGE_DIR};
    my $perl = "$ENV{TZ_STAGE_DIR}/perl";
    ok( -d "$perl/lib", 'perl/lib exists' );
    ok( -f "$perl/site/lib/KELO/Object.pm", 'the packages are in perl/site/lib' );
    my ( $status, $output ) = run_init( "$perl/lib", "$perl/site/lib" );
    is( $status, 0,  'KeloInit.pl runs there' );
    is( $output, '', 'silently' );
};

subtest 'a package that cannot load' => sub {
    my $broken = tempdir( CLEANUP => 1 );
    find(
        {
            no_chdir => 1,
            wanted   => sub {
                my $target = $broken . substr( $File::Find::name, length $lib );
                -d $_ ? make_path($target) : copy( $_, $target );
            }
        },
        $lib
    );
    open my $out, '>>', "$broken/KELO/Progress.pm" or die $!;
    print {$out} "sub broken {\n";
    close $out;
    my ( $status, $output ) = run_init($broken);
    isnt( $status, 0, 'non-zero exit status' );
    like( $output, qr/KELO\/Progress\.pm/, 'the error names the file' );
};

subtest 'the window library is bound only when needed' => sub {
    my $command = join ' ', map { quotemeta } $^X, '-I', $lib, '-w', '-e',
      'do "' . "$lib/KeloInit.pl" . '" or die $@; print join ",", grep { /FFI|Win32/ } sort keys %INC';
    is( `$command 2>&1`, '', 'neither FFI::Platypus nor KELO::Win32 is loaded at start' );
};

done_testing;
