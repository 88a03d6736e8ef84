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
# keeps its group and mode where the user may set them; a link another user
# made in a folder others can write is not followed; a temporary whose lock
# a live writer holds (of this program or another copy, the C++ writer's
# files alike) means the file is in use; and a folder moved while a file in
# it is written gets the file where it now is. Every removal of temporaries
# goes through a handle held on the folder, never through a name checked
# earlier.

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

# Where the live writes of this process have their hidden folders, as
# "device:inode": the in-process rules decide between those.
sub _own_temporaries {
    my %own;
    for my $self ( grep { defined && $_->{lock} } values %live ) {
        my @at = stat $self->{lock} or next;
        $own{"$at[0]:$at[1]"} = 1;
    }
    return \%own;
}

# Goes through the hidden temporaries of writes of $name in the folder held
# as $held (named $place): removes those whose process ended before it could
# (no live process holds their lock: a writer holds it from the making until
# the temporary is gone), and finds one another writer holds. Everything is
# reached through the folder's handle, so a folder swapped for a link while
# this runs leads nowhere else. Without /proc, a folder others can write is
# left alone. Answers (the count removed, the name of one in use or undef).
sub _sweep {
    my ( $held, $place, $name ) = @_;
    my @folder  = stat $held or return ( 0, undef );
    my $shared  = $folder[2] & 0022;
    my $sticky  = $folder[2] & 01000;
    my $through = _through($held);
    my $base    = $through // $place;
    opendir( my $listing, $base ) or return ( 0, undef );
    # A folder of a batch's outputs holds thousands of names: each is
    # looked at once, by its start, without a pattern built for it.
    my $start = temporary_stem($name) . '.writing-';
    my $size  = length($start) + 6;
    my @found;
    while ( defined( my $entry = readdir $listing ) ) {
        push @found, $entry
          if length($entry) == $size && index( $entry, $start ) == 0 && substr( $entry, -6 ) =~ /\A\w{6}\z/a;
    }
    closedir $listing;
    my $own = _own_temporaries();
    my ( $removed, $in_use ) = ( 0, undef );
    for my $entry (@found) {
        my $path = "$base/$entry";
        # Another account's temporary may be closed to the user (mode 0700
        # or 0600): the system's table of locks tells whether it is held.
        my $entry_handle;
        if ( !sysopen( $entry_handle, $path, Fcntl::O_RDONLY() | Fcntl::O_NONBLOCK() | Fcntl::O_NOFOLLOW() ) ) {
            my @closed = ( $!{EACCES} || $!{EPERM} ) ? lstat $path : ();
            $in_use //= [ $entry, $closed[4] ] if @closed && !Fcntl::S_ISLNK( $closed[2] ) && _held_lock(@closed);
            next;
        }
        my @at = stat $entry_handle or next;
        next unless Fcntl::S_ISDIR( $at[2] ) || Fcntl::S_ISREG( $at[2] );
        next if $own->{"$at[0]:$at[1]"};
        if ( !flock( $entry_handle, Fcntl::LOCK_EX() | Fcntl::LOCK_NB() ) ) {
            $in_use //= [ $entry, $at[4] ] if $!{EWOULDBLOCK};
            next;
        }
        next unless _still_named( $path, $entry_handle );
        # Another user's temporary in a folder others can write is theirs.
        next if ( $sticky && $at[4] != $> ) || ( $shared && !defined $through );
        if ( Fcntl::S_ISDIR( $at[2] ) ) {
            my $inside = _through($entry_handle) // ( $shared ? next : $path );
            if ( opendir( my $files, $inside ) ) {
                unlink map { "$inside/$_" } grep { !/^\.\.?\z/ } readdir $files;
                closedir $files;
            }
            rmdir $path and $removed++;
        }
        else {
            unlink $path and $removed++;
        }
    }
    return ( $removed, $in_use );
}

# Whether a process holds a lock on the file of stat @at, by the system's
# table of locks, which every account may read.
sub _held_lock {
    my @at = @_;
    open( my $locks, '<', '/proc/locks' ) or return 0;
    my $major = ( ( $at[0] >> 8 ) & 0xfff ) | ( ( $at[0] >> 32 ) & ~0xfff );
    my $minor = ( $at[0] & 0xff ) | ( ( $at[0] >> 12 ) & ~0xff );
    while (<$locks>) {
        next unless /\bFLOCK\s+\S+\s+\S+\s+\d+\s+([0-9a-f]+):([0-9a-f]+):(\d+)\s/;
        return 1 if hex($1) == $major && hex($2) == $minor && $3 == $at[1];
    }
    return 0;
}

