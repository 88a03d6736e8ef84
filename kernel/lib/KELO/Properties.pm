package KELO::Properties;

# Typed property access shared by every kernel object: Get, GetSize, Set and
# the list operations. An object keeps its values in $self->{_values}, its
# per-object attribute overrides in $self->{_attributes}, and the properties
# its class does not declare in $self->{_dynamic} (in $self->{_dynamic_order}).

use strict;
use warnings;

use bytes ();
use Scalar::Util qw(blessed looks_like_number refaddr);

use KELO::Class;
use KELO::Told;
use KELO::Value;

our $ALL_PROPERTIES = '!_!AllProperties';

# The self-description list is read-only and computed on each read.
my %ALL_PROPERTIES_DECLARATION = ( Type => 'STRING', Order => 'COLLECTION', Label => 'All properties' );

sub _fail {
    my ( $self, $method, $name, $reason ) = @_;
    my $class = ref($self) || $self;
    die defined $name
      ? "$class $method: property '$name': $reason\n"
      : "$class $method: $reason\n";
}

# The same for a failure the user has been told of already (KELO::Told).
sub _fail_told {
    my ( $self, $method, $reason ) = @_;
    my $class = ref($self) || $self;
    die KELO::Told->new("$class $method: $reason\n");
}

# Every public method ends here: the call worked, so the error variable must
# not carry an older failure back to the caller.
sub _done {
    my ( $self, $result ) = @_;
    $@ = '';
    return $result;
}

# The same for a sub that answers several values (keloapi takes the last ones).
sub _done_list {
    my ( $self, @results ) = @_;
    $@ = '';
    return @results;
}

sub _index {
    my ( $self, $method, $name, $index ) = @_;
    return -1 unless defined $index && length $index;
    $self->_fail( $method, $name, "index '$index' is not a whole number of -1 or more" )
      unless looks_like_number($index) && $index == int $index && $index >= -1;
    return 0 + $index;
}

sub _declaration {
    my ( $self, $name ) = @_;
    return undef unless defined $name;
    return \%ALL_PROPERTIES_DECLARATION if $name eq $ALL_PROPERTIES;
    return KELO::Class::declaration( ref $self, $name ) // $self->{_dynamic}{$name};
}

sub _known_declaration {
    my ( $self, $method, $name ) = @_;
    $self->_fail( $method, undef, 'no property name given' ) unless defined $name && length $name;
    return $self->_declaration($name) // $self->_fail( $method, $name, 'unknown property' );
}

sub _is_collection { return $_[0]{Order} eq 'COLLECTION' }

sub _check_writable {
    my ( $self, $method, $name ) = @_;
    $self->_fail( $method, $name, 'is read-only' ) if $name eq $ALL_PROPERTIES;
    $self->_fail( $method, $name, 'the root link is fixed when the object is made' )
      if $name eq 'KELO';
}

