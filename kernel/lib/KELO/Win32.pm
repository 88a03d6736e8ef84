package KELO::Win32;

# The window registry of our platform library libTzWin32.so, found in the
# install folder ($KELO::InstallDir) and bound through FFI::Platypus the first
# time it is needed. A window's text goes to its owner at once and the owner's
# reply comes back (1 = go on, 0 = cancel).

use strict;
use warnings;

use File::Spec;

use KELO::Native;

my $bound_path;      # the library the functions below come from
my $failed_path;     # a library that could not be bound: not tried again
my %function;
my %handlers;        # window id => FFI closure, kept alive while the window lives

sub library_path {
    return undef unless defined $KELO::InstallDir && length $KELO::InstallDir;
    return File::Spec->catfile( $KELO::InstallDir, 'libTzWin32.so' );
}

# True when the library is bound; binds it on the first call.
sub available {
    my $path = library_path() // return 0;
    return 1 if defined $bound_path && $bound_path eq $path;
    return 0 if defined $failed_path && $failed_path eq $path;
    local $@;
    my $bound = -f $path && eval {
        KELO::Native::load_ffi();
        my $ffi = FFI::Platypus->new( api => 2, lib => [$path] );
        $ffi->type( '(opaque,sint32,string)->sint32' => 'tz_window_text_handler' );
        %function = (
            send => $ffi->function( TzSendWindowText => [ 'sint32', 'string', 'sint32*' ] => 'sint32' ),
            create =>
              $ffi->function( TzCreateTextWindow => [ 'tz_window_text_handler', 'opaque' ] => 'sint32' ),
            destroy => $ffi->function( TzDestroyTextWindow => ['sint32'] => 'void' ),
            attributes =>
              $ffi->function( TzKeepFileAttributes => [ 'string', 'string', 'opaque', 'sint32' ] => 'sint32' ),
            ffi     => $ffi,
        );
        1;
    };
    if ($bound) {
        $bound_path = $path;
        return 1;
    }
    $failed_path = $path;
    return 0;
}

sub _bytes {
    my ($text) = @_;
    $text = '' unless defined $text;
    utf8::encode($text) if utf8::is_utf8($text);
    return $text;
}

# (1, reply) when the window exists, else ().
sub send_window_text {
    my ( $window, $text ) = @_;
    return unless available();
    my $reply = 0;
    return unless $function{send}->call( $window, _bytes($text), \$reply );
    return ( 1, $reply );
}

# Registers a text window owned by $handler->($window, $text), whose result is
# the reply. Returns the window id.
sub create_text_window {
    my ($handler) = @_;
    my $path = library_path() // 'no install folder';
    die "KELO::Win32: libTzWin32.so cannot be loaded from '$path'\n" unless available();
    my $closure = $function{ffi}->closure(
        sub {
            my ( undef, $window, $text ) = @_;
            local $@;
            my $reply = eval { $handler->( $window, $text ) };
            if ( !defined $reply ) {
                print STDERR "KELO::Win32: the handler of window $window failed: $@" if $@;
                return 1;
            }
            return $reply;
        }
    );
    my $window = $function{create}->call( $closure, undef );
    $handlers{$window} = $closure;
    return $window;
}

# Gives the file $made the access list and other extended attributes of
# the file $old it is about to replace (the program's own writer keeps them
# by the same code). Answers what could not be kept, in words ('' when all
# was), or undef when the library is not there.
sub keep_file_attributes {
    my ( $old, $made ) = @_;
    return undef unless available();
    my $words = "\0" x 1024;
    my $size  = $function{attributes}->call( _bytes($old), _bytes($made), KELO::Native::buffer_address($words), 1024 );
    # Longer words come whole on a second, idempotent call.
    if ( $size >= 1024 ) {
        $words = "\0" x ( $size + 1 );
        $function{attributes}->call( _bytes($old), _bytes($made), KELO::Native::buffer_address($words), $size + 1 );
    }
    return substr( $words, 0, $size );
}

sub destroy_text_window {
    my ($window) = @_;
    return unless available();
    $function{destroy}->call($window);
    delete $handlers{$window};
}

1;
