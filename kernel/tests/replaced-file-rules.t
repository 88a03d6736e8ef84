# The kernel's writer of whole files keeps the rules the file system keeps
# on the file itself: a file the user could not write in place is not
# replaced; a replaced file keeps its group and mode, and a new one takes the
# group a setgid folder gives; a link another user made in a folder others
# can write is not followed where it would reach further than its maker
# could; a hidden folder swapped for a link during writes deletes nothing
# outside it; another account's write holds the file; a folder
# renamed during a write gets the file where it now is; refusals say what
# the file system said. Rows as another account need root, to become it.

use strict;
use warnings;
use Test::More;
use Errno ();
use File::Temp qw(tempdir);
use JSON::PP ();
use POSIX ();

use KELO::ReplacedFile;

plan skip_all => 'needs root, to write as other accounts and to give files to them' if $> != 0;
$KELO::InstallDir = $ENV{TZ_STAGE_DIR};
plan skip_all => 'needs the staged libTzWriteHold.so (TZ_STAGE_DIR)'
  unless defined $KELO::InstallDir && -f "$KELO::InstallDir/libTzWriteHold.so";

my $base = tempdir( CLEANUP => 1 );
chmod 0755, $base;
my ( $other, $third ) = ( 65534, 65533 );    # accounts that are not the user
my $users = getgrnam('users') // 100;        # a group the other account may be given

sub put {
    my ( $path, $text, $mode, $uid, $gid ) = @_;
    open my $out, '>:raw', $path or die "$path: $!";
    print {$out} $text;
    close $out;
    chmod $mode, $path if defined $mode;
    chown $uid // 0, $gid // 0, $path if defined $uid || defined $gid;
}
sub slurp { open my $in, '<:raw', $_[0] or return undef; local $/; return scalar <$in> }
sub folder {
    my ( $path, $mode, $uid, $gid ) = @_;
    mkdir $path or die "$path: $!";
    chown $uid // 0, $gid // 0, $path;
    chmod $mode, $path;
    return $path;
}
sub hidden { opendir my $d, $_[0] or die; return grep { /\.writing-/ } readdir $d }

# Runs $code as the account $uid with the groups @groups (the first its
# own); answers what $code answered (a list of texts).
sub as_account {
    my ( $uid, $groups, $code ) = @_;
    pipe( my $from, my $to ) or die;
    my $pid = fork // die;
    if ( !$pid ) {
        close $from;
        $) = join ' ', $groups->[0], @$groups;
        $( = $groups->[0];
        $< = $> = $uid;
        my @answer = eval { $code->() };
        @answer = ("died: $@") if $@;
        print {$to} JSON::PP->new->allow_nonref->encode( \@answer );
        close $to;
        POSIX::_exit(0);
    }
    close $to;
    my $answer = do { local $/; <$from> };
    waitpid $pid, 0;
    return @{ JSON::PP->new->decode($answer) };
}