# The names "!_!AllProperties" lists, as the class's and the object's own,
# so that one of them is found without joining the two.
sub _listed_names {
    my ($self) = @_;
    return ( KELO::Class::get( ref $self )->{listed}, $self->{_dynamic_order} // [] );
}

sub _property_names {
    my ( $declared, $own ) = $_[0]->_listed_names;
    return ( @$declared, @$own );
}

# The effective attribute: the per-object override first, then the declaration.
sub _attribute_value {
    my ( $self, $name, $attribute, $declaration ) = @_;
    my $overrides = $self->{_attributes}{$name};
    return $overrides->{$attribute} if $overrides && exists $overrides->{$attribute};
    return $declaration->{$attribute};
}

# A reference to the scalar that holds the value (or element $index) of a
# property or attribute: Get hands it out, GetSize measures through it.
sub _slot {
    my ( $self, $method, $name, $index, $attribute ) = @_;
    my $declaration = $self->_known_declaration( $method, $name );
    my ( $slot, $is_list );
    if ( defined $attribute && length $attribute ) {
        $self->_fail( $method, $name, "unknown attribute '$attribute'" )
          unless KELO::Value::is_attribute($attribute);
        my $overrides = $self->{_attributes}{$name};
        if ( $overrides && exists $overrides->{$attribute} ) {
            $slot = \$overrides->{$attribute};
        }
        else {
            # Declarations are shared by all objects: hand out a copy.
            my $copy = KELO::Value::copy( $declaration->{$attribute} );
            $slot = \$copy;
        }
        $is_list = ref $$slot eq 'ARRAY' || KELO::Value::is_list_attribute($attribute);
    }
    elsif ( $name eq $ALL_PROPERTIES && $index >= 0 ) {
        # Callers walk the list a name at a time: each must cost the same
        # however many properties the object has.
        my ( $declared, $own ) = $self->_listed_names;
        my $size = @$declared + @$own;
        $self->_fail( $method, $name, "index $index is past the end (size $size)" ) if $index >= $size;
        my $listed = $index < @$declared ? $declared->[$index] : $own->[ $index - @$declared ];
        return ( \$listed, 0 );
    }
    elsif ( $name eq $ALL_PROPERTIES ) {
        my $names = [ $self->_property_names ];
        $slot    = \$names;
        $is_list = 1;
    }
    else {
        $slot    = \$self->{_values}{$name};
        $is_list = _is_collection($declaration);
    }
    return ( $slot, $is_list ) if $index == -1;
    $self->_fail( $method, $name, "index $index given, but it is not a collection" ) unless $is_list;
    my $list = $$slot // [];
    $self->_fail( $method, $name, "index $index is past the end (size " . scalar(@$list) . ')' )
      if $index >= @$list;
    return ( \$list->[$index], 0 );
}

sub Get {
    my ( $self, $name, $index, $attribute, $want_ref ) = @_;
    # The common read, a declared scalar's whole value, goes straight to it:
    # native code reads properties one call at a time.
    if (   !$want_ref
        && defined $name
        && ( !defined $index || $index eq '' || $index == -1 )
        && !( defined $attribute && length $attribute ) )
    {
        my $declaration = KELO::Class::declaration( ref $self, $name );
        if ( $declaration && $declaration->{Order} eq 'SCALAR' && $name ne 'KELO' ) {
            $@ = '';
            return $self->{_values}{$name};
        }
    }
    $index = $self->_index( 'Get', $name, $index );
    my ( $slot, $is_list ) = $self->_slot( 'Get', $name, $index, $attribute );
    return $self->_done($slot) if $want_ref;
    # A list is handed out as a copy, so it only changes through Set.
    return $self->_done( $is_list && ref $$slot eq 'ARRAY' ? [ @{$$slot} ] : $$slot );
}

sub GetSize {
    my ( $self, $name, $index, $attribute ) = @_;
    $index = $self->_index( 'GetSize', $name, $index );
    my ( $slot, $is_list ) = $self->_slot( 'GetSize', $name, $index, $attribute );
    my $value = $$slot;
    return $self->_done(0) unless defined $value;
    return $self->_done( scalar @$value ) if ref $value eq 'ARRAY';
    return $self->_done(1) if ref $value;
    # keloapi sizes its buffers from this, so count bytes, not characters.
    return $self->_done( bytes::length("$value") );
}

# The stored form of one value of a property, or a failure naming it.
sub _checked_value {
    my ( $self, $method, $name, $declaration, $value, $check_limits ) = @_;
    my ( $stored, $error ) = KELO::Value::coerce( $declaration->{Type}, $value );
    $self->_fail( $method, $name, "Type $declaration->{Type} $error" ) if defined $error;
    if ($check_limits) {
        $error = KELO::Value::check_limits(
            $declaration->{Type},
            $self->_attribute_value( $name, 'DisplayType', $declaration ),
            $self->_attribute_value( $name, 'Limits',      $declaration ), $stored,
            KELO::Class::ranges_checked_at_set( ref $self )
        );
        $self->_fail( $method, $name, $error ) if defined $error;
    }
    $self->_fail( $method, $name, 'the object holds this object already: storing it would make a cycle' )
      if ref $stored && _reaches( $stored, $self, {} );
    return $stored;
}

# The first number the object holds outside its property's range, as
# (property name, value, what it takes), or (). Objects that store such a number (ranges checked
# at the run) are asked this before a run reads them.
sub range_refusal {
    my ($self) = @_;
    for my $name ( $self->_property_names ) {
        my $declaration = $self->_declaration($name) // next;
        my $type = $declaration->{Type};
        next unless $type eq 'LONG' || $type eq 'DOUBLE';
        my $limits = $self->_attribute_value( $name, 'Limits', $declaration );
        my $value  = $self->{_values}{$name};
        for my $item ( ref $value eq 'ARRAY' ? @$value : ($value) ) {
            my $error = KELO::Value::check_limits( $type,
                $self->_attribute_value( $name, 'DisplayType', $declaration ),
                $limits, $item, 1 );
            return ( $name, $item, KELO::Value::range_words( $type, $limits ) ) if defined $error;
        }
    }
    return ();
}

# True when $target is $object or held, directly or below, by $object.
sub _reaches {
    my ( $object, $target, $seen ) = @_;
    return 1 if refaddr($object) == refaddr($target);
    return 0 if $seen->{ refaddr $object }++;
    for my $name ( keys %{ $object->{_values} } ) {
        next if $name eq 'KELO';
        my $value = $object->{_values}{$name};
        for my $item ( ref $value eq 'ARRAY' ? @$value : ($value) ) {
            return 1 if KELO::Value::is_object($item) && _reaches( $item, $target, $seen );
        }
    }
    return 0;
}

sub _add_dynamic {
    my ( $self, $name, $type, $order ) = @_;
    $self->{_dynamic}{$name} = { Type => $type, Order => $order, Default => undef };
    push @{ $self->{_dynamic_order} }, $name;
    return $self->{_dynamic}{$name};
}

# A write far past a list's end (element 2,000,000,000 of an axis list)
# would have Perl make room for every element before it, and a process out
# of memory ends without a word. No list of the program leaves such a gap.
my $MAX_GAP = 1_000_000;

sub _check_gap {
    my ( $self, $method, $name, $list, $index ) = @_;
    $self->_fail( $method, $name,
        "index $index is past the end (size " . scalar(@$list) . ") by more than $MAX_GAP elements" )
      if $index - @$list > $MAX_GAP;
}

sub _set_value {
    my ( $self, $method, $name, $value, $index, $check_limits ) = @_;
    $self->_fail( $method, undef, 'no property name given' ) unless defined $name && length $name;
    $self->_check_writable( $method, $name );
    my $declaration = $self->_declaration($name);
    if ( !$declaration ) {
        $self->_fail( $method, $name, "a new property holds one value, index $index is not allowed" )
          if $index != -1;
        my %new = ( Type => KELO::Value::is_object($value) ? 'OBJECT' : 'STRING' );
        my $stored = $self->_checked_value( $method, $name, \%new, $value, 0 );
        $self->_add_dynamic( $name, $new{Type}, 'SCALAR' );
        $self->{_values}{$name} = $stored;
        return 1;
    }
    if ( !_is_collection($declaration) ) {
        $self->_fail( $method, $name, "index $index given, but it is not a collection" ) if $index != -1;
        $self->{_values}{$name} =
          $self->_checked_value( $method, $name, $declaration, $value, $check_limits );
        return 1;
    }
    my $list = $self->{_values}{$name} //= [];
    if ( $index == -1 ) {
        my @items = !defined $value ? () : ref $value eq 'ARRAY' ? @$value : ($value);
        @$list = map { $self->_checked_value( $method, $name, $declaration, $_, $check_limits ) } @items;
        return 1;
    }
    $self->_fail( $method, $name, "element $index takes one value, not a list" ) if ref $value eq 'ARRAY';
    # Writing past the end grows the list; the gap holds undef.
    _check_gap( $self, $method, $name, $list, $index );
    $list->[$index] = $self->_checked_value( $method, $name, $declaration, $value, $check_limits );
    return 1;
}

sub _set_attribute {
    my ( $self, $method, $name, $value, $index, $attribute ) = @_;
    my $declaration = $self->_known_declaration( $method, $name );
    $self->_check_writable( $method, $name );
    $self->_fail( $method, $name, "unknown attribute '$attribute'" )
      unless KELO::Value::is_attribute($attribute);
    $self->_fail( $method, $name, "attribute '$attribute' is fixed by the declaration" )
      if $attribute eq 'Type' || $attribute eq 'Order';
    $self->_fail( $method, $name, "attribute '$attribute' takes text or numbers, not an object" )
      if blessed $value;
    my $is_list = KELO::Value::is_list_attribute($attribute)
      || ( $attribute eq 'Default' && _is_collection($declaration) );
    if ( !$is_list ) {
        $self->_fail( $method, $name, "attribute '$attribute' is not a list, index $index is not allowed" )
          if $index != -1;
        $self->_fail( $method, $name, "attribute '$attribute' takes one value, not a list" ) if ref $value;
        $self->{_attributes}{$name}{$attribute} = KELO::Value::text_bytes($value);
        return 1;
    }
    if ( $index == -1 ) {
        $self->{_attributes}{$name}{$attribute} = KELO::Value::copy_as_bytes(
            !defined $value ? [] : ref $value eq 'ARRAY' ? $value : [$value] );
        return 1;
    }
    $self->_fail( $method, $name, "element $index of attribute '$attribute' takes one value" ) if ref $value;
    my $list = KELO::Value::copy( $self->_attribute_value( $name, $attribute, $declaration ) ) // [];
    _check_gap( $self, $method, $name, $list, $index );
    $list->[$index] = KELO::Value::text_bytes($value);
    $self->{_attributes}{$name}{$attribute} = $list;
    return 1;
}

sub Set {
    my ( $self, $name, $value, $index, $attribute ) = @_;
    $index = $self->_index( 'Set', $name, $index );
    if ( defined $attribute && length $attribute ) {
        $self->_set_attribute( 'Set', $name, $value, $index, $attribute );
    }
    else {
        $self->_set_value( 'Set', $name, $value, $index, 1 );
    }
    return $self->_done(1);
}

sub AppendString {
    my ( $self, $name, $text, $index ) = @_;
    $index = $self->_index( 'AppendString', $name, $index );
    my $declaration = $self->_declaration($name);
    my $current;
    if ($declaration) {
        $self->_fail( 'AppendString', $name, "appends to text only, its Type is $declaration->{Type}" )
          if $declaration->{Type} ne 'STRING';
        if ( _is_collection($declaration) ) {
            $self->_fail( 'AppendString', $name, 'a collection needs an element index' ) if $index == -1;
            $current = $self->{_values}{$name}[$index];
        }
        else {
            $current = $self->{_values}{$name};
        }
    }
    $self->_set_value( 'AppendString', $name, ( $current // '' ) . ( $text // '' ), $index, 1 );
    return $self->_done(1);
}

sub _list_of {
    my ( $self, $method, $name ) = @_;
    my $declaration = $self->_known_declaration( $method, $name );
    $self->_check_writable( $method, $name );
    $self->_fail( $method, $name, 'is not a collection' ) unless _is_collection($declaration);
    return $self->{_values}{$name} //= [];
}

sub _check_element {
    my ( $self, $method, $name, $list, $index ) = @_;
    $self->_fail( $method, $name, "index $index is past the end (size " . scalar(@$list) . ')' )
      if $index >= @$list;
}

sub Clear {
    my ( $self, $name, $index ) = @_;
    $index = $self->_index( 'Clear', $name, $index );
    my $declaration = $self->_known_declaration( 'Clear', $name );
    $self->_check_writable( 'Clear', $name );
    if ( !_is_collection($declaration) ) {
        $self->_fail( 'Clear', $name, "index $index given, but it is not a collection" ) if $index != -1;
        $self->{_values}{$name} = undef;
        return $self->_done(1);
    }
    my $list = $self->{_values}{$name} //= [];
    if ( $index == -1 ) {
        @$list = ();
    }
    else {
        $self->_check_element( 'Clear', $name, $list, $index );
        $list->[$index] = undef;
    }
    return $self->_done(1);
}

sub Remove {
    my ( $self, $name ) = @_;
    my $declaration = $self->_known_declaration( 'Remove', $name );
    $self->_check_writable( 'Remove', $name );
    delete $self->{_attributes}{$name};
    if ( $self->{_dynamic}{$name} ) {
        delete $self->{_dynamic}{$name};
        delete $self->{_values}{$name};
        @{ $self->{_dynamic_order} } = grep { $_ ne $name } @{ $self->{_dynamic_order} };
    }
    else {
        $self->{_values}{$name} = KELO::Value::copy( $declaration->{Default} );
    }
    return $self->_done(1);
}

sub CollapseCollection {
    my ( $self, $name, $index ) = @_;
    $index = $self->_index( 'CollapseCollection', $name, $index );
    my $list = $self->_list_of( 'CollapseCollection', $name );
    if ( $index == -1 ) {
        @$list = ();
    }
    else {
        $self->_check_element( 'CollapseCollection', $name, $list, $index );
        splice @$list, $index, 1;
    }
    return $self->_done(1);
}

sub ExpandCollection {
    my ( $self, $name, $index ) = @_;
    $index = $self->_index( 'ExpandCollection', $name, $index );
    my $list = $self->_list_of( 'ExpandCollection', $name );
    if ( $index == -1 || $index >= @$list ) {
        push @$list, undef;
    }
    else {
        splice @$list, $index, 0, undef;
    }
    return $self->_done(1);
}

1;
