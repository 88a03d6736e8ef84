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
# A file whose path comes near the system's limit on paths has a hidden
# folder whose path, or the path of the file in it, passes that limit,
# though the file's own path does not: such a write reaches the file's
# folder through a handle held on it, "/proc/self/fd/<n>", a path of a few
# bytes that the translators, the renames and the removals all take.
#
# What the file system keeps on the file itself holds on this path too: a
# file the user could not open for writing is not replaced; a replaced file
# keeps its group and mode where the user may set them; a link another
# account made is followed only as the C++ writer follows it; a live hold
# beside the file (".<name>.hold", taken by this program or another copy, on
# this machine or another, the C++ writer's alike) means the file is in use;
# and a folder moved while a file in it is written gets the file where it now
# is. The holds, their clean-up and the removal of the hidden folder are the
# C++ writer's own code (libTzWriteHold), which works through handles held on
# the folder and the hidden folder, never through a name checked earlier.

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

# O_PATH: a handle on a folder the user may enter but not list.
my $o_path = $^O eq 'linux' ? 010000000 : 0;

# A handle held on the folder $place, or undef ($! says why).
sub _hold {
    my ($place) = @_;
    my $held;
    return $held if sysopen( $held, $place, Fcntl::O_RDONLY() | Fcntl::O_DIRECTORY() );
    return undef unless $o_path && $!{EACCES};
    return sysopen( $held, $place, $o_path | Fcntl::O_DIRECTORY() ) ? $held : undef;
}

