package KELO::ReplacedFile;

# The one way the kernel replaces a file: everything is written under the
# file's own name in a hidden folder beside it (formats read their layout
# from the name, and some write companion files next to it), then flushed to
# the disk and renamed into place, companions first. Until then the old file
# stays whole; a failure, or an object dropped without a commit, removes the
# hidden folder and all it holds. The folder is flushed after the renames, so
# a power cut leaves the old files or the new ones.
#
# Messages that name the hidden folder (a translator's, which knows only the
# name it was given) are made to name the file's own place; an error among
# them is the write's failure, told once, by commit.
#
# The file's folder is resolved once, by the C++ writer's code (the links on
# the way judged as it judges them, none followed that its rule refuses), and
# held from then on; the hidden folder is the user's alone and held too.
# Every later step reaches them through their handles, "/proc/self/fd/<n>":
# the translators write "/proc/self/fd/<hidden>/<name>", and the renames,
# changes of mode and removals act in the folders held, so a folder renamed
# or swapped for a link by someone else meanwhile changes nothing of where
# the file lands. (Those paths are a few bytes long, so a file whose own
# path comes near the system's limit is written all the same.)
#
# What the file system keeps on the file itself holds on this path too: a
# file the user could not open for writing is not replaced; a replaced file
# keeps its group and mode where the user may set them; a link another
# account made is followed only as the C++ writer follows it; a live hold
# beside the file (".<name>.hold", taken by this program or another copy, on
# this machine or another, the C++ writer's alike) means the file is in use;
# and a folder moved while a file in it is written gets the file where it now
# is. The holds, their clean-up and the making and removal of the hidden
# folder (named in the hold before it is made, and locked while the hold
# lasts) are the C++ writer's own code (libTzWriteHold), which works through
# handles held on the folder and the hidden folder, never through a name
# checked earlier.

use strict;
use warnings;

use Cwd ();
use Errno ();
use Fcntl ();
use File::Basename qw(basename dirname);
use File::Spec ();
use IO::Handle ();
use POSIX ();
use Scalar::Util qw(refaddr weaken);

use KELO::FileKind;
use KELO::Native ();

# Every folder being written, by address, weakly.
my %live;

# Names up to this many bytes keep their whole name in the hidden folder's
# name, which then stays within the 255 bytes a file system takes.
my $longest_kept_name = 200;

# The beginning of the hidden names a write of a file named $name uses beside
# it: "." and the name, or for a longer name "." and its first bytes, "~" and
# a hash of the whole name (the program's own writer names its temporary
# files alike, and removes those left behind alike).
sub temporary_stem {
    my ($name) = @_;
    my $bytes = $name;
    utf8::encode($bytes) if utf8::is_utf8($bytes);
    return ".$bytes" if length($bytes) <= $longest_kept_name;
    # Cut between characters: UTF-8 continuation bytes are 10xxxxxx.
    my $cut = $longest_kept_name;
    $cut-- while $cut > 0 && ( ord( substr( $bytes, $cut, 1 ) ) & 0xC0 ) == 0x80;
    # FNV-1a, 32 bits.
    my $hash = 2166136261;
    $hash = ( ( $hash ^ $_ ) * 16777619 ) & 0xffffffff for unpack 'C*', $bytes;
    return '.' . substr( $bytes, 0, $cut ) . sprintf( '~%08x', $hash );
}

# The longest path the system takes, its closing NUL included.
my $path_max = POSIX::pathconf( '/', POSIX::_PC_PATH_MAX() ) || 4096;

# Room left for the names of companions a format writes beside the file
# (an ID file, an index), which may be a few bytes longer than its own.
my $companion_room = 32;

sub _bytes {
    my ($text) = @_;
    utf8::encode($text) if utf8::is_utf8($text);
    return length $text;
}

# The path that reaches the folder or file open as $handle whatever names
# it now ("/proc/self/fd/<n>"), or undef without /proc.
sub _through {
    my ($handle) = @_;
    return undef unless $handle;
    my $short = '/proc/self/fd/' . fileno($handle);
    return -e $short && _still_named( $short, $handle, 1 ) ? $short : undef;
}

# Whether $path still names the file or folder open as $handle.
sub _still_named {
    my ( $path, $handle, $followed ) = @_;
    my @named = ( $followed ? stat $path : lstat $path ) or return 0;
    my @held  = stat $handle or return 0;
    return $named[0] == $held[0] && $named[1] == $held[1];
}

# The C++ writer's holds, bound once.
sub _native {
    my ( $export, $arguments, $result ) = @_;
    return KELO::Native::function( 'TzWriteHold', $export, $arguments, $result );
}

