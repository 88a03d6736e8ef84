package KELO::ObjectFile;

# The object file: a versioned JSON text of our own,
#   { "format": "Kelo object", "version": 1, "object": OBJECT }
#   OBJECT = { "class": name, "properties": { name: value | [values] | OBJECT },
#              "attributes": { property: { attribute: value } },
#              "dynamic": { name: { "Type", "Order", "Position" } } }
# "Position" keeps the order in which dynamic properties were added. The root
# link "KELO" is not written: a restored object gets the restoring root.
# Clone uses the same walk, so a clone is exactly what a save and restore give.

use strict;
use warnings;

use KELO::ReplacedFile;
use File::Spec;
use JSON::PP;
use Scalar::Util qw(refaddr);

use KELO::JsonText;
use KELO::Value;

our $FORMAT  = 'Kelo object';
our $VERSION = 1;

sub _property_data {
    my ( $type, $value, $on_path, $fail ) = @_;
    return undef unless defined $value;
    return to_data( $value, $on_path, $fail ) if $type eq 'OBJECT';
    return "$value" if $type eq 'STRING';
    my $number = 0 + $value;
    # JSON has no number for infinity or NaN; the text reads back as a DOUBLE.
    return "$number" if $type eq 'DOUBLE' && !( $number * 0 == 0 );
    return $number;
}