# The path by which a write of $name reaches its folder $place, held as
# $held: $place itself where every path the write uses stays within the
# system's limit, else the folder's handle in /proc. Answers undef where
# that is needed and /proc is not there.
sub _reach {
    my ( $place, $name, $held ) = @_;
    my $longest = _bytes("$place/") + _bytes( temporary_stem($name) ) + length('.writing-XXXXXX/') + _bytes($name);
    return $place if $longest + $companion_room < $path_max;
    return _through($held);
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

# Removes the hidden temporary that a write of $name in $place left when its
# process ended before it could: the one its abandoned hold names. Answers
# how many.
sub remove_abandoned {
    my ( $place, $name ) = @_;
    my $held = _hold($place) or return 0;
    return _native( 'tz_hold_clear_abandoned', [ 'int', 'string' ], 'int' )->call( fileno($held), _encoded($name) );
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
        return "the folder '$folder' cannot be written";
    }
    return "the disk of '$folder' is read-only" if $!{EROFS};
    return "'$path' is a folder" if $!{EISDIR};
    return 'the name is too long' if $!{ENAMETOOLONG};
    return 'the disk reported an error' if $!{EIO};
    return 'it is a program that is running' if $!{ETXTBSY};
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

# The file a write of $path replaces, links followed as the C++ writer
# follows them. Answers the path, or (undef, why not).
sub _followed {
    my ($path) = @_;
    my ( $file, $refusal ) = ( "\0" x ( $path_max + 1 ), _words_buffer() );
    my $refused = _native( 'tz_replaced_file', [ 'string', 'opaque', 'int', 'opaque', 'int' ], 'int' )->call(
        _encoded( File::Spec->rel2abs($path) ),
        KELO::Native::buffer_address($file),
        $path_max + 1,
        KELO::Native::buffer_address($refusal), $words_size
    );
    return ( undef, _words_in($refusal) ) if $refused;
    return _words_in($file);
}

# Why the file $path must stay (the user could not write it in place, or
# another writer is writing it), or undef: a deletion before a write is a
# replacement too.
sub why_kept {
    my ($path) = @_;
    my @file = lstat $path or return undef;
    return undef if Fcntl::S_ISLNK( $file[2] );
    sysopen( my $probe, $path, Fcntl::O_WRONLY() | Fcntl::O_NONBLOCK() | Fcntl::O_NOCTTY() )
      or return _not_writable( $! + 0, $path, @file );
    my $held = _hold( dirname($path) ) or return undef;
    return _in_use( $held, basename($path) );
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
    my ( $followed, $refused ) = eval { _followed($path) };
    if ( !defined $followed && !defined $refused ) {
        ( my $why = $@ ) =~ s/\n\z//;
        return ( undef, "Cannot write $path: $why" );
    }
    return ( undef, "Cannot write $path: $refused" ) unless defined $followed;
    $path = $followed if -l $path;
    # A pipe or device in the file's place is no file of the user's to replace.
    my $special = KELO::FileKind::special_kind($path);
    return ( undef, "Cannot write $path: it is not a regular file but $special" ) if defined $special;
    my $place = dirname($path);
    # A name the file system does not take is refused before anything is
    # made (the hidden folder's own name is kept short enough).
    my $name_max = POSIX::pathconf( $place, POSIX::_PC_NAME_MAX() ) || 255;
    my $name_bytes = basename($path);
    utf8::encode($name_bytes) if utf8::is_utf8($name_bytes);
    # Nor is a path the system does not take, which a write through the
    # folder's handle could still make, but nothing could open by its name.
    return ( undef, "Cannot write $path: " . reason_for( Errno::ENAMETOOLONG(), $path ) )
      if length($name_bytes) > $name_max || _bytes($path) >= $path_max;
    my $held = _hold($place) or return ( undef, "Cannot write $path: " . reason_for( $! + 0, $path ) );
    # A file the user could not write in place is not replaced either.
    if ( my @file = lstat $path ) {
        sysopen( my $probe, $path, Fcntl::O_WRONLY() | Fcntl::O_NONBLOCK() | Fcntl::O_NOCTTY() )
          or return ( undef, "Cannot write $path: " . _not_writable( $! + 0, $path, @file ) );
    }
    my $reach = _reach( $place, basename($path), $held );
    return ( undef, "Cannot write $path: " . reason_for( Errno::ENAMETOOLONG(), $path ) ) unless defined $reach;
    # The hold first: whether another write of the file goes on, in any
    # copy of the program on any machine, is one look at its name.
    my $words = _words_buffer();
    my $hold  = _native( 'tz_hold_take', [ 'int', 'string', 'opaque', 'int' ], 'int' )
      ->call( fileno($held), _encoded( basename($path) ), KELO::Native::buffer_address($words), $words_size );
    if ( $hold <= 0 ) {
        my $why = -$hold == Errno::EBUSY() ? _words_in($words) : reason_for( -$hold, $path );
        return ( undef, "Cannot write $path: $why" );
    }
    # Made by hand, not by File::Temp, which would take away the setgid
    # bit the folder passes on (and so the group new files get there).
    # Named in the hold before it is made: a write that ends at any moment
    # leaves nothing its hold does not name.
    my ( $folder, $lock, $error );
    for ( 1 .. 100 ) {
        my $planned = "\0" x 512;
        _native( 'tz_hold_plan_temporary', [ 'int', 'opaque', 'int' ], 'int' )
          ->call( $hold, KELO::Native::buffer_address($planned), 512 );
        # The name's bytes, as temporary_stem() gives them.
        my $candidate = "$reach/" . substr( $planned, 0, index( $planned, "\0" ) );
        if ( !mkdir( $candidate, 0700 ) ) {
            $error = $! + 0;
            next if $!{EEXIST};
            last;
        }
        # Held open from here on: the commit and the discard reach what is
        # inside through this handle, whatever the name comes to mean. The
        # hold locks it as earlier releases look for; one their clean-up
        # took meanwhile is made again.
        undef $lock;
        if (   sysopen( $lock, $candidate, Fcntl::O_RDONLY() | Fcntl::O_DIRECTORY() | Fcntl::O_NOFOLLOW() )
            && _still_named( $candidate, $lock )
            && _native( 'tz_hold_record', [ 'int', 'string' ], 'int' )->call( $hold, _encoded( basename($candidate) ) ) )
        {
            $folder = $candidate;
            last;
        }
        undef $lock;
        rmdir $candidate;
    }
    if ( !defined $folder ) {
        _release_hold($hold);
        return ( undef, "Cannot write $path: " . reason_for( $error // Errno::EEXIST(), $path ) );
    }
    # The folder where the write began, also when a script changes the
    # current folder meanwhile.
    my $self = bless {
        path   => $path,
        place  => $place,
        cwd    => Cwd::getcwd(),
        reach  => $reach,
        held   => $held,
        folder => $folder,
        lock   => $lock,
        hold   => $hold
    }, $class;
    $live{ refaddr $self } = $self;
    weaken( $live{ refaddr $self } );
    return $self;
}

sub path    { return $_[0]{path} }
sub folder  { return $_[0]{folder} }
# The name to write the file under.
sub written { return "$_[0]{folder}/" . basename( $_[0]{path} ) }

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
    return _through( $self->{lock} ) // $self->{folder};
}

# Removes the hidden folder through the handles held on it and on its place.
sub _remove_folder {
    my ($self) = @_;
    my $place = $self->{held} // return;
    _native( 'tz_remove_temporary', [ 'int', 'string', 'int' ], 'void' )
      ->call( fileno($place), _encoded( basename( $self->{folder} ) ), fileno( $self->{lock} ) );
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
    my $folder = $self->{folder} or return ( 0, $self->{failure} // "Cannot write $self->{path}" );
    my ( $reach, $name, @notices ) = ( $self->{reach}, basename( $self->{path} ) );
    # The file's folder moved (renamed) while the file was written: the file
    # goes where the folder is now, through the handle held on it.
    if ( !$self->{failure} && !_still_named( File::Spec->rel2abs( $self->{place}, $self->{cwd} ), $self->{held}, 1 ) ) {
        my $now    = _through( $self->{held} );
        my $inside = _through( $self->{lock} );
        my $named  = defined $now ? readlink($now) : undef;
        if ( defined $inside && defined $named && $named !~ / \(deleted\)\z/ ) {
            ( $reach, $folder ) = ( $now, $inside );
            push @notices, "$self->{path}: its folder was moved to '$named' while the file was written; it is there: $named/$name";
        }
        else {
            my $failure = "Cannot write $self->{path}: its folder was moved while the file was written; what was written is kept in '"
              . basename($folder)
              . "' in the folder's new place";
            # Kept where it is, for the user to take.
            $self->fail($failure);
            $self->_forget;
            return ( 0, $failure );
        }
    }
    $folder = $self->_inside if $folder eq $self->{folder};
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
    my $main = "$folder/$name";
    $self->fail("Cannot write $self->{path}: it was not made") unless $self->{failure} || -f $main;
    my @companions;
    if ( !$self->{failure} && opendir( my $listing, $folder ) ) {
        # A writer's own hold, its draft and its temporary (a format's file
        # written through the C++ writer) are no companions.
        @companions = grep { $_ ne $main && -f $_ }
          map { "$folder/$_" } grep { !/^\.\.?\z/ && !/\A\..*(?:\.hold(?:-\d)?|\.(?:holding|writing)-\w{6})\z/s } readdir $listing;
        closedir $listing;
    }
    # A full disk may show itself only when the bytes go to it.
    for my $file ( @companions, $main ) {
        last if $self->{failure};
        my $handle;
        ( open( $handle, '<', $file ) && $handle->sync && close($handle) ) or $self->fail_by( $! + 0 );
    }
    for my $file ( @companions, $main ) {
        last if $self->{failure};
        my $place = "$reach/" . basename($file);
        push @notices, _keep_owners( $file, $place, "$self->{place}/" . basename($file) );
        rename( $file, $place ) or $self->fail_by( $! + 0 );
    }
    if ( my $failure = $self->{failure} ) {
        $self->discard;
        return ( 0, $failure );
    }
    $self->_remove_folder;
    sync_folder($reach);
    my $left = $self->_forget;
    push @notices, "$self->{path} was written, but $left." if defined $left;
    return wantarray && @notices ? ( 1, undef, join( ' ', @notices ) ) : 1;
}

# Gives $file, about to replace $place (shown as $shown), the group (and
# for root the owner), the access list and other extended attributes, and
# the mode of the file there, where the disk holds them and the user may set
# them. A new file keeps the group the folder gave it. Answers the notices
# for the user: what could not be kept, and that a colleague's file the user
# rewrote is now the user's.
sub _keep_owners {
    my ( $file, $place, $shown ) = @_;
    my @old = stat $place or return;
    my @new = stat $file  or return;
    my @notices;
    my $owner      = $> == 0 ? $old[4] : -1;
    my $group_kept = 1;
    if ( ( $old[5] != $new[5] || ( $owner != -1 && $owner != $new[4] ) ) && !chown( $owner, $old[5], $file ) && $!{EPERM} ) {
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
    chmod( $old[2] & 07777, $file );
    # A disk that refuses modes (FAT, a share whose server keeps them) leaves
    # the mode the file was made with; the setgid bit goes with a lost group.
    my @now = stat $file;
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
        my $reach = $self->{reach} ne $self->{place} ? "$self->{reach}/" : undef;
        next unless index( $text, $self->{folder} ) >= 0 || ( defined $reach && index( $text, $reach ) >= 0 );
        $text =~ s/\Q$self->{folder}\E/$self->{place}/g;
        $text =~ s/\Q$reach\E/$self->{place}\//g if defined $reach;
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
    my @old = stat $self->{path};
    my $handle;
    # Through the handle on the hidden folder: its name may have come to
    # lead elsewhere meanwhile.
    my $written = $self->_inside . '/' . basename( $self->{path} );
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

1;
