package KELO::Object;

# The base of every kernel object: construction, the link to the root object,
# the live-object count, and the methods every object answers besides its
# typed properties (KELO::Properties).

use strict;
use warnings;

# Runs code for RunPerl in package main. Defined before any file-scoped
# lexical, so the code sees none of this module's variables.
sub _run_in_main {
    local $@;
    eval( "package main; no strict;\n#line 1 \"RunPerl\"\n" . $_[0] );
    return $@ ? ( "$@" || "RunPerl: the code failed\n" ) : undef;
}

use File::Spec;
use Scalar::Util qw(weaken);

use KELO::Class;
use KELO::Message;
use KELO::ObjectFile;
use KELO::Properties;
use KELO::ReplacedFile;
use KELO::Value;

our @ISA = ('KELO::Properties');

my $live_objects = 0;

# How many kernel objects exist now; back to its old value once the objects
# made since are gone, which shows that no cycle keeps any of them alive.
sub LiveCount { return $live_objects }

sub DESTROY { $live_objects-- }

# A new object of a declared class with the declared defaults. Root objects
# (class "KELO" and below) are their own root. No init hook runs here: clones
# and restored objects take their state from their source.
sub construct {
    my ( $class, $root ) = @_;
    my $record = KELO::Class::get($class) or die "KELO::Object: Unknown class '$class'\n";
    my $self = bless { _values => {}, _attributes => {}, _dynamic => {}, _dynamic_order => [] }, $class;
    $live_objects++;
    for my $name ( @{ $record->{order} } ) {
        next if $name eq 'KELO';
        $self->{_values}{$name} = KELO::Value::copy( $record->{declarations}{$name}{Default} );
    }
    if ( $self->isa('KELO') ) {
        $root = $self;
    }
    elsif ( !defined $root ) {
        die "KELO::Object: an object of class '$class' needs a root object\n";
    }
    $self->{_values}{KELO} = $root;
    weaken( $self->{_values}{KELO} );
    return $self;
}

# A new object with named property values, then the class's init hooks.
sub create {
    my ( $class, $root, @pairs ) = @_;
    my $self = construct( $class, $root );
    while (@pairs) {
        my ( $name, $value ) = splice @pairs, 0, 2;
        $self->_set_value( 'ObjectNew', $name, $value, -1, 1 );
    }
    $_->($self) for @{ KELO::Class::get($class)->{init} };
    return $self;
}

sub root {
    my ($self) = @_;
    return $self->{_values}{KELO};
}

sub _live_root {
    my ( $self, $method ) = @_;
    return $self->root // $self->_fail( $method, undef, 'its root object no longer exists' );
}

# The value of one named argument ("Source" => $file, ...); nothing else allowed.
sub _named_argument {
    my ( $self, $method, $key, @arguments ) = @_;
    $self->_fail( $method, undef, 'arguments come as name, value pairs' ) if @arguments % 2;
    my %argument = @arguments;
    $self->_fail( $method, undef, "needs the argument '$key'" ) unless exists $argument{$key};
    for my $given ( keys %argument ) {
        $self->_fail( $method, undef, "unknown argument '$given'" ) if $given ne $key;
    }
    return $argument{$key};
}

sub ObjectNew {
    my ( $self, @arguments ) = @_;
    $self->_fail( 'ObjectNew', undef, 'arguments come as name, value pairs' ) if @arguments % 2;
    my ( $class, @pairs );
    while (@arguments) {
        my ( $name, $value ) = splice @arguments, 0, 2;
        if   ( defined $name && $name eq 'PackageName' ) { $class = $value }
        else                                            { push @pairs, $name, $value }
    }
    $self->_fail( 'ObjectNew', undef, "needs the argument 'PackageName'" ) unless defined $class;
    $self->_fail( 'ObjectNew', undef, "Unknown class '$class'" ) unless KELO::Class::get($class);
    my $root = $self->_live_root('ObjectNew');
    return $self->_done( create( $class, $root, @pairs ) );
}