# The plain data of an object and everything it holds.
sub to_data {
    my ( $object, $on_path, $fail ) = @_;
    $on_path //= {};
    $fail    //= sub { $object->_fail( 'keloObjectSave', undef, $_[0] ) };
    $fail->( ref($object) . ' holds itself through its properties' ) if $on_path->{ refaddr $object };
    local $on_path->{ refaddr $object } = 1;

    my ( %properties, %attributes, %dynamic );
    for my $name ( $object->_property_names ) {
        my $declaration = $object->_declaration($name);
        my $value       = $object->{_values}{$name};
        my @data        = map { _property_data( $declaration->{Type}, $_, $on_path, $fail ) }
          $declaration->{Order} eq 'COLLECTION' ? @{ $value // [] } : ($value);
        $properties{$name} = $declaration->{Order} eq 'COLLECTION' ? \@data : $data[0];
        my $overrides = $object->{_attributes}{$name};
        $attributes{$name} = { map { $_ => KELO::Value::copy( $overrides->{$_} ) } keys %$overrides }
          if $overrides && %$overrides;
    }
    my $position = 0;
    for my $name ( @{ $object->{_dynamic_order} } ) {
        my $record = $object->{_dynamic}{$name};
        $dynamic{$name} = { Type => $record->{Type}, Order => $record->{Order}, Position => $position++ };
    }
    return {
        class      => ref $object,
        properties => \%properties,
        attributes => \%attributes,
        dynamic    => \%dynamic
    };
}

sub _property_value {
    my ( $type, $value, $root, $fail, $name ) = @_;
    if ( $type eq 'OBJECT' ) {
        return undef unless defined $value;
        return from_data( $value, $root, $fail ) if ref $value eq 'HASH';
        $fail->("property '$name' of Type OBJECT holds '$value', not an object");
    }
    my ( $stored, $error ) = KELO::Value::coerce( $type, $value );
    $fail->("property '$name': Type $type $error") if defined $error;
    return $stored;
}

sub _add_dynamic_properties {
    my ( $object, $dynamic, $fail ) = @_;
    $fail->("'dynamic' of class '" . ref($object) . "' is not a JSON object") if ref $dynamic ne 'HASH';
    my $position = sub {
        my $record = $dynamic->{ $_[0] };
        return ref $record eq 'HASH' ? $record->{Position} // 0 : 0;
    };
    for my $name ( sort { $position->($a) <=> $position->($b) or $a cmp $b } keys %$dynamic ) {
        my $record = $dynamic->{$name};
        $fail->("dynamic property '$name' is not described by a JSON object") if ref $record ne 'HASH';
        my $order    = $record->{Order} // 'SCALAR';
        my $declared = KELO::Properties::_declaration( $object, $name ); # not a class's on-demand lists
        if ($declared) {
            # A file written before the class declared the property: its value
            # loads as the declared one's when the kinds agree.
            next if ( $declared->{Type} // '' ) eq ( $record->{Type} // '' ) && $declared->{Order} eq $order;
            $fail->("dynamic property '$name' is declared by class '" . ref($object) . "'");
        }
        $fail->("dynamic property '$name' has an unknown Type")
          unless KELO::Value::is_type( $record->{Type} );
        $fail->("dynamic property '$name' has an unknown Order")
          unless $order eq 'SCALAR' || $order eq 'COLLECTION';
        $object->_add_dynamic( $name, $record->{Type}, $order );
        $object->{_values}{$name} = $order eq 'COLLECTION' ? [] : undef;
    }
}

sub _is_plain_attribute_value {
    my ($value) = @_;
    return !ref $value || ( ref $value eq 'ARRAY' && !grep { ref } @$value );
}

sub _add_attributes {
    my ( $object, $attributes, $fail ) = @_;
    $fail->("'attributes' of class '" . ref($object) . "' is not a JSON object") if ref $attributes ne 'HASH';
    for my $name ( sort keys %$attributes ) {
        $fail->("attributes name the unknown property '$name'") unless $object->_declaration($name);
        my $overrides = $attributes->{$name};
        $fail->("attributes of '$name' are not a JSON object") if ref $overrides ne 'HASH';
        for my $attribute ( sort keys %$overrides ) {
            $fail->("property '$name' has an unknown attribute '$attribute'")
              if !KELO::Value::is_attribute($attribute) || $attribute eq 'Type' || $attribute eq 'Order';
            $fail->("attribute '$attribute' of '$name' holds more than text, numbers and lists")
              unless _is_plain_attribute_value( $overrides->{$attribute} );
            $object->{_attributes}{$name}{$attribute} = KELO::Value::copy( $overrides->{$attribute} );
        }
    }
}

# A new object (and the objects it holds) from plain data; $fail dies with a
# message that says where the data came from.
sub from_data {
    my ( $data, $root, $fail ) = @_;
    $fail->('an object must be a JSON object') if ref $data ne 'HASH';
    my $class = $data->{class};
    $fail->( "unknown class '" . ( $class // '' ) . "'" ) unless defined $class && KELO::Class::get($class);
    my $object = KELO::Object::construct( $class, $root );
    $root = $object->root;    # a root object is its own root, and its parts' root

    _add_dynamic_properties( $object, $data->{dynamic} // {}, $fail );
    my $properties = $data->{properties} // {};
    $fail->("'properties' of class '$class' is not a JSON object") if ref $properties ne 'HASH';
    for my $name ( sort keys %$properties ) {
        next if $name eq 'KELO' || $name eq $KELO::Properties::ALL_PROPERTIES;
        my $value       = $properties->{$name};
        my $declaration = $object->_declaration($name);
        if ( !$declaration ) {
            # A property the class no longer declares: keep its value.
            my @items = ref $value eq 'ARRAY' ? @$value : ($value);
            my $type  = ( grep { ref $_ eq 'HASH' } @items ) ? 'OBJECT' : 'STRING';
            my $order = ref $value eq 'ARRAY' ? 'COLLECTION' : 'SCALAR';
            $declaration = $object->_add_dynamic( $name, $type, $order );
        }
        if ( $declaration->{Order} eq 'COLLECTION' ) {
            $fail->("property '$name' is a collection, the file holds no list for it")
              if defined $value && ref $value ne 'ARRAY';
            $object->{_values}{$name} =
              [ map { _property_value( $declaration->{Type}, $_, $root, $fail, $name ) } @{ $value // [] } ];
        }
        else {
            $fail->("property '$name' holds one value, the file holds a list") if ref $value eq 'ARRAY';
            $object->{_values}{$name} = _property_value( $declaration->{Type}, $value, $root, $fail, $name );
        }
    }
    _add_attributes( $object, $data->{attributes} // {}, $fail );
    # Links between an object and its parts that a file cannot hold.
    $object->_relink if $object->can('_relink');
    return $object;
}

# Writes the object file; it replaces an older one only once it is whole.
sub save {
    my ( $object, $file ) = @_;
    my $fail = sub { $object->_fail( 'keloObjectSave', undef, $_[0] ) };
    $fail->('no Destination file given') unless defined $file && length $file;
    my $text = KELO::JsonText::encode(
        { format => $FORMAT, version => $VERSION, object => to_data( $object, undef, $fail ) } );

    my ( $written, $failure ) = KELO::ReplacedFile->write_bytes( File::Spec->rel2abs($file), $text );
    $fail->($failure) unless $written;
    return 1;
}

sub _bytes {
    my ($data) = @_;
    if ( ref $data eq 'HASH' ) {
        return { map { _bytes($_) => _bytes( $data->{$_} ) } keys %$data };
    }
    return [ map { _bytes($_) } @$data ] if ref $data eq 'ARRAY';
    return $data if ref $data || !defined $data || !utf8::is_utf8($data);
    utf8::encode($data) unless utf8::downgrade( $data, 1 );
    return $data;
}

sub restore {
    my ( $invocant, $root, $file ) = @_;
    my $name = defined $file ? "'$file'" : 'no file';
    my $fail = sub { $invocant->_fail( 'keloObjectRestore', undef, "$name: $_[0]" ) };
    $fail->('no Source file given') unless defined $file && length $file;
    open( my $handle, '<:raw', $file ) or $fail->("cannot be read: $!");
    my $text = do { local $/; <$handle> };
    close $handle;

    # Each byte of a text is one character to the reader; _bytes turns them
    # back into the bytes that were saved.
    my $document = eval { _bytes( JSON::PP->new->decode($text) ) };
    $fail->("is not a Kelo object file: $@") unless defined $document;
    $fail->('is not a Kelo object file')
      unless ref $document eq 'HASH' && ( $document->{format} // '' ) eq $FORMAT;
    my $version = $document->{version} // 'none';
    $fail->("has version $version of the Kelo object file; this kernel reads version $VERSION")
      unless $version eq $VERSION;
    return from_data( $document->{object}, $root, $fail );
}

1;