subtest 'a file the user could not write in place, and groups and modes' => sub {
    my $lab = folder( "$base/lab", 02777, 0, $users );
    put( "$lab/own.quf",    'own',    0444, $other, $other );
    put( "$lab/root.quf",   'root',   0644, 0,      $users );
    put( "$lab/group.quf",  'group',  0660, 0,      $users );
    my $plain = folder( "$base/plain", 0777 );
    put( "$plain/public.quf", 'public', 0666, 0,      $users );
    my %row = (
        own    => [ $other, [$other] ],
        root   => [ $other, [ $other, $users ] ],
        group  => [ $other, [ $other, $users ] ],
        public => [ $other, [$other] ],
        new    => [ $other, [$other] ],
    );
    my %said;
    for my $name ( sort keys %row ) {
        my ( $uid, $groups ) = @{ $row{$name} };
        my $path = $name eq 'public' ? "$plain/$name.quf" : "$lab/$name.quf";
        my ( $ok, $why, $notice ) =
          as_account( $uid, $groups, sub { KELO::ReplacedFile->write_bytes( $path, 'new' ) } );
        $said{$name} = [ $ok, $why, $notice ];
    }
    ok( !$said{own}[0], "the user's own read-only file is refused" );
    like( $said{own}[1], qr{\ACannot write \Q$lab\E/own\.quf: the file is read-only\z}, 'saying it is read-only' );
    is( slurp("$lab/own.quf"), 'own', 'and stays as it was' );
    my @kept = as_account( $other, [ $other, $users ],
        sub { map { KELO::ReplacedFile::why_kept("$lab/$_.quf") // 'may go' } qw(own root group) } );
    is_deeply( \@kept, [ 'the file is read-only', "the file is read-only for you: it is root's", 'may go' ],
        'nor deleted before a write' );
    ok( !$said{root}[0], "another account's read-only file is refused, also to a member of its group" );
    like( $said{root}[1], qr{: the file is read-only for you: it is root's\z}, 'saying whose it is' );
    is( slurp("$lab/root.quf"), 'root', 'and stays as it was' );
    ok( $said{group}[0], 'a group file the user may write is replaced' ) or diag $said{group}[1];
    my @group = stat "$lab/group.quf";
    is_deeply( [ $group[5], $group[2] & 07777 ], [ $users, 0660 ], 'keeping its group and mode' );
    my $nobody = getpwuid($other) // "user $other";
    is( $said{group}[2], "$lab/group.quf now belongs to $nobody, not to root as before: only $nobody may change its mode.",
        'saying it is now the writer\'s' );
    ok( $said{public}[0], 'a file anyone may write is replaced by one outside its group' ) or diag $said{public}[1];
    my @public = stat "$plain/public.quf";
    is( $public[2] & 07777, 0666, 'keeping its mode' );
    like( $said{public}[2], qr{\A\Q$plain\E/public\.quf now belongs to the group '\S+', not 'users' as before: you are not a member of 'users'\. \Q$plain\E/public\.quf now belongs to \Q$nobody\E, not to root as before: only \Q$nobody\E may change its mode\.\z},
        'and saying its group could not be kept, and whose it is now' );
    ok( $said{new}[0], 'a new file in a setgid folder is written' ) or diag $said{new}[1];
    is( ( stat "$lab/new.quf" )[5], $users, "in the folder's group" );
    is_deeply( [ hidden($lab) ], [], 'no hidden temporary left' );
};

subtest 'links in a folder others can write' => sub {
    my $home     = folder( "$base/home", 0700 );
    my $shared   = folder( "$base/shared", 01777, $third );
    my $open     = folder( "$base/open", 0777 );
    my $lab      = folder( "$base/labfiles", 0755 );
    my $precious = "$home/precious.txt";
    put( "$lab/theirs.txt", 'lab', 0644, $other );
    my $shared_rule = sub {
        my ($link) = @_;
        return "'$link' is a link nobody made in '$shared', a folder others can write in: "
          . "a link there is followed only when root or the folder's owner made it";
    };
    my $open_rule = sub {
        my ( $link, $to ) = @_;
        return "'$link' is a link nobody made in '$open', a folder others can write in, and it leads to '$to', "
          . "which nobody may not write: it is not followed";
    };
    my @rows = (
        # [ the link, its owner, what it leads to, why it is not followed ]
        [ "$shared/planted.txt", $other, $precious, $shared_rule->("$shared/planted.txt") ],
        [ "$shared/mine.txt",    0,      $precious ],
        [ "$shared/owners.txt",  $third, $precious ],
        [ "$open/planted.txt",   $other, $precious, $open_rule->( "$open/planted.txt", $precious ) ],
        [ "$open/mine.txt",      0,      $precious ],
        [ "$open/colleague.txt", $other, "$lab/theirs.txt" ],
    );
    for my $row (@rows) {
        my ( $link, $owner, $to, $refusal ) = @$row;
        put( $precious, 'precious', 0600 );
        put( "$lab/theirs.txt", 'lab', 0644, $other );
        symlink( $to, $link ) or die;
        POSIX::lchown( $owner, $owner, $link ) or die "$link: $!";
        my ( $ok, $why ) = KELO::ReplacedFile->write_bytes( $link, 'written' );
        if ( !defined $refusal ) {
            ok( $ok, "$link by uid $owner: followed" ) or diag $why;
            is( slurp($to), 'written', '  the file it names is replaced' );
            ok( -l $link, '  the link stays' );
        }
        else {
            ok( !$ok, "$link by uid $owner: not followed" );
            is( $why, "Cannot write $link: $refusal", '  saying so' );
            is( slurp($to), 'precious', '  the file it names is as it was' );
        }
        unlink $link;
    }
    # A planted link to a folder, as a part of the path.
    put( $precious, 'precious', 0600 );
    for my $folder ( $shared, $open ) {
        symlink( $home, "$folder/docs" ) or die;
        POSIX::lchown( $other, $other, "$folder/docs" ) or die;
        my ( $ok, $why ) = KELO::ReplacedFile->write_bytes( "$folder/docs/precious.txt", 'written' );
        ok( !$ok, "a planted link to a folder in the path is not followed in $folder either" );
        is( slurp($precious), 'precious', '  the file is as it was' );
    }
};

subtest "hidden folders swapped for links to the user's folder while writes go on" => sub {
    my $home = folder( "$base/mine", 0700 );
    put( "$home/file$_", "mine $_" ) for 1 .. 20;
    my $open = folder( "$base/swapped", 0777 );
    # Another account, in a loop: every hidden folder of a write of r.quf is
    # moved away and a link to the user's folder put in its place.
    pipe( my $stop_read, my $stop_write ) or die;
    my $swapper = fork // die;
    if ( !$swapper ) {
        close $stop_write;
        $) = "$other $other";
        $( = $other;
        $< = $> = $other;
        my $stash = 0;
        my $stopped = '';
        vec( $stopped, fileno($stop_read), 1 ) = 1;
        until ( select( my $ready = $stopped, undef, undef, 0 ) ) {
            opendir( my $d, $open ) or POSIX::_exit(1);
            for my $entry ( grep { /\A\.r\.quf\.writing-\w{6}\z/ } readdir $d ) {
                next if -l "$open/$entry";
                rename( "$open/$entry", "$open/stash-" . $stash++ ) and symlink( $home, "$open/$entry" );
            }
        }
        POSIX::_exit(0);
    }
    close $stop_read;
    my ( $whole, $runs ) = ( 0, 400 );
    for my $run ( 1 .. $runs ) {
        if ( $run % 2 ) {
            my ($ok) = KELO::ReplacedFile->write_bytes( "$open/r.quf", "run $run" );
            $whole++ if $ok;
        }
        else {
            my $write = KELO::ReplacedFile->new("$open/r.quf") or next;
            $write->discard;
        }
    }
    close $stop_write;
    waitpid $swapper, 0;
    my $swapped = () = glob "$open/stash-*";
    cmp_ok( $swapped, '>', 0, 'the other account swapped hidden folders meanwhile' );
    opendir my $d, $home or die;
    my @mine = sort grep { /^file\d+\z/ } readdir $d;
    is( scalar @mine, 20, "none of the user's 20 files was deleted in $runs writes" );
    is_deeply( [ map { slurp("$home/$_") } map { "file$_" } 1 .. 20 ], [ map { "mine $_" } 1 .. 20 ], 'nor changed' );
    ok( !-e "$open/.r.quf.hold", 'no hold left' );
    note "$whole of " . $runs / 2 . " writes whole while $swapped hidden folders were swapped";
};

subtest "another account's write, in a folder both may write" => sub {
    my $both = folder( "$base/both", 0777 );
    put( "$both/w.quf", 'old', 0666 );
    my $live = KELO::ReplacedFile->new("$both/w.quf");
    my @said = as_account( $other, [$other], sub { KELO::ReplacedFile->write_bytes( "$both/w.quf", 'new' ) } );
    ok( !$said[0], 'refused while the other account writes' );
    my $writer = getpwuid($>) // "user $>";
    my $host   = ( POSIX::uname() )[1];
    is( $said[1],
            "Cannot write $both/w.quf: ${writer}'s copy of the program (process $$ on this machine, '$host') "
          . "is writing it now ('.w.quf.hold' beside it says so); try again when that write has ended",
        'as in use, by the account, the process and the machine whose copy writes it' );
    is( slurp("$both/w.quf"), 'old', 'the file is as it was' );
    undef $live;
    @said = as_account( $other, [$other], sub { KELO::ReplacedFile->write_bytes( "$both/w.quf", 'new' ) } );
    ok( $said[0], 'once that write is gone, the write goes on' ) or diag $said[1];
    is( slurp("$both/w.quf"), 'new', 'and is in place' );
};

subtest 'a folder renamed while a file in it is written' => sub {
    my $dir   = folder( "$base/dir", 0755 );
    my $write = KELO::ReplacedFile->new("$dir/w.quf");
    put( $write->written, 'recording' );
    rename( $dir, "$base/dir2" ) or die;
    my ( $ok, $failure, $notice ) = $write->commit;
    ok( $ok, 'the write is whole' ) or diag $failure;
    is( slurp("$base/dir2/w.quf"), 'recording', 'in the folder where it is now' );
    like( $notice, qr{\A\Q$dir\E/w\.quf: its folder was moved to '\Q$base\E/dir2' while the file was written; it is there: \Q$base\E/dir2/w\.quf\z},
        'and the user is told where' );
    is_deeply( [ hidden("$base/dir2") ], [], 'no hidden temporary left' );
};

subtest 'what the file system said' => sub {
    my $closed = folder( "$base/closed", 0700 );
    folder( "$closed/sub", 0777 );
    my ($why) = ( as_account( $other, [$other], sub { KELO::ReplacedFile->write_bytes( "$closed/sub/x.quf", 'x' ) } ) )[1];
    like( $why, qr{: the folder '\Q$closed\E' cannot be entered: you have no permission to open it\z},
        'a folder the user cannot enter is not "does not exist"' );
    my $sticky = folder( "$base/sticky", 01777 );
    put( "$sticky/theirs.quf", 'theirs', 0666 );
    ($why) = ( as_account( $other, [$other], sub { KELO::ReplacedFile->write_bytes( "$sticky/theirs.quf", 'x' ) } ) )[1];
    like( $why, qr{: '\Q$sticky\E/theirs\.quf' is root's, and in the folder '\Q$sticky\E' only its owner may replace it\z},
        'in a sticky folder the user can write in, the file is named, not the folder' );
    is( slurp("$sticky/theirs.quf"), 'theirs', 'which stays as it was' );
    my $script = q{$SIG{XFSZ} = 'IGNORE'; $KELO::InstallDir = $ENV{TZ_STAGE_DIR}; my ( $ok, $why ) = KELO::ReplacedFile->write_bytes( $ARGV[0], 'x' x 100000 ); print $why};
    my $said = qx{ulimit -f 8 && "$^X" -I"$INC[0]" -MKELO::ReplacedFile -e '$script' "$base/big.quf"};
    like( $said, qr{: the file is larger than the limit on file sizes this program runs under \(\d+ bytes, ulimit -f\)\z},
        'a file past ulimit -f says so' );
    ok( !-e "$base/big.quf", 'and is not made' );
};

done_testing();