sub keloObjectClone {
    my ( $self, @arguments ) = @_;
    my $source = $self->_named_argument( 'keloObjectClone', 'Source', @arguments );
    $self->_fail( 'keloObjectClone', undef, 'the Source is not a Kelo object' )
      unless KELO::Value::is_object($source);
    my $fail = sub { $self->_fail( 'keloObjectClone', undef, $_[0] ) };
    # The copy keeps the source's root.
    my $root = $source->root // $fail->('the root object of the Source no longer exists');
    my $data = KELO::ObjectFile::to_data( $source, undef, $fail );
    my $copy = KELO::ObjectFile::from_data( $data, $root, $fail );
    $copy->_cloned_from($source) if $copy->can('_cloned_from');
    return $self->_done($copy);
}

sub keloObjectSave {
    my ( $self, @arguments ) = @_;
    my $file = $self->_named_argument( 'keloObjectSave', 'Destination', @arguments );
    KELO::ObjectFile::save( $self, $file );
    return $self->_done(1);
}

sub keloObjectRestore {
    my ( $self, @arguments ) = @_;
    my $file = $self->_named_argument( 'keloObjectRestore', 'Source', @arguments );
    return $self->_done( KELO::ObjectFile::restore( $self, $self->_live_root('keloObjectRestore'), $file ) );
}

sub keloObjectDeleteFile {
    my ( $self, @arguments ) = @_;
    my $path = $self->_named_argument( 'keloObjectDeleteFile', 'FilePath', @arguments );
    my $root = $self->root // $self;
    KELO::Channel::drop_unwritten_output( $root, $path )
      if defined $path && defined &KELO::Channel::drop_unwritten_output;
    # Not a file the user could not write in place, nor one another writer
    # is writing: a write after the deletion would replace it all the same.
    # Removed in the folder judged, through its handle.
    return $self->_done(0) unless defined $path;
    return $self->_done( KELO::ReplacedFile::remove_file($path) );
}

# A new file name that no file has: in the root's "KELOTmpDir" (made when
# it is not there yet), else in a folder of this process's own that only
# the user may enter, made in the system's temporary folder: a name handed
# out in a folder others can write could meanwhile be someone else's link.
# It ends in .quf, so the engines can write scratch channels to it.
sub GetTmpFile {
    my ($self) = @_;
    my $root = $self->root;
    my $folder = $root ? $root->{_values}{KELOTmpDir} : undef;
    KELO::ReplacedFile::make_folder( $folder, 0700 ) if defined $folder && length $folder && !-e $folder;
    my $name;
    if ( defined $folder && length $folder && -d $folder ) {
        $name = KELO::ReplacedFile::unused_name( $folder, 'kelo', '.quf' );
        $self->_fail( 'GetTmpFile', undef, "cannot make a file in '$folder': no free name" ) unless defined $name;
    }
    else {
        my ( $private, $why ) = KELO::ReplacedFile::private_folder();
        $self->_fail( 'GetTmpFile', undef, "cannot make a folder of its own: $why" ) unless defined $private;
        $name = KELO::ReplacedFile::scratch_name( 'kelo', '.quf' );
        $self->_fail( 'GetTmpFile', undef, "cannot make a file in '$private': no free name" ) unless defined $name;
    }
    return $self->_done($name);
}

sub RunPerl {
    my ( $self, $code ) = @_;
    my $error = _run_in_main( $code // '' );
    $self->_fail( 'RunPerl', undef, $error =~ s/\s+\z//r ) if defined $error;
    return $self->_done(1);
}

sub Debug { my ( $self, $text ) = @_; KELO::Message::report( $self, 'DEBUG', $text ); return $self->_done(1) }
sub Info  { my ( $self, $text ) = @_; KELO::Message::report( $self, 'INFO',  $text ); return $self->_done(1) }
sub Warn  { my ( $self, $text ) = @_; KELO::Message::report( $self, 'WARN',  $text ); return $self->_done(1) }
sub Error { my ( $self, $text ) = @_; KELO::Message::library_error( $self, $text ); return $self->_done(1) }

1;
