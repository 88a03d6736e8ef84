# Debug, Info, Warn and Error build one callback line; without a callback
# window it goes to standard error. Progress answers whether to go on, and a
# cancel request in the root's "WinCancelFlag" stops it once.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;

use KeloTestClasses;

my $root   = KELO->keloObjectNew();
my $sample = $root->ObjectNew( 'PackageName', 'Test::Sample' );

sub stderr_of {
    my ($code) = @_;
    my $text = '';
    open( my $capture, '>', \$text ) or die;
    {
        local *STDERR = $capture;
        $code->();
    }
    close $capture;
    return $text;
}

subtest 'message lines on standard error' => sub {
    my @cases = (
        [
            'Error', 'Error', "cannot open a, which is b\r\nnext",
            'Callback=MESSAGE,Type=ERROR,Category=Sample,Message=cannot open a, which is b  next'
        ],
        [ 'Warn',  'Warn',  'careful', 'Callback=MESSAGE,Type=WARN,Category=Sample,Message=careful' ],
        [ 'Info',  'Info',  '', 'Callback=MESSAGE,Type=INFO,Category=Sample,Message=' ],
        [ 'Error on the root', 'Error', 'x', 'Callback=MESSAGE,Type=ERROR,Category=KELO,Message=x', $root ],
    );
    for my $case (@cases) {
        my ( $label, $method, $text, $line, $object ) = @$case;
        $object //= $sample;
        my $result;
        is( stderr_of( sub { $result = $object->$method($text) } ), "$line\n", $label );
        ok( $result, 'returns true' );
        is( $@, '', 'no error left' );
    }
    $sample->Set( 'ObjectType', 'My, type' );
    is( stderr_of( sub { $sample->Info('x') } ), "Callback=MESSAGE,Type=INFO,Category=My; type,Message=x\n",
        'the category is the ObjectType value, without commas' );
    $sample->Remove('ObjectType');
};

subtest 'a line quoting a file writes out what would act on the terminal' => sub {
    my @cases = (
        [ 'an escape',                   "channel \e[31mred",          'channel \x1b[31mred' ],
        [ 'a carriage return alone',     "host: evil\rhost: fine",     'host: evil\x0dhost: fine' ],
        [ 'a bell and DEL',              "a\ab\x7f",                   'a\x07b\x7f' ],
        [ 'a C1 control',                "x\xc2\x9b" . '2J',           'x\u009b2J' ],
        [ 'a text-direction override',   "file\xe2\x80\xae" . 'cod',   'file\u202ecod' ],
        [ 'a byte no character begins with', "raw \x9b",               'raw \x9b' ],
        [ 'UTF-8 and tabs kept',         "\xc2\xb5e\t\xe2\x82\xac",   "\xc2\xb5e\t\xe2\x82\xac" ],
    );
    for my $case (@cases) {
        my ( $label, $text, $shown ) = @$case;
        is( stderr_of( sub { KELO::Message::print_line($text) } ), "$shown\n", $label );
    }
    is( stderr_of( sub { $sample->Error("cannot read \e]0;title\a") } ),
        "Callback=MESSAGE,Type=ERROR,Category=Sample,Message=cannot read \\x1b]0;title\\x07\n",
        'a message without a window' );
};

subtest 'Debug only while $KELO::Debug is set' => sub {
    my $result;
    is( stderr_of( sub { $result = $sample->Debug('detail') } ), '', 'nothing by default' );
    ok( $result, 'still true' );
    local $KELO::Debug = 1;
    is( stderr_of( sub { $sample->Debug('detail') } ), "Callback=MESSAGE,Type=INFO,Category=Sample,Message=detail\n",
        'an INFO line while set' );
};

subtest 'progress without a callback window' => sub {
    my $progress = $root->ObjectNew( 'PackageName', 'KELO::Progress', 'ProgressText', 'Reading' );
    my $answer;
    is( stderr_of( sub { $answer = $progress->keloProgress( 5, 10 ) } ), '', 'nothing is printed' );
    is( $answer, 1, 'go on' );
    is( $@,      '', 'no error left' );

    $root->Set( 'WinCancelFlag', 1 );
    is( $progress->keloProgress( 6, 10 ), 0, 'a cancel request stops' );
    is( $root->Get('WinCancelFlag'), 0, 'and is taken back' );
    is( $progress->keloProgress( 7, 10 ), 1, 'the next step goes on' );
};

done_testing;
