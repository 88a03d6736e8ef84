package KELO::Class;

# The class registry: every kernel class is declared once, with its type name,
# its parent and its properties, so objects can describe themselves.

use strict;
use warnings;

use KELO::Value;

my %classes;

my %OPTIONS = map { $_ => 1 } qw(type isa properties init engine ranges);

# Names that only the base class declares: the root link and the type name.
my %RESERVED = map { $_ => 1 } ('KELO', 'ObjectType', '!_!AllProperties');

# KELO::Class::declare('KELO::Progress', type => 'Progress', isa => 'KELO::Object',
#     properties => [ProgressText => {Type => 'STRING', Default => ''}],
#     init => sub { my ($object) = @_; ... });
sub declare {
    my ( $class, @options ) = @_;
    die "KELO::Class declare: a class needs a name\n"
      unless defined $class && length $class;
    die "KELO::Class declare: options of '$class' come as name, value pairs\n"
      if @options % 2;
    my %option = @options;
    for my $key ( keys %option ) {
        die "KELO::Class declare: '$class' has an unknown option '$key'\n"
          unless $OPTIONS{$key};
    }
    die "KELO::Class declare: class '$class' is declared twice\n"
      if $classes{$class};

    my $isa    = $option{isa} // 'KELO::Object';
    my $parent = $classes{$isa}
      or die "KELO::Class declare: '$class' derives from '$isa', which is not declared\n";
    my $type = $option{type} // ( split /::/, $class )[-1];

    my %declarations = %{ $parent->{declarations} };
    my @order        = @{ $parent->{order} };
    $declarations{ObjectType} = { %{ $declarations{ObjectType} }, Default => $type };

    my $properties = $option{properties} // [];
    die "KELO::Class declare: properties of '$class' come as a list of name, declaration pairs\n"
      if ref $properties ne 'ARRAY' || @$properties % 2;
    for ( my $i = 0 ; $i < @$properties ; $i += 2 ) {
        my ( $name, $spec ) = @{$properties}[ $i, $i + 1 ];
        die "KELO::Class declare: '$class' may not declare the property '$name'\n"
          if $RESERVED{$name};
        $declarations{$name} = _checked_declaration( $class, $name, $spec );
        push @order, $name unless grep { $_ eq $name } @order;
    }

    my @init = @{ $parent->{init} };
    if ( defined $option{init} ) {
        die "KELO::Class declare: the init hook of '$class' must be code\n"
          if ref $option{init} ne 'CODE';
        push @init, $option{init};
    }

    # engine => [library, export]: the native entry that runs an analysis class.
    my $engine = $option{engine} // $parent->{engine};
    die "KELO::Class declare: the engine of '$class' is [library name, export name]\n"
      if defined $engine && ( ref $engine ne 'ARRAY' || @$engine != 2 || grep { !defined || !length } @$engine );

    # ranges => 'set' (the default) refuses a number outside its two Limits
    # when it is set; 'run' stores it, and the run that uses it is what
    # refuses it: an analysis holds what a script or a file gave it.
    my $ranges = $option{ranges} // $parent->{ranges} // 'set';
    die "KELO::Class declare: the ranges of '$class' are checked at 'set' or 'run'\n"
      unless $ranges eq 'set' || $ranges eq 'run';

    $classes{$class} = {
        name         => $class,
        type         => $type,
        declarations => \%declarations,
        order        => \@order,
        # What "!_!AllProperties" lists of the class: all but the root link.
        listed       => [ grep { $_ ne 'KELO' } @order ],
        init         => \@init,
        engine       => $engine,
        ranges       => $ranges,
    };
    no strict 'refs';
    @{"${class}::ISA"} = ($isa);
    return 1;
}

sub _checked_declaration {
    my ( $class, $name, $spec ) = @_;
    my $where = "KELO::Class declare: property '$name' of '$class'";
    die "$where needs a declaration hash\n" if ref $spec ne 'HASH';
    my %declaration = %$spec;
    for my $attribute ( keys %declaration ) {
        die "$where has an unknown attribute '$attribute'\n"
          unless KELO::Value::is_attribute($attribute);
    }
    die "$where needs a Type\n" unless defined $declaration{Type};
    die "$where has an unknown Type '$declaration{Type}'\n"
      unless KELO::Value::is_type( $declaration{Type} );
    $declaration{Order} //= 'SCALAR';
    die "$where has an unknown Order '$declaration{Order}'\n"
      unless $declaration{Order} eq 'SCALAR' || $declaration{Order} eq 'COLLECTION';
    for my $attribute (qw(Limits DisplayChoices)) {
        die "$where: $attribute must be a list\n"
          if defined $declaration{$attribute} && ref $declaration{$attribute} ne 'ARRAY';
    }

    # A default that the type refuses would only fail later, on every new object.
    my $collection = $declaration{Order} eq 'COLLECTION';
    my $default    = $declaration{Default};
    if ($collection) {
        $default //= [];
        die "$where: the Default of a collection must be a list\n" if ref $default ne 'ARRAY';
    }
    for my $value ( $collection ? @$default : ($default) ) {
        die "$where: an OBJECT property has no default\n"
          if $declaration{Type} eq 'OBJECT' && defined $value;
        my ( undef, $error ) = KELO::Value::coerce( $declaration{Type}, $value );
        die "$where: Default $error\n" if defined $error;
    }
    $declaration{Default} = $default;
    return \%declaration;
}

# Families of classes declared when first named: prefix => code that
# declares the class it is given.
my @fallbacks;

sub fallback {
    my ( $prefix, $make ) = @_;
    die "KELO::Class fallback: a prefix and code\n" unless length($prefix // '') && ref $make eq 'CODE';
    push @fallbacks, [ $prefix, $make ];
    return 1;
}

# The record of a declared class, or undef. A name of a fallback family is
# declared on the spot, so objects of it can be made, cloned and restored.
sub get {
    my ($class) = @_;
    return undef unless defined $class;
    return $classes{$class} if $classes{$class};
    for my $family (@fallbacks) {
        my ( $prefix, $make ) = @$family;
        next unless index( $class, $prefix ) == 0 && substr( $class, length $prefix ) =~ /\A\w+\z/;
        $make->($class);
        return $classes{$class};
    }
    return undef;
}

# [library, export] of the engine that runs objects of $class, or undef.
sub engine {
    my ($class) = @_;
    my $record = $classes{$class} or return undef;
    return $record->{engine};
}

# True when objects of $class refuse a number outside its range as it is set.
sub ranges_checked_at_set {
    my ($class) = @_;
    my $record = $classes{$class} or return 1;
    return ( $record->{ranges} // 'set' ) eq 'set';
}

sub declaration {
    my ( $class, $name ) = @_;
    my $record = $classes{$class} or return undef;
    return $record->{declarations}{$name};
}

# The base of every class: its type name and the link to the root object. The
# link is a back reference, so it is held weakly and never saved or listed.
$classes{'KELO::Object'} = {
    name         => 'KELO::Object',
    type         => 'Object',
    declarations => {
        ObjectType => { Type => 'STRING', Order => 'SCALAR', Default => 'Object', Label => 'Object type' },
        KELO => { Type => 'OBJECT', Order => 'SCALAR', Default => undef, Label => 'Root object' },
    },
    order => [ 'ObjectType', 'KELO' ],
    init  => [],
};

1;