# A buffer for words native code writes, and the words it holds.
my $words_size = 2048;
sub _words_buffer { my $buffer = "\0" x $words_size; return $buffer }
sub _words_in {
    my ($buffer) = @_;
    my $text = substr( $buffer, 0, index( $buffer, "\0" ) );
    utf8::decode($text);
    return $text;
}

# The words for another write of $name in the folder held as $held going on
# now, or undef.
sub _in_use {
    my ( $held, $name ) = @_;
    my $buffer = _words_buffer();
    my $busy = _native( 'tz_hold_in_use', [ 'int', 'string', 'opaque', 'int' ], 'int' )
      ->call( fileno($held), _encoded($name), KELO::Native::buffer_address($buffer), $words_size );
    return $busy ? _words_in($buffer) : undef;
}

sub _encoded { my ($text) = @_; utf8::encode($text) if utf8::is_utf8($text); return $text }

# Reads the NUL-terminated bytes native code wrote into $buffer, as they are.
sub _bytes_in {
    my ($buffer) = @_;
    return substr( $buffer, 0, index( $buffer, "\0" ) );
}

# Holds the folder of $path, resolved once by the C++ writer (the links on
# the way judged as it judges them; the link at $path's own name followed
# where $follow_last): (its handle, the file a write replaces, the file's
# name in the folder as bytes), or (undef, the file, undef, the errno value,
# the words of a link that is not followed or undef). Dies where the native
# code cannot be loaded.
sub _hold_target {
    my ( $path, $follow_last ) = @_;
    my ( $file, $name, $refusal ) = ( "\0" x ( $path_max + 1 ), "\0" x 1024, _words_buffer() );
    my $held = _native( 'tz_folder_hold', [ 'string', 'int', 'opaque', 'int', 'opaque', 'int', 'opaque', 'int' ], 'int' )->call(
        _encoded( File::Spec->rel2abs($path) ),
        $follow_last ? 1 : 0,
        KELO::Native::buffer_address($file),
        $path_max + 1,
        KELO::Native::buffer_address($name),
        1024,
        KELO::Native::buffer_address($refusal),
        $words_size
    );
    my ( $followed, $words ) = ( _words_in($file), _words_in($refusal) );
    return ( undef, $followed, undef, -$held, length $words ? $words : undef ) if $held < 0;
    my $handle;
    if ( !open( $handle, '<&=', $held ) ) {
        my $error = $! + 0;
        POSIX::close($held);
        return ( undef, $followed, undef, $error, undef );
    }
    return ( $handle, $followed, _bytes_in($name) );
}

# Removes the hidden temporary that a write of $name in $place left when its
# process ended before it could: the one its abandoned hold names. Answers
# how many.
sub remove_abandoned {
    my ( $place, $name ) = @_;
    my ( $held, undef, $entry ) = _hold_target( File::Spec->catfile( $place, $name ), 0 );
    return 0 unless $held;
    return _native( 'tz_hold_clear_abandoned', [ 'int', 'string' ], 'int' )->call( fileno($held), $entry );
}

# The limit on the size of files this process runs under (ulimit -f), in
# bytes, or undef when there is none.
sub _file_size_limit {
    open( my $limits, '<', '/proc/self/limits' ) or return undef;
    while (<$limits>) {
        next unless /\AMax file size\s+(\S+)/;
        my $limit = $1;
        return $limit =~ /\A\d+\z/ ? $limit : undef;
    }
    return undef;
}

