package KELO::Native;

# Native libraries of the install folder ($KELO::InstallDir), bound through
# FFI::Platypus once per library and kept for the life of the interpreter.

use strict;
use warnings;

use File::Spec;

my %ffi;    # library file path => FFI::Platypus instance

# The path of lib<name>.so in the install folder (a name holding a '/' is a
# path already); dies when it is not there.
sub library_path {
    my ($name) = @_;
    if ( $name =~ m{/} ) {
        die "KELO::Native: the library '$name' does not exist\n" unless -f $name;
        return $name;
    }
    die "KELO::Native: the install folder is not known\n"
      unless defined $KELO::InstallDir && length $KELO::InstallDir;
    my $path = File::Spec->catfile( $KELO::InstallDir, "lib$name.so" );
    die "KELO::Native: the library '$name' is not installed ($path)\n" unless -f $path;
    return $path;
}

# FFI::Platypus is loaded when first needed, so the kernel starts fast; its
# XS loader warns under -w about names it uses once, which says nothing.
sub load_ffi {
    local $^W = 0;
    require FFI::Platypus;
    require FFI::Platypus::Buffer;
    return 1;
}

sub ffi {
    my ($name) = @_;
    my $path = library_path($name);
    return $ffi{$path} //= do {
        load_ffi();
        FFI::Platypus->new( api => 2, lib => [$path] );
    };
}

# What the user is told when the process may open no more files: a library
# cannot be loaded then either, and its exports seem missing.
sub out_of_files {
    return 'too many files are open. Close files or windows you no longer need and try again';
}

sub _readable {
    my ($path) = @_;
    open( my $probe, '<', $path ) or return 0;
    close $probe;
    return 1;
}

# The address of a scalar's bytes, for native code that reads or fills them.
sub buffer_address {
    load_ffi();
    my ($address) = FFI::Platypus::Buffer::scalar_to_buffer( $_[0] );
    return $address;
}

# Makes $_[0] exactly $bytes long without clearing what it held.
sub resize_buffer {
    my ( undef, $bytes ) = @_;
    load_ffi();
    FFI::Platypus::Buffer::grow( $_[0], $bytes, { clear => 0, set_length => 1 } );
}

# Copies the bytes of $bytes to native memory at $address, which must hold them.
sub copy_to_address {
    my ( $address, $bytes ) = @_;
    load_ffi();
    require FFI::Platypus::Memory;
    FFI::Platypus::Memory::memcpy( $address, buffer_address($bytes), length $bytes )
      if length $bytes;
}

# The function $export of library $name with the given signature, bound once.
my %functions;

sub function {
    my ( $name, $export, $arguments, $result ) = @_;
    my $key = join "\0", $name, $export, @$arguments, $result;
    return $functions{$key} //= do {
        my $function = eval { ffi($name)->function( $export => $arguments => $result ) };
        if ( !$function ) {
            die out_of_files() . "\n" if !_readable( library_path($name) ) && ( $!{EMFILE} || $!{ENFILE} );
            die "KELO::Native: the library '$name' has no export '$export'\n";
        }
        $function;
    };
}

# Calls $code with a keloapi handle for $object, so native code receives the
# same kind of handle as any caller; the handle is dropped on every path.
sub with_handle {
    my ( $object, $code ) = @_;
    die "KELO::Native: native code needs keloapi's handles, and keloapi is not loaded\n"
      unless defined &KeloApi::NewHandle;
    my $handle = KeloApi::NewHandle($object);
    my @result = eval { $code->($handle) };
    my $error  = $@;
    KeloApi::DeleteHandle($handle);
    die $error if $error;
    return wantarray ? @result : $result[0];
}

1;
