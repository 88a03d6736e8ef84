# Callback messages through the window registry of libTzWin32.so: a window
# registered from Perl with an FFI closure takes the lines and replies, as the
# program's callback box does; reply 0 cancels progress.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Temp qw(tempdir);

use KeloTestClasses;

plan skip_all => 'TZ_STAGE_DIR is not set: the window test needs libTzWin32.so of a build (ctest sets it)'
  unless $ENV{TZ_STAGE_DIR};

$KELO::InstallDir = $ENV{TZ_STAGE_DIR};
require KELO::Win32;
ok( KELO::Win32::available(), "libTzWin32.so binds from $ENV{TZ_STAGE_DIR} (build the target tzwin32)" )
  or BAIL_OUT('no window library');

my $root = KELO->keloObjectNew();

my @received;
my $reply = 1;
my $on_text;    # extra work the owner does while handling a line
my $window = KELO::Win32::create_text_window(
    sub {
        my ( $id, $text ) = @_;
        push @received, $text;
        $on_text->() if $on_text;
        return $reply;
    }
);
ok( $window > 0, 'a window registered' );
$root->Set( 'WinCallbackHandle', $window );

sub stderr_of {
    my ($code) = @_;
    my $text = '';
    open( my $capture, '>', \$text ) or die;
    { local *STDERR = $capture; $code->() }
    return $text;
}

subtest 'messages go to the window, not to standard error' => sub {
    my $sample = $root->ObjectNew( 'PackageName', 'Test::Sample' );
    @received = ();
    is( stderr_of( sub { $sample->Error('failed, badly') } ), '', 'nothing on standard error' );
    is_deeply( \@received, ['Callback=MESSAGE,Type=ERROR,Category=Sample,Message=failed, badly'], 'one line: the sentence keeps its comma' );
    $reply = 0;
    ok( $sample->Warn('w'), 'a message is answered with 0: still true' );
    $reply = 1;
};

subtest 'progress' => sub {
    my $progress = $root->ObjectNew( 'PackageName', 'KELO::Progress', 'ProgressText', 'Loading, step' );
    @received = ();
    is( $progress->keloProgress( 1, 4 ), 1, 'reply 1 goes on' );
    $progress->Set( 'ProgressText', '' );
    $progress->keloProgress( 1, 3 );
    is_deeply(
        \@received,
        [
            'Callback=MESSAGE,Type=PROGRESS,Category=Progress,Message=Loading, step,Percent=25',
            'Callback=MESSAGE,Type=PROGRESS,Category=Progress,Message=,Percent=33.33'
        ],
        'the lines carry the task text and the percentage'
    );

    $reply = 0;
    is( $progress->keloProgress( 2, 4 ), 0, 'reply 0 cancels' );
    $reply = 1;
    is( $progress->keloProgress( 3, 4 ), 1, 'the next step goes on' );

    # On the program's own thread the cancel cannot travel as the reply: the
    # program answers 0 and also sets the root's "WinCancelFlag".
    $reply   = 0;
    $on_text = sub { $root->Set( 'WinCancelFlag', 1 ) };
    is( $progress->keloProgress( 3, 4 ), 0, 'reply 0 with the flag set: one cancel' );
    $reply   = 1;
    $on_text = undef;
    is( $root->Get('WinCancelFlag'), 0, 'the flag is taken back with it' );
    is( $progress->keloProgress( 4, 4 ), 1, 'so the next step goes on' );

    $on_text = sub { $root->Set( 'WinCancelFlag', 1 ) };
    is( $progress->keloProgress( 4, 4 ), 0, 'a flag set while the reply says go on: cancel' );
    $on_text = undef;
};

subtest 'without a window that takes the line' => sub {
    my $sample = $root->ObjectNew( 'PackageName', 'Test::Sample' );
    my $gone   = KELO::Win32::create_text_window( sub { 1 } );
    KELO::Win32::destroy_text_window($gone);
    $root->Set( 'WinCallbackHandle', $gone );
    @received = ();
    is( stderr_of( sub { $sample->Info('i') } ), "Callback=MESSAGE,Type=INFO,Category=Sample,Message=i\n",
        'an unknown window: standard error' );
    my $progress = $root->ObjectNew( 'PackageName', 'KELO::Progress' );
    is( stderr_of( sub { is( $progress->keloProgress( 1, 2 ), 1, 'progress goes on' ) } ), '', 'and prints nothing' );

    $root->Set( 'WinCallbackHandle', $window );
    local $KELO::InstallDir = tempdir( CLEANUP => 1 );
    is( stderr_of( sub { $sample->Info('j') } ), "Callback=MESSAGE,Type=INFO,Category=Sample,Message=j\n",
        'no library in the install folder: standard error' );
    is_deeply( \@received, [], 'the window got nothing' );
};

KELO::Win32::destroy_text_window($window);

done_testing;