# Removes the hidden temporaries that writes of $name in $place left when
# their process ended before it could. Answers how many.
sub remove_abandoned {
    my ( $place, $name ) = @_;
    my $held = _hold($place) or return 0;
    my ($removed) = _sweep( $held, $place, $name );
    return $removed;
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

# The file a write of $path replaces: links are followed, hop by hop,
# except one in a folder with the sticky bit that others can write, made by
# someone neither the user nor the folder's owner (there anyone may plant a
# link to the user's files). Answers the path, or (undef, why not).
sub _followed {
    my ($path) = @_;
    my @todo = grep { length && $_ ne '.' } split m{/}, File::Spec->rel2abs($path);
    my ( $done, $hops ) = ( '', 0 );
    while (@todo) {
        my $part = shift @todo;
        if ( $part eq '..' ) {
            $done = dirname($done) if length $done;
            $done = '' if $done eq '/';
            next;
        }
        my $at = "$done/$part";
        if ( !-l $at ) {
            $done = $at;
            next;
        }
        return ( undef, reason_for( Errno::ELOOP(), $path ) ) if ++$hops > 40;
        my @link   = lstat $at;
        my @folder = stat( length $done ? $done : '/' );
        if ( @link && @folder && ( $folder[2] & 01000 ) && ( $folder[2] & 0022 ) && $link[4] != $> && $link[4] != $folder[4] )
        {
            my $folder = length $done ? $done : '/';
            return ( undef,
                    "'$at' is a link that "
                  . _user_name( $link[4] )
                  . " made in '$folder', a folder others can write: it is not followed" );
        }
        my $to = readlink $at;
        return ( undef, reason_for( $! + 0, $path ) ) unless defined $to;
        $done = '' if $to =~ m{\A/};
        unshift @todo, grep { length && $_ ne '.' } split m{/}, $to;
    }
    return length $done ? $done : '/';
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
    my $place = dirname($path);
    my $held = _hold($place) or return undef;
    my ( undef, $in_use ) = _sweep( $held, $place, basename($path) );
    return defined $in_use ? _in_use($in_use) : undef;
}

# The words the C++ writer says too: which account's copy of the program
# holds the file, and by which temporary.
sub _in_use {
    my ( $entry, $owner ) = @{ $_[0] };
    my $by = $owner == $> ? 'this or another copy of the program' : _user_name($owner) . "'s copy of the program";
    return "$by is writing it now ('$entry' beside it is in use); try again when that write has ended";
}

# Six characters, as mkstemp puts in place of XXXXXX.
my @letters = ( 'A' .. 'Z', 'a' .. 'z', '0' .. '9' );
sub _suffix { return join '', map { $letters[ int rand @letters ] } 1 .. 6 }

# A new replacement of $path (a link is followed: the file it names is
# replaced). Answers the object, or (undef, the message that says why not).
sub new {
    my ( $class, $path ) = @_;
    my ( $followed, $refused ) = _followed($path);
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
    my ( undef, $in_use ) = _sweep( $held, $place, basename($path) );
    return ( undef, "Cannot write $path: " . _in_use($in_use) ) if defined $in_use;
    # Made by hand, not by File::Temp, which would take away the setgid
    # bit the folder passes on (and so the group new files get there).
    my $stem = temporary_stem( basename($path) ) . '.writing-';
    my ( $folder, $lock, $error );
    for ( 1 .. 100 ) {
        my $candidate = "$reach/$stem" . _suffix();
        if ( !mkdir( $candidate, 0700 ) ) {
            $error = $! + 0;
            next if $!{EEXIST};
            last;
        }
        # Locked before another write can take it for abandoned; one that
        # such a write removed in the moment between is made again. A disk
        # that keeps no locks is written all the same: no write can take a
        # lock there, so none removes another's folder.
        undef $lock;
        if (   sysopen( $lock, $candidate, Fcntl::O_RDONLY() | Fcntl::O_DIRECTORY() | Fcntl::O_NOFOLLOW() )
            && ( flock( $lock, Fcntl::LOCK_EX() | Fcntl::LOCK_NB() ) || !$!{EWOULDBLOCK} )
            && _still_named( $candidate, $lock ) )
        {
            $folder = $candidate;
            last;
        }
        undef $lock;
        rmdir $candidate;
    }
    return ( undef, "Cannot write $path: " . reason_for( $error // Errno::EEXIST(), $path ) ) unless defined $folder;
    # The folder where the write began, also when a script changes the
    # current folder meanwhile.
    my $self = bless {
        path   => $path,
        place  => $place,
        cwd    => Cwd::getcwd(),
        reach  => $reach,
        held   => $held,
        folder => $folder,
        lock   => $lock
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

# The hidden folder's path now: a folder moved while the file was written
# took it along, and its handle in /proc still reaches it.
sub _inside {
    my ($self) = @_;
    my $folder = $self->{folder};
    return $folder if _still_named( $folder, $self->{lock} );
    return _through( $self->{lock} ) // $folder;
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
            # Kept: the next write of that name there would remove it only
            # once this process is gone.
            $self->fail($failure);
            $self->_forget;
            return ( 0, $failure );
        }
    }
    $folder = $self->_inside if $folder eq $self->{folder};
    my $main = "$folder/$name";
    $self->fail("Cannot write $self->{path}: it was not made") unless $self->{failure} || -f $main;
    my @companions;
    if ( !$self->{failure} && opendir( my $listing, $folder ) ) {
        @companions = grep { $_ ne $main && -f $_ } map { "$folder/$_" } grep { !/^\.\.?\z/ } readdir $listing;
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
    rmdir( "$reach/" . basename( $self->{folder} ) );
    sync_folder($reach);
    $self->_forget;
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
    my $inside = $self->_inside;
    if ( opendir( my $listing, $inside ) ) {
        unlink map { "$inside/$_" } grep { !/^\.\.?\z/ } readdir $listing;
        closedir $listing;
    }
    rmdir( ( _through( $self->{held} ) // $self->{reach} ) . '/' . basename( $self->{folder} ) );
    $self->_forget;
}

sub _forget {
    my ($self) = @_;
    delete $self->{folder};
    # The lock goes with the folder, not before it, and the handle that
    # reaches the folder's place with both.
    delete $self->{lock};
    delete $self->{held};
    delete $live{ refaddr $self };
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
    if ( @old && Fcntl::S_ISREG( $old[2] ) ) {
        my $mask = umask 0;
        my $made = sysopen( $handle, $self->written, Fcntl::O_WRONLY() | Fcntl::O_CREAT() | Fcntl::O_EXCL(),
            ( $old[2] & 0777 ) | 0600 );
        my $error = $! + 0;
        umask $mask;
        $! = $error;
        return undef unless $made;
        binmode $handle;
        return $handle;
    }
    return open( $handle, '>:raw', $self->written ) ? $handle : undef;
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
    $self->discard;
}

1;
