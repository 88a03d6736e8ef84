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

use strict;
use warnings;

use Cwd ();
use Errno ();
use Fcntl ();
use File::Basename qw(basename dirname);
use File::Temp ();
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

# The path by which a write of $name reaches its folder $place: $place itself
# where every path the write uses stays within the system's limit, else the
# folder's handle in /proc, held as long as the write. Answers (the path, the
# handle or undef), or () where that is needed and /proc is not there.
sub _reach {
    my ( $place, $name ) = @_;
    my $longest = _bytes("$place/") + _bytes( temporary_stem($name) ) + length('.writing-XXXXXX/') + _bytes($name);
    return ( $place, undef ) if $longest + $companion_room < $path_max;
    # A folder that cannot be opened is told by the making of the hidden
    # folder, with its own cause.
    sysopen( my $held, $place, Fcntl::O_RDONLY() | Fcntl::O_DIRECTORY() ) or return ( $place, undef );
    my $short = '/proc/self/fd/' . fileno($held);
    return ( $short, $held ) if -d $short && _still_named( $short, $held, 1 );
    return;
}

# Whether $path still names the file or folder open as $handle.
sub _still_named {
    my ( $path, $handle, $followed ) = @_;
    my @named = ( $followed ? stat $path : lstat $path ) or return 0;
    my @held  = stat $handle or return 0;
    return $named[0] == $held[0] && $named[1] == $held[1];
}

# Removes the hidden temporaries that writes of $name in $place left when
# their process ended before it could: those whose lock no live process
# holds (a writer holds it from the making until the temporary is gone).
sub remove_abandoned {
    my ( $place, $name ) = @_;
    opendir( my $listing, $place ) or return 0;
    my $stem = temporary_stem($name);
    my @found = grep { /\A\Q$stem\E\.writing-[A-Za-z0-9_]{6}\z/ } readdir $listing;
    closedir $listing;
    my $removed = 0;
    for my $entry (@found) {
        my $path = "$place/$entry";
        next if -l $path;
        sysopen( my $held, $path, Fcntl::O_RDONLY() | Fcntl::O_NONBLOCK() | Fcntl::O_NOFOLLOW() ) or next;
        next unless ( -d $held || -f $held ) && flock( $held, Fcntl::LOCK_EX() | Fcntl::LOCK_NB() ) && _still_named( $path, $held );
        if ( -d $held ) {
            if ( opendir( my $inside, $path ) ) {
                unlink map { "$path/$_" } grep { !/^\.\.?\z/ } readdir $inside;
                closedir $inside;
            }
            rmdir $path and $removed++;
        }
        else {
            unlink $path and $removed++;
        }
        close $held;
    }
    return $removed;
}

# What the errno value $error met while writing $path means to the user.
sub reason_for {
    my ( $error, $path ) = @_;
    my $folder = dirname($path);
    local $! = $error;
    return 'the disk is full' if $!{ENOSPC} || $!{EDQUOT};
    return KELO::Native::out_of_files() if $!{EMFILE} || $!{ENFILE};
    return "the file is larger than the disk of '$folder' allows" if $!{EFBIG};
    return "the folder '$folder' does not exist" if $!{ENOENT} || $!{ENOTDIR};
    return "the folder '$folder' cannot be written" if $!{EACCES} || $!{EPERM};
    return "the disk of '$folder' is read-only" if $!{EROFS};
    return "'$path' is a folder" if $!{EISDIR};
    return 'the name is too long' if $!{ENAMETOOLONG};
    return 'the disk reported an error' if $!{EIO};
    return lcfirst("$!");
}

# A new replacement of $path (a link is followed: the file it names is
# replaced). Answers the object, or (undef, the message that says why not).
sub new {
    my ( $class, $path ) = @_;
    $path = Cwd::abs_path($path) // $path if -l $path;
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
    my ( $reach, $held ) = _reach( $place, basename($path) );
    return ( undef, "Cannot write $path: " . reason_for( Errno::ENAMETOOLONG(), $path ) ) unless defined $reach;
    remove_abandoned( $reach, basename($path) );
    my $template = temporary_stem( basename($path) ) . '.writing-XXXXXX';
    my ( $folder, $lock );
    for ( 1 .. 100 ) {
        $folder = eval { File::Temp::tempdir( $template, DIR => $reach ) };
        last unless defined $folder;
        # Locked before another write can take it for abandoned; one that
        # such a write removed in the moment between is made again. A disk
        # that keeps no locks is written all the same: no write can take a
        # lock there, so none removes another's folder.
        undef $lock;
        last
          if sysopen( $lock, $folder, Fcntl::O_RDONLY() | Fcntl::O_DIRECTORY() )
          && ( flock( $lock, Fcntl::LOCK_EX() | Fcntl::LOCK_NB() ) || !$!{EWOULDBLOCK} )
          && _still_named( $folder, $lock );
        undef $lock;
        rmdir $folder;
        $folder = undef;
    }
    return ( undef, "Cannot write $path: " . reason_for( $! + 0, $path ) ) unless defined $folder;
    my $self = bless { path => $path, place => $place, reach => $reach, held => $held, folder => $folder, lock => $lock },
      $class;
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

# Puts every file written in place. Answers 1, or (0, the message that says
# which file and why), the old files then as they were.
sub commit {
    my ($self) = @_;
    my $folder = $self->{folder} or return ( 0, $self->{failure} // "Cannot write $self->{path}" );
    my $main   = $self->written;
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
        my $place = "$self->{reach}/" . basename($file);
        # A file replaced keeps who may read and write it, where the disk
        # holds modes: FAT and exFAT drivers refuse every change, and the
        # file then keeps the mode it was made with.
        my @old = stat $place;
        chmod( $old[2] & 07777, $file ) if @old;
        rename( $file, $place ) or $self->fail_by( $! + 0 );
    }
    if ( my $failure = $self->{failure} ) {
        $self->discard;
        return ( 0, $failure );
    }
    rmdir $folder;
    $self->_forget;
    sync_folder( $self->{place} );
    return 1;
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
    my $folder = $self->{folder} or return;
    if ( opendir( my $listing, $folder ) ) {
        unlink map { "$folder/$_" } grep { !/^\.\.?\z/ } readdir $listing;
        closedir $listing;
    }
    rmdir $folder;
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

# Replaces $path with $bytes. Answers 1, or (0, the message that says why not).
sub write_bytes {
    my ( $class, $path, $bytes ) = @_;
    my ( $self, $refusal ) = $class->new($path);
    return ( 0, $refusal ) unless $self;
    my $written = $self->written;
    if ( open( my $handle, '>:raw', $written ) ) {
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