# An account with no name is named as the C++ writer names it.
sub _user_name  { my ($uid) = @_; return scalar( getpwuid $uid ) // "user $uid" }
sub _group_name { my ($gid) = @_; return scalar( getgrgid $gid ) // "$gid" }

# The deepest folder of $folder's path the user cannot enter, or undef.
sub _closed_folder {
    my ($folder) = @_;
    use filetest 'access';
    my $at = $folder;
    $at = dirname($at) while !-e $at && $at ne dirname($at);
    return -d $at && !-x $at ? $at : undef;
}

# What the errno value $error met while writing $path means to the user.
sub reason_for {
    my ( $error, $path ) = @_;
    my $folder = dirname($path);
    local $! = $error;
    return 'the disk is full' if $!{ENOSPC} || $!{EDQUOT};
    return KELO::Native::out_of_files() if $!{EMFILE} || $!{ENFILE};
    if ( $!{EFBIG} ) {
        my $limit = _file_size_limit();
        return "the file is larger than the limit on file sizes this program runs under ($limit bytes, ulimit -f)"
          if defined $limit;
        return "the file is larger than the disk of '$folder' allows";
    }
    if ( $!{ENOENT} || $!{ENOTDIR} || $!{EACCES} || $!{EPERM} ) {
        my $closed = _closed_folder($folder);
        return "the folder '$closed' cannot be entered: you have no permission to open it" if defined $closed;
    }
    return "the folder '$folder' does not exist" if $!{ENOENT} || $!{ENOTDIR};
    if ( $!{EACCES} || $!{EPERM} ) {
        # In a folder with the sticky bit only a file's owner (or the
        # folder's) may replace or remove it.
        my @file   = lstat $path;
        my @within = stat $folder;
        return "'$path' is " . _user_name( $file[4] ) . "'s, and in the folder '$folder' only its owner may replace it"
          if @file && @within && ( $within[2] & 01000 ) && $file[4] != $> && $within[4] != $>;
        # A folder the user may write: the file system itself refused the
        # step (a share that refuses a rename over a file).
        my $refused = lcfirst("$!");
        {
            use filetest 'access';
            return "the file system of '$folder' refused the change ($refused)" if -d $folder && -w $folder && -x $folder;
        }
        return "the folder '$folder' cannot be written";
    }
    return "the disk of '$folder' is read-only" if $!{EROFS};
    return "'$path' is a folder" if $!{EISDIR};
    return 'the name is too long' if $!{ENAMETOOLONG};
    return 'the disk reported an error' if $!{EIO};
    return 'it is a program that is running' if $!{ETXTBSY};
    # A share that refuses to replace or remove an open file (SMB).
    return "the file system of '$folder' refused to replace it while it is open (device or resource busy), as an SMB share "
      . 'does while any program has the file open; close it wherever it is open and try again'
      if $!{EBUSY};
    return lcfirst("$!");
}

# Why the file $path, there as @file (lstat), could not be opened for
# writing in place with the errno value $error.
sub _not_writable {
    my ( $error, $path, @file ) = @_;
    local $! = $error;
    if ( $!{EACCES} || $!{EPERM} ) {
        return 'the file is read-only' if $file[4] == $>;
        return 'the file is read-only for you: it is ' . _user_name( $file[4] ) . "'s";
    }
    return reason_for( $error, $path );
}

# The entry $name of the folder held as $held, as a path that reaches it
# through the handle (the folder's path where /proc is not there).
sub _entry {
    my ( $held, $name, $place ) = @_;
    return ( _through($held) // $place ) . "/$name";
}

# Why the entry $name of the folder held as $held must stay (the user could
# not write it in place, or another writer is writing it), or undef. $path
# names it in words.
sub _kept_entry {
    my ( $held, $name, $path ) = @_;
    my $at = _entry( $held, $name, dirname($path) );
    my @file = lstat $at or return undef;
    return undef if Fcntl::S_ISLNK( $file[2] );
    sysopen( my $probe, $at, Fcntl::O_WRONLY() | Fcntl::O_NONBLOCK() | Fcntl::O_NOCTTY() | Fcntl::O_NOFOLLOW() )
      or return _not_writable( $! + 0, $path, @file );
    return _in_use( $held, $name );
}

# Why the file $path must stay (the user could not write it in place, or
# another writer is writing it, or a link on the way is not followed), or
# undef: a deletion before a write is a replacement too.
sub why_kept {
    my ($path) = @_;
    my ( $held, undef, $name, undef, $refused ) = _hold_target( $path, 0 );
    return $refused if defined $refused;
    return undef unless $held;
    return _kept_entry( $held, $name, $path );
}

# Removes the file $path (a link there itself) in the folder why_kept judged,
# through its handle. Answers 1, or 0 where it is kept or could not go.
sub remove_file {
    my ($path) = @_;
    my ( $held, undef, $name, undef, $refused ) = _hold_target( $path, 0 );
    return 0 if defined $refused || !$held || !length $name;
    return 0 if defined _kept_entry( $held, $name, $path );
    return unlink( _entry( $held, $name, dirname($path) ) ) ? 1 : 0;
}

# Gives the hold $hold up: the words when its file could not be removed.
sub _release_hold {
    my ($hold) = @_;
    my $words = _words_buffer();
    my $left  = _native( 'tz_hold_release', [ 'int', 'opaque', 'int' ], 'int' )
      ->call( $hold, KELO::Native::buffer_address($words), $words_size );
    return $left ? _words_in($words) : undef;
}

# A new replacement of $path (a link is followed: the file it names is
# replaced). Answers the object, or (undef, the message that says why not).
sub new {
    my ( $class, $path ) = @_;
    # The writer's native code is bound at the first write: a process that
    # may open no more files cannot load it then, and that write is refused
    # as any other, naming the file.
    my ( $held, $followed, $name, $error, $refused ) = eval { _hold_target( $path, 1 ) };
    if ( !defined $followed ) {
        ( my $why = $@ ) =~ s/\n\z//;
        return ( undef, "Cannot write $path: $why" );
    }
    return ( undef, "Cannot write $path: $refused" ) if defined $refused;
    # Named as the file a link led to.
    $path = $followed if _encoded($followed) ne _encoded( File::Spec->rel2abs($path) );
    return ( undef, "Cannot write $path: " . reason_for( $error, $path ) ) unless $held;
    my $place = dirname($path);
    my $reach = _through($held);
    # Without /proc the files are reached by their paths, which must stay
    # within the system's limit, the hidden folder's and the companions' too.
    if ( !defined $reach ) {
        my $longest =
          _bytes("$place/") + length( temporary_stem($name) ) + length('.writing-XXXXXX/') + length($name);
        return ( undef, "Cannot write $path: " . reason_for( Errno::ENAMETOOLONG(), $path ) )
          if $longest + $companion_room >= $path_max;
        $reach = $place;
    }
    my $at = "$reach/$name";
    # A pipe or device in the file's place is no file of the user's to replace.
    my $special = KELO::FileKind::special_kind($at);
    return ( undef, "Cannot write $path: it is not a regular file but $special" ) if defined $special;
    # A name the file system does not take is refused before anything is
    # made (the hidden folder's own name is kept short enough).
    my $name_max = POSIX::pathconf( $reach, POSIX::_PC_NAME_MAX() ) || 255;
    # Nor is a path the system does not take, which a write through the
    # folder's handle could still make, but nothing could open by its name.
    return ( undef, "Cannot write $path: " . reason_for( Errno::EISDIR(), $path ) ) unless length $name;
    return ( undef, "Cannot write $path: " . reason_for( Errno::ENAMETOOLONG(), $path ) )
      if length($name) > $name_max || _bytes($path) >= $path_max;
    # A file the user could not write in place is not replaced either.
    if ( my @file = lstat $at ) {
        sysopen( my $probe, $at, Fcntl::O_WRONLY() | Fcntl::O_NONBLOCK() | Fcntl::O_NOCTTY() | Fcntl::O_NOFOLLOW() )
          or return ( undef, "Cannot write $path: " . _not_writable( $! + 0, $path, @file ) );
    }
    # The hold first: whether another write of the file goes on, in any
    # copy of the program on any machine, is one look at its name.
    my $words = _words_buffer();
    my $hold  = _native( 'tz_hold_take', [ 'int', 'string', 'opaque', 'int' ], 'int' )
      ->call( fileno($held), $name, KELO::Native::buffer_address($words), $words_size );
    if ( $hold <= 0 ) {
        my $why = -$hold == Errno::EBUSY() ? _words_in($words) : reason_for( -$hold, $path );
        return ( undef, "Cannot write $path: $why" );
    }
    # The hidden folder is made and held by the C++ writer's code, with the
    # hold: named in the hold before it is made (a write that ends at any
    # moment leaves nothing its hold does not name), taken only where its
    # handle shows the user's own empty folder (one another account put at
    # its name stays his), made the user's alone (0700), which keeps the
    # setgid bit the folder passes on (and so the group new files get
    # there), and locked by the hold as earlier releases look for while the
    # hold lasts. What a translator makes in it by name gets no more than
    # the replaced file's mode from the start.
    my $hidden = "\0" x 1024;
    my $made   = _native( 'tz_temporary_folder', [ 'int', 'int', 'string', 'opaque', 'int' ], 'int' )
      ->call( fileno($held), $hold, $name, KELO::Native::buffer_address($hidden), 1024 );
    my $lock;
    if ( $made >= 0 && !open( $lock, '<&=', $made ) ) {
        my $error = $! + 0;
        _native( 'tz_remove_temporary', [ 'int', 'string', 'int' ], 'void' )->call( fileno($held), _bytes_in($hidden), $made );
        POSIX::close($made);
        $made = -$error;
    }
    if ( $made < 0 ) {
        _release_hold($hold);
        return ( undef, "Cannot write $path: " . reason_for( -$made, $path ) );
    }
    my $hidden_name = _bytes_in($hidden);
    my @place       = stat $held;
    # The folder where the write began, also when a script changes the
    # current folder meanwhile.
    my $self = bless {
        path   => $path,
        name   => $name,
        place  => $place,
        cwd    => Cwd::getcwd(),
        reach  => $reach,
        held   => $held,
        folder => "$place/$hidden_name",
        at     => "$place[0]:$place[1]/$name",
        hidden => $hidden_name,
        lock   => $lock,
        hold   => $hold
    }, $class;
    $live{ refaddr $self } = $self;
    weaken( $live{ refaddr $self } );
    return $self;
}

# The file a write of $path would replace, by the folder the path leads to
# now (held and judged as a write holds it) and the name there: "device:
# inode/name", or undef where it leads nowhere a write may go (in a list,
# then also the words of a link on the way that is not followed). Two paths
# of one file answer alike, and a name swapped for a link meanwhile answers
# its new place, never the old one.
sub place_of {
    my ($path) = @_;
    my ( $held, undef, $name, undef, $refused ) = eval { _hold_target( $path, 1 ) };
    my @place = $held ? stat $held : ();
    return ( @place ? "$place[0]:$place[1]/$name" : undef, $refused );
}

sub path    { return $_[0]{path} }
# The file this write replaces, as place_of answers it.
sub place   { return $_[0]{at} }
# The file this write replaces as it is now (the old one, while the write
# goes on), through the handle held on its folder: what a write that reads
# it first (an append copies it) reads.
sub old_file { return "$_[0]{reach}/$_[0]{name}" }
sub folder  { return $_[0]{folder} }
# The name to write the file under: in the hidden folder, through its handle.
sub written { return $_[0]->_inside . "/$_[0]{name}" }

# Marks the write failed; the first failure is the one told.
sub fail {
    my ( $self, $message ) = @_;
    $self->{failure} //= $message;
}

# Marks the write failed by the errno value $error.
sub fail_by {
    my ( $self, $error ) = @_;
    $self->fail( "Cannot write $self->{path}: " . reason_for( $error, $self->{path} ) );
}

sub failure { return $_[0]{failure} }

# The path that reaches the hidden folder itself: its handle in /proc,
# whatever its name now leads to (a folder moved while the file was written
# took it along; a name swapped by someone else leads elsewhere).
sub _inside {
    my ($self) = @_;
    my $short = _through( $self->{lock} );
    # Kept for the messages of writers given it: once the disk is gone (a
    # share unmounted) the handle no longer shows what it held.
    $self->{inside} = $short if defined $short;
    return $short // $self->{folder};
}

# Removes the hidden folder through the handles held on it and on its place:
# the words where it could not be removed, else undef.
sub _remove_folder {
    my ($self) = @_;
    my $place = $self->{held} // return undef;
    my $error = _native( 'tz_remove_temporary', [ 'int', 'string', 'int' ], 'int' )
      ->call( fileno($place), $self->{hidden}, fileno( $self->{lock} ) );
    return undef unless $error;
    local $! = $error;
    return "its hidden folder '$self->{hidden}' beside it could not be removed (" . lcfirst("$!")
      . '); the next start of the program removes it';
}

# Keeps the holds of this process's writes fresh: another machine takes a
# hold for abandoned once it has gone unchanged for long. Cheap to call
# often; the hold is touched once in a while.
sub keep_fresh {
    for my $self ( grep { defined && $_->{hold} } values %live ) {
        _native( 'tz_hold_refresh', ['int'], 'void' )->call( $self->{hold} );
    }
}

# Puts every file written in place. Answers 1 (in a list, then undef and a
# notice for the user, when there is one), or (0, the message that says
# which file and why), the old files then as they were.
sub commit {
    my ($self) = @_;
    $self->{folder} or return ( 0, $self->{failure} // "Cannot write $self->{path}" );
    my ( $reach, $name, @notices ) = ( $self->{reach}, $self->{name} );
    # The file's folder moved (renamed) while the file was written: the file
    # goes where the folder is now, through the handle held on it.
    if ( !$self->{failure} && !_still_named( File::Spec->rel2abs( $self->{place}, $self->{cwd} ), $self->{held}, 1 ) ) {
        my $now   = _through( $self->{held} );
        my $named = defined $now ? readlink($now) : undef;
        if ( defined $named && $named !~ / \(deleted\)\z/ ) {
            $reach = $now;
            push @notices, "$self->{path}: its folder was moved to '$named' while the file was written; it is there: $named/"
              . basename( $self->{path} );
        }
        else {
            my $failure = "Cannot write $self->{path}: its folder was moved while the file was written; what was written is kept in '"
              . basename( $self->{folder} )
              . "' in the folder's new place";
            # Kept where it is, for the user to take.
            $self->fail($failure);
            $self->_forget;
            return ( 0, $failure );
        }
    }
    my $folder = $self->_inside;
    # Another copy took the write over (its hold), or the hidden folder went
    # meanwhile: what is there is no longer this write's to put in place.
    if ( !$self->{failure} ) {
        my $lost = _words_buffer();
        if ( _native( 'tz_hold_lost', [ 'int', 'opaque', 'int' ], 'int' )
            ->call( $self->{hold}, KELO::Native::buffer_address($lost), $words_size ) )
        {
            $self->fail( "Cannot write $self->{path}: " . _words_in($lost) );
        }
        elsif ( ( ( stat $self->{lock} )[3] // 1 ) == 0 ) {
            $self->fail( "Cannot write $self->{path}: its hidden folder '" . basename( $self->{folder} ) . "' was removed while it was written" );
        }
    }
    $self->fail("Cannot write $self->{path}: it was not made") unless $self->{failure} || -f "$folder/$name";
    my @companions;
    if ( !$self->{failure} && opendir( my $listing, $folder ) ) {
        # A writer's own hold, its draft and its temporary (a format's file
        # written through the C++ writer), and the token the hidden folder
        # holds for its removal, are no companions.
        @companions = grep { $_ ne $name && -f "$folder/$_" }
          grep { !/^\.\.?\z/ && $_ ne '.writer-token' && !/\A\..*(?:\.hold(?:-\d)?|\.(?:holding|writing)-\w{6})\z/s } readdir $listing;
        closedir $listing;
    }
    # A full disk may show itself only when the bytes go to it.
    for my $entry ( @companions, $name ) {
        last if $self->{failure};
        my $handle;
        ( open( $handle, '<', "$folder/$entry" ) && $handle->sync && close($handle) ) or $self->fail_by( $! + 0 );
    }
    # From the hidden folder into the file's folder, each through its handle.
    my @placed;
    for my $entry ( @companions, $name ) {
        last if $self->{failure};
        my $file = "$folder/$entry";
        my $into = "$reach/$entry";
        push @notices, _keep_owners( $file, $into, "$self->{place}/$entry" );
        _renamed( $file, $into ) ? push( @placed, $entry ) : $self->fail_by( $! + 0 );
    }
    # The file itself failed after files beside it took their names: those
    # are the new ones now, beside the old file, and the user hears that the
    # old result is no longer what lies there.
    if ( $self->{failure} && @placed ) {
        my $beside = join ' and ', map {"'$self->{place}/$_'"} @placed;
        $self->{failure} .= ". " . ( @placed == 1 ? 'The file' : 'The files' ) . " written beside it, $beside, "
          . ( @placed == 1 ? 'was' : 'were' ) . " already put in place: the old $self->{path} no longer goes with "
          . ( @placed == 1 ? 'it' : 'them' ) . ', and it is refused when read until it is written again';
    }
    if ( my $failure = $self->{failure} ) {
        $self->discard;
        return ( 0, $failure );
    }
    my $kept = $self->_remove_folder;
    sync_folder($reach);
    my $left = $self->_forget;
    push @notices, "$self->{path} was written, but $_." for grep { defined } $kept, $left;
    return wantarray && @notices ? ( 1, undef, join( ' ', @notices ) ) : 1;
}

# Renames $file to $into; where the disk answers that the file is busy, a
# few times more for a moment: a share that refuses to rename an open file
# (SMB through libsmbclient, under FUSE) may learn that the writer's last
# handle closed only after the close returned. False, with $!, where not.
sub _renamed {
    my ( $file, $into ) = @_;
    for my $wait ( 0.005, 0.01, 0.02, 0.04, 0.08, 0.16, 0.32, 0.64 ) {
        return 1 if rename( $file, $into );
        return 0 unless $!{EBUSY};
        select( undef, undef, undef, $wait );
    }
    return rename( $file, $into ) ? 1 : 0;
}

# Gives $file, about to replace $place (shown as $shown), the group (and
# for root the owner), the access list and other extended attributes, and
# the mode of the file there, where the disk holds them and the user may set
# them; every change is made on the open file. A new file, or one that
# replaces no regular file (a link put at the name meanwhile is not looked
# through), keeps the group the folder gave it. Answers the notices for the
# user: what could not be kept, and that a colleague's file the user rewrote
# is now the user's.
sub _keep_owners {
    my ( $file, $place, $shown ) = @_;
    my @old = lstat $place or return;
    return unless Fcntl::S_ISREG( $old[2] );
    sysopen( my $new, $file, Fcntl::O_RDONLY() | Fcntl::O_NOFOLLOW() ) or return;
    my @new = stat $new or return;
    my @notices;
    my $owner      = $> == 0 ? $old[4] : -1;
    my $group_kept = 1;
    if ( ( $old[5] != $new[5] || ( $owner != -1 && $owner != $new[4] ) ) && !chown( $owner, $old[5], $new ) && $!{EPERM} ) {
        my ( $was, $is ) = ( _group_name( $old[5] ), _group_name( $new[5] ) );
        push @notices, "$shown now belongs to the group '$is', not '$was' as before: you are not a member of '$was'.";
        $group_kept = 0;
    }
    # Only root gives a file away: the owner can no longer change its mode.
    if ( $owner == -1 && $old[4] != $new[4] ) {
        my ( $was, $is ) = ( _user_name( $old[4] ), _user_name( $new[4] ) );
        push @notices, "$shown now belongs to $is, not to $was as before: only $is may change its mode.";
    }
    # The same code as the program's own writer, in libTzWin32, bound when
    # a file is first replaced, not when the kernel starts.
    require KELO::Win32;
    my $lost = KELO::Win32::keep_file_attributes( $place, $file );
    push @notices, "$shown was written, but $lost." if defined $lost && length $lost;
    # After the group: a change of group takes the setgid bit away.
    chmod( $old[2] & 07777, $new );
    # A disk that refuses modes (FAT, a share whose server keeps them) leaves
    # the mode the file was made with; the setgid bit goes with a lost group.
    my @now = stat $new;
    my $compared = $group_kept ? 07777 : 05777;
    if ( @now && ( $now[2] & $compared ) != ( $old[2] & $compared ) ) {
        push @notices,
          sprintf( "%s has the mode %04o, not %04o as before: the file system refused the change.", $shown, $now[2] & 07777, $old[2] & 07777 );
    }
    return @notices;
}

# Flushes the entries of $folder to the disk, so that a file renamed into it
# is found under its name after a power cut: the old file or the new one,
# never neither. Answers false when the disk refused.
sub sync_folder {
    my ($folder) = @_;
    sysopen( my $handle, $folder, Fcntl::O_RDONLY() | Fcntl::O_DIRECTORY() ) or return 0;
    my $synced = $handle->sync || $!{EINVAL} || $!{EROFS};
    close $handle;
    return $synced ? 1 : 0;
}

# Removes what was written; the old files stay.
sub discard {
    my ($self) = @_;
    return unless $self->{folder};
    $self->_remove_folder;
    $self->_forget;
}

sub _forget {
    my ($self) = @_;
    delete $self->{folder};
    # The lock goes with the folder, not before it, and the handle that
    # reaches the folder's place with both.
    delete $self->{lock};
    delete $self->{held};
    # The hold last: only now may another write of the file begin. Answers
    # the words when it could not be removed.
    my $left = $self->{hold} ? _release_hold( delete $self->{hold} ) : undef;
    delete $live{ refaddr $self };
    return $left;
}

# Whether $text is a translator's account of a step of a write going on now
# ("SaveStandardArea ... failed"): it names no file, neither one being
# written nor any other.
sub step_of_write {
    my ($text) = @_;
    return 0 unless defined $text && index( $text, '/' ) < 0;
    my @writing = grep { defined && $_->{folder} } values %live or return 0;
    return !grep { index( $text, basename( $_->{path} ) ) >= 0 } @writing;
}

# A message about to be told: one that names a hidden folder (or the short
# path a write reaches the file's place by) names the file's place instead,
# and an error there becomes that write's failure (undef: nothing to tell
# now).
sub claim {
    my ( $level, $text ) = @_;
    return $text unless defined $text;
    for my $self ( grep { defined && $_->{folder} } values %live ) {
        # The short paths through the handles: the hidden folder's, then the
        # file's folder's (neither a number that merely begins the other's).
        my @short = grep { defined && $_ ne $self->{place} }
          ( _through( $self->{lock} ), $self->{inside}, $self->{reach} );
        my $names = join '|', map { quotemeta } $self->{folder}, @short;
        next unless $text =~ /(?:$names)(?![0-9])/;
        $text =~ s/(?:$names)(?![0-9])/$self->{place}/g;
        next unless $level eq 'ERROR';
        $self->fail($text);
        return undef;
    }
    return $text;
}

# A handle to write the file under its name in the hidden folder, made with
# the mode of the file it replaces from the start, so that a disk that
# refuses a later change of mode still gets it (the hidden folder keeps
# everyone else out until the rename); a new file gets a new file's mode.
# Answers undef ($! says why) when it cannot be made.
sub _made_as_old {
    my ($self) = @_;
    my @old = lstat "$self->{reach}/$self->{name}";
    my $handle;
    # Through the handle on the hidden folder: its name may have come to
    # lead elsewhere meanwhile.
    my $written = $self->written;
    if ( @old && Fcntl::S_ISREG( $old[2] ) ) {
        my $mask = umask 0;
        my $made = sysopen( $handle, $written, Fcntl::O_WRONLY() | Fcntl::O_CREAT() | Fcntl::O_EXCL(),
            ( $old[2] & 0777 ) | 0600 );
        my $error = $! + 0;
        umask $mask;
        $! = $error;
        return undef unless $made;
        binmode $handle;
        return $handle;
    }
    return open( $handle, '>:raw', $written ) ? $handle : undef;
}

# Replaces $path with $bytes. Answers 1, or (0, the message that says why not).
sub write_bytes {
    my ( $class, $path, $bytes ) = @_;
    my ( $self, $refusal ) = $class->new($path);
    return ( 0, $refusal ) unless $self;
    if ( my $handle = $self->_made_as_old ) {
        # The handle is closed also when the print failed: left to go out of
        # scope, its failed close would print Perl's own warning.
        my $printed = print {$handle} $bytes;
        my $error   = $! + 0;
        my $closed  = close($handle);
        $error = $! + 0 if $printed && !$closed;
        $self->fail_by($error) unless $printed && $closed;
    }
    else {
        $self->fail_by( $! + 0 );
    }
    return $self->commit;
}

sub DESTROY {
    my ($self) = @_;
    local ( $@, $!, $? );
    # At the interpreter's end the native library may be gone before this
    # object: the hold and the hidden folder then stay for the next write.
    eval { $self->discard };
}

# Makes the folder $path (less the umask) in its folder, held as a write's
# is, the links on the way judged alike. Answers 1, or 0 with $! set.
sub make_folder {
    my ( $path, $mode ) = @_;
    my ( $held, undef, $name, $error, $refused ) = _hold_target( $path, 0 );
    if ( !$held || !length( $name // '' ) ) {
        $! = $error || ( defined $refused ? Errno::EACCES() : Errno::EINVAL() );
        return 0;
    }
    return mkdir( _entry( $held, $name, dirname($path) ), $mode // 0777 ) ? 1 : 0;
}

# A name that nothing in the folder $folder has: $prefix, eight random
# letters and $suffix.
sub unused_name {
    my ( $folder, $prefix, $suffix ) = @_;
    my @letters = ( 'a' .. 'z', 'A' .. 'Z', 0 .. 9 );
    for ( 1 .. 100 ) {
        my $name = $prefix . join( '', map { $letters[ int rand @letters ] } 1 .. 8 ) . ( $suffix // '' );
        my $path = File::Spec->catfile( $folder, $name );
        return $path unless lstat $path;
    }
    return undef;
}

# A folder of this process's own that only the user may enter, made in the
# system's temporary folder at the first call: (its path), or (undef, why
# not). What is named in it through scratch_name is removed when the
# process ends, through the folder's handle, and then the folder if that
# leaves it empty; nothing else in it is touched.
my ( $private_place, $private_held, $private_path, @private_names );

sub private_folder {
    return $private_path if defined $private_path;
    my $tmp = File::Spec->tmpdir;
    for ( 1 .. 100 ) {
        my $path = unused_name( $tmp, 'kelo-' ) // last;
        my ( $place, undef, $name, $error, $refused ) = _hold_target( $path, 0 );
        return ( undef, $refused // "cannot hold '$tmp': " . ( $! = $error ) ) unless $place;
        my $at = _entry( $place, $name, $tmp );
        if ( !mkdir( $at, 0700 ) ) {
            next if $!{EEXIST};
            return ( undef, "cannot make a folder in '$tmp': $!" );
        }
        opendir( my $held, $at ) or return ( undef, "cannot open '$path': $!" );
        ( $private_place, $private_held, $private_path ) = ( $place, $held, $path );
        return $path;
    }
    return ( undef, "no free name in '$tmp'" );
}

# A new name for a scratch file in the private folder, or undef.
sub scratch_name {
    my ( $prefix, $suffix ) = @_;
    my ($folder) = private_folder();
    return undef unless defined $folder;
    my $path = unused_name( $folder, $prefix, $suffix ) // return undef;
    push @private_names, basename($path);
    return $path;
}

END {
    if ($private_held) {
        my $through = _through($private_held);
        if ( defined $through ) {
            for my $name (@private_names) {
                my @entry = lstat "$through/$name" or next;
                unlink "$through/$name" unless Fcntl::S_ISDIR( $entry[2] );
            }
            my $name = basename($private_path);
            rmdir( _entry( $private_place, $name, dirname($private_path) ) );
        }
    }
}

1;
