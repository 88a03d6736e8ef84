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
# The walks go one call deeper per level of a file, up to $MAX_DEPTH: deep,
# but bounded.
no warnings 'recursion';

use KELO::FileKind;
use KELO::ReplacedFile;
use File::Spec;
use JSON::PP;
use Scalar::Util qw(refaddr);

use KELO::JsonText;
use KELO::Message;
use KELO::Runs;
use KELO::Value;

our $FORMAT  = 'Kelo object';
our $VERSION = 1;

# Marks an object a rescued file ends inside of (a key no property can have).
our $CUT = "\0cut short";

# The deepest nesting of lists and objects a file is read to, the JSON
# reader's own bound: object files nest a few levels, and a walk of a text of
# millions of open brackets would keep one entry for each.
my $MAX_DEPTH = 512;

# Property and attribute names are UTF-8 text (texts held as values may be
# bytes of another code page: a file name keeps its bytes). A name that is not
# is damage - most often a file another tool wrote in Latin-1 - and taking it
# as a new dynamic property would drop the value the file meant.
sub _check_name {
    my ( $what, $name, $fail ) = @_;
    my $copy = $name;
    return if utf8::decode($copy);
    $fail->( "$what " . _shown($name) . ' is not UTF-8 text (was the file written in Latin-1?)' );
}

# A name from a file, quoted, with every byte that is not printable ASCII
# shown as \xNN so a message never carries control or stray bytes.
sub _shown {
    my ($name) = @_;
    ( my $shown = $name ) =~ s/([^\x20-\x7e])/sprintf '\\x%02x', ord $1/ge;
    return "'$shown'";
}

# The keys each level of the file may hold. A key the kernel does not know
# (a "Properties" another tool wrote, one byte changed) is damage: reading
# past it would give an object of defaults and call it loaded.
my %DOCUMENT_KEYS = map { $_ => 1 } qw(format version object);
my %OBJECT_KEYS   = map { $_ => 1 } qw(class properties attributes dynamic);
my %DYNAMIC_KEYS  = map { $_ => 1 } qw(Type Order Position);

# Fails, or with $ignore notes, each key of $data that is not one of %$known.
sub _check_keys {
    my ( $data, $known, $where, $fail, $ignore ) = @_;
    # A rescue's own mark of where a file was cut is no key of the file.
    for my $key ( sort grep { !$known->{$_} && !( $ignore && $_ eq $CUT ) } keys %$data ) {
        my $said = 'unknown key ' . _shown($key) . " in $where";
        $ignore ? $ignore->($said) : $fail->($said);
    }
}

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
    my ( $type, $value, $root, $fail, $name, $ignore ) = @_;
    if ( $type eq 'OBJECT' ) {
        return undef unless defined $value;
        return from_data( $value, $root, $fail, $ignore ) if ref $value eq 'HASH';
        $fail->("property '$name' of Type OBJECT holds '$value', not an object");
    }
    my ( $stored, $error ) = KELO::Value::coerce( $type, $value );
    $fail->("property '$name': Type $type $error") if defined $error;
    return $stored;
}

# Runs $read for one entry of a file. A strict read lets its failure end the
# whole restore; a rescue ($ignore given) notes it and goes on without it.
sub _entry {
    my ( $ignore, $read ) = @_;
    return $read->() unless $ignore;
    my @result;
    return @result if eval { @result = $read->(); 1 };
    $ignore->( $@ =~ s/\n\z//r );
    return;
}

sub _add_dynamic_properties {
    my ( $object, $dynamic, $fail, $ignore ) = @_;
    $fail->("'dynamic' of class '" . ref($object) . "' is not a JSON object") if ref $dynamic ne 'HASH';
    my $position = sub {
        my $record = $dynamic->{ $_[0] };
        return ref $record eq 'HASH' ? $record->{Position} // 0 : 0;
    };
    for my $name ( sort { $position->($a) <=> $position->($b) or $a cmp $b } grep { $_ ne $CUT } keys %$dynamic ) {
        _entry( $ignore, sub { _add_dynamic_property( $object, $name, $dynamic->{$name}, $fail, $ignore ) } );
    }
}

sub _add_dynamic_property {
    my ( $object, $name, $record, $fail, $ignore ) = @_;
    _check_name( 'dynamic property', $name, $fail );
    $fail->("dynamic property '$name' is not described by a JSON object") if ref $record ne 'HASH';
    _check_keys( $record, \%DYNAMIC_KEYS, "the record of dynamic property '$name'", $fail, $ignore );
    my $order    = $record->{Order} // 'SCALAR';
    my $declared = KELO::Properties::_declaration( $object, $name ); # not a class's on-demand lists
    if ($declared) {
        # A file written before the class declared the property: its value
        # loads as the declared one's when the kinds agree.
        return if ( $declared->{Type} // '' ) eq ( $record->{Type} // '' ) && $declared->{Order} eq $order;
        $fail->("dynamic property '$name' is declared by class '" . ref($object) . "'");
    }
    $fail->("dynamic property '$name' has an unknown Type")
      unless KELO::Value::is_type( $record->{Type} );
    $fail->("dynamic property '$name' has an unknown Order")
      unless $order eq 'SCALAR' || $order eq 'COLLECTION';
    $object->_add_dynamic( $name, $record->{Type}, $order );
    $object->{_values}{$name} = $order eq 'COLLECTION' ? [] : undef;
}

sub _is_plain_attribute_value {
    my ($value) = @_;
    return !ref $value || ( ref $value eq 'ARRAY' && !grep { ref } @$value );
}

sub _add_attributes {
    my ( $object, $attributes, $fail, $ignore ) = @_;
    $fail->("'attributes' of class '" . ref($object) . "' is not a JSON object") if ref $attributes ne 'HASH';
    for my $name ( sort grep { $_ ne $CUT } keys %$attributes ) {
        _entry( $ignore, sub { _add_attributes_of( $object, $name, $attributes->{$name}, $fail, $ignore ) } );
    }
}

sub _add_attributes_of {
    my ( $object, $name, $overrides, $fail, $ignore ) = @_;
    _check_name( 'attributes of the property', $name, $fail );
    $fail->("attributes name the unknown property '$name'") unless $object->_declaration($name);
    $fail->("attributes of '$name' are not a JSON object") if ref $overrides ne 'HASH';
    for my $attribute ( sort grep { $_ ne $CUT } keys %$overrides ) {
        _entry(
            $ignore,
            sub {
                $fail->("property '$name' has an unknown attribute '$attribute'")
                  if !KELO::Value::is_attribute($attribute) || $attribute eq 'Type' || $attribute eq 'Order';
                $fail->("attribute '$attribute' of '$name' holds more than text, numbers and lists")
                  unless _is_plain_attribute_value( $overrides->{$attribute} );
                $object->{_attributes}{$name}{$attribute} = KELO::Value::copy( $overrides->{$attribute} );
            }
        );
    }
}

# A new object (and the objects it holds) from plain data; $fail dies with a
# message that says where the data came from. With $ignore (a rescue), an
# entry that cannot be read - a property, one element of a list, an
# attribute - is left out and said through $ignore, and the rest is kept.
sub from_data {
    my ( $data, $root, $fail, $ignore ) = @_;
    $fail->('an object must be a JSON object') if ref $data ne 'HASH';
    my $class = $data->{class};
    my $where = defined $class ? "an object of class " . _shown($class) : 'an object';
    _check_keys( $data, \%OBJECT_KEYS, $where, $fail, $ignore );
    $fail->( "unknown class '" . ( $class // '' ) . "'" ) unless defined $class && KELO::Class::get($class);
    if ( !exists $data->{properties} ) {
        # Every saved object has its properties, even none; one without them
        # would load as the class's defaults. Where a file was cut short,
        # the rescue has said so already.
        my $said = "$where has no 'properties'";
        $ignore ? ( $data->{$CUT} || $ignore->("$said: it keeps its defaults") ) : $fail->($said);
    }
    my $object = KELO::Object::construct( $class, $root );
    $root = $object->root;    # a root object is its own root, and its parts' root

    _add_dynamic_properties( $object, $data->{dynamic} // {}, $fail, $ignore );
    my $properties = $data->{properties} // {};
    $fail->("'properties' of class '$class' is not a JSON object") if ref $properties ne 'HASH';
    for my $name ( sort keys %$properties ) {
        next if $name eq 'KELO' || $name eq $KELO::Properties::ALL_PROPERTIES || $name eq $CUT;
        _entry( $ignore, sub { _add_property( $object, $name, $properties->{$name}, $root, $fail, $ignore ) } );
    }
    _add_attributes( $object, $data->{attributes} // {}, $fail, $ignore );
    # Links between an object and its parts that a file cannot hold.
    $object->_relink if $object->can('_relink');
    # What a class cannot hold, refused before the program makes anything of it.
    $object->_check_restored($fail) if $object->can('_check_restored');
    return $object;
}

sub _add_property {
    my ( $object, $name, $value, $root, $fail, $ignore ) = @_;
    _check_name( 'property', $name, $fail );
    my $declaration = $object->_declaration($name);
    if ( !$declaration ) {
        # A property the class no longer declares: keep its value.
        my @items = ref $value eq 'ARRAY' ? @$value : ($value);
        my $type  = ( grep { ref $_ eq 'HASH' } @items ) ? 'OBJECT' : 'STRING';
        my $order = ref $value eq 'ARRAY' ? 'COLLECTION' : 'SCALAR';
        $declaration = $object->_add_dynamic( $name, $type, $order );
    }
    my $type = $declaration->{Type};
    if ( $declaration->{Order} eq 'COLLECTION' ) {
        $fail->("property '$name' is a collection, the file holds no list for it")
          if defined $value && ref $value ne 'ARRAY';
        my @values;
        my $position = 0;
        for my $item ( @{ $value // [] } ) {
            $position++;
            my $inner = $ignore && sub { $ignore->("$name entry $position: $_[0]") };
            # An element the file ends inside of is only part of itself.
            if ( $ignore && ref $item eq 'HASH' && $item->{$CUT} ) {
                $inner->('the file ends inside it');
                next;
            }
            push @values, _entry( $inner, sub { _property_value( $type, $item, $root, $fail, $name, $inner ) } );
        }
        $object->{_values}{$name} = \@values;
    }
    else {
        $fail->("property '$name' holds one value, the file holds a list") if ref $value eq 'ARRAY';
        my $inner = $ignore && sub { $ignore->("$name: $_[0]") };
        my $read  = sub { _property_value( $type, $value, $root, $fail, $name, $inner ) };
        # An object that cannot be made is said under the property's name.
        ( $object->{_values}{$name} ) = $type eq 'OBJECT' ? _entry( $inner, $read ) : $read->();
    }
}

# Writes the object file; it replaces an older one only once it is whole.
sub save {
    my ( $object, $file ) = @_;
    my $fail = sub { $object->_fail( 'keloObjectSave', undef, $_[0] ) };
    $fail->('no Destination file given') unless defined $file && length $file;
    my $text = KELO::JsonText::encode(
        { format => $FORMAT, version => $VERSION, object => to_data( $object, undef, $fail ) } );

    my ( $written, $failure, $notice ) = KELO::ReplacedFile->write_bytes( File::Spec->rel2abs($file), $text );
    if ( !$written ) {
        KELO::Runs::note_unwritten($file);
        $fail->($failure);
    }
    KELO::Runs::note_written($file);
    KELO::Message::report( $object, 'WARN', $notice ) if defined $notice;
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

# The document of an object file's text; undef, with the reader's words in
# $@, when it is none. The reader goes one Perl call deeper per level of the
# text, which -w would tell of past 100 levels on the console.
sub _decoded {
    my ($text) = @_;
    local $^W = 0;
    return eval { _bytes( JSON::PP->new->decode($text) ) };
}

sub _document {
    my ( $file, $fail, $cut_short, $ignore ) = @_;
    $fail->('no Source file given') unless defined $file && length $file;
    my $not_a_file = KELO::FileKind::why_not_a_file($file);
    $fail->("cannot be read: $not_a_file") if defined $not_a_file;
    open( my $handle, '<:raw', $file ) or $fail->("cannot be read: $!");
    my $text = do { local $/; <$handle> };
    close $handle;

    # Each byte of a text is one character to the reader; _bytes turns them
    # back into the bytes that were saved.
    my $document = _decoded($text);
    my $error    = $@;
    if ( !defined $document ) {
        my ( $whole, $too_deep ) = _completed($text);
        $fail->("nests its values more than $MAX_DEPTH deep, as no object file does") if $too_deep;
        if ($cut_short) {
            $document = _decoded($whole) if defined $whole;
            ( $$cut_short, $text ) = ( 1, $whole ) if defined $document;
        }
    }
    # The reader's words without the place in Perl's code where it stopped.
    $error =~ s/,? at \S+ line \d+\.?\s*\z//;
    $fail->("is not a Kelo object file: $error") unless defined $document;
    $fail->('is not a Kelo object file')
      unless ref $document eq 'HASH' && ( $document->{format} // '' ) eq $FORMAT;
    # The version is written after the object, so a file cut short lacks it.
    my $version = $document->{version} // ( $cut_short && $$cut_short ? $VERSION : 'none' );
    $fail->("has version $version of the Kelo object file; this kernel reads version $VERSION")
      unless $version eq $VERSION;
    _check_keys( $document, \%DOCUMENT_KEYS, 'the file', $fail, $ignore );
    # The reader keeps the last of a key given twice and drops the first
    # without a word: a second "properties" would replace every value.
    for my $repeat ( _repeated_keys($text) ) {
        my ( $key, $under ) = @$repeat;
        my $said = 'the key ' . _shown($key) . ' is given twice in ' . ( defined $under ? _shown($under) : 'the file' );
        $ignore ? $ignore->("$said: the last was read") : $fail->($said);
    }
    return $document;
}

# Each key given more than once in one JSON object of a text that decodes,
# as [ key, the key the object is held under (undef for the outermost) ].
sub _repeated_keys {
    my ($text) = @_;
    my ( @seen, @under, $key, @repeated );
    _walk(
        \$text,
        {
            open => sub {
                my ( $bracket, $open ) = @_;
                my $parent = @$open > 1 ? $open->[-2] : '';
                push @under, $parent eq '{' ? $key : $under[-1];
                push @seen, {};
            },
            close => sub { pop @under; pop @seen },
            key   => sub {
                $key = _key_text( $_[0] );
                push @repeated, [ $key, $under[-1] ] if ++$seen[-1]{$key} == 2;
            },
        }
    );
    return @repeated;
}

# A key's text as the reader gives it; escapes are rare in keys.
sub _key_text {
    my ($token) = @_;
    return substr( $token, 1, -1 ) if index( $token, '\\' ) < 0;
    return _bytes( JSON::PP->new->allow_nonref->decode($token) );
}

sub restore {
    my ( $invocant, $root, $file ) = @_;
    my $name = defined $file ? "'$file'" : 'no file';
    my $fail = sub { $invocant->_fail( 'keloObjectRestore', undef, "$name: $_[0]" ) };
    return from_data( _document( $file, $fail )->{object}, $root, $fail );
}

# What can be read of a damaged object file: (object, [ notes ]), each note
# an entry that was left out and why; dies with the reason when nothing can
# be read (no object file, an unknown class, or $class wanted and another
# found). A file cut short (a kill or a full disk mid-write) keeps every
# entry written before the cut.
sub rescue {
    my ( $root, $file, $class ) = @_;
    my $fail = sub { die "$_[0]\n" };
    my ( $cut_short, @notes );
    my $note     = sub { push @notes, $_[0] };
    my $document = _document( $file, $fail, \$cut_short, $note );
    my $data     = $document->{object};
    my $found    = ref $data eq 'HASH' ? $data->{class} // '' : '';
    $fail->("holds a '$found', not a '$class'") if defined $class && length $class && $found ne $class;
    unshift @notes, 'the file ends early: what it held after its last complete entry is lost' if $cut_short;
    my $object = from_data( $data, $root, $fail, $note );
    return ( $object, \@notes );
}

# A text cut short made whole: cut after its last complete value and closed,
# each object closed there marked with $CUT; undef when nothing is complete.
# Every close inside the document completes a value, so the brackets open at
# the last complete value are the first $depth of those still open at the end:
# only where and how deep is kept per value, which keeps the walk linear in
# the text. What follows the close of the whole document is not read.
sub _completed {
    my ($text) = @_;
    my ( $safe, $depth, $too_deep );
    my @open = _walk( \$text, { complete => sub { ( $safe, $depth ) = @_ }, too_deep => sub { $too_deep = 1 } } );
    return ( undef, 1 ) if $too_deep;
    return undef unless defined $safe;
    my $closers = join '', map { $_ eq '{' ? qq(,"\\u0000cut short":1}) : ']' } reverse @open[ 0 .. $depth - 1 ];
    return substr( $text, 0, $safe ) . $closers;
}

# The quoted text at the position of $$text, quotes included, and the
# position after it; undef (the position kept) when none is there or it does
# not end. Read run by run: one pattern repeated per character or escape
# stops at Perl's limit of 65534 repeats, and texts are longer than that.
sub _string_token {
    my ($text) = @_;
    my $start = pos $$text // 0;
    return undef unless $$text =~ /\G"/gc;
    while (1) {
        $$text =~ /\G[^"\\]+/gc;
        next if $$text =~ /\G\\./gcs;
        return substr( $$text, $start, pos($$text) - $start ) if $$text =~ /\G"/gc;
        pos($$text) = $start;
        return undef;
    }
}

# One pass over the tokens of a JSON text (given by reference), linear in
# its length. Calls, where given, $on->{open}(bracket, [open brackets]),
# $on->{close}() for each inner close, $on->{key}(quoted token) and
# $on->{complete}(position after it, brackets open) for each complete value
# inside the outermost. Stops at what is not JSON, at the outermost close and
# past $MAX_DEPTH open brackets (calling $on->{too_deep}); answers the
# brackets still open.
sub _walk {
    my ( $text, $on ) = @_;
    my ( @open, $key_next );
    my $complete = sub { $on->{complete}->( pos $$text, scalar @open ) if @open && $on->{complete} };
    while (1) {
        $$text =~ /\G\s*/gc;
        if ( $$text =~ /\G([\{\[])/gc ) {
            if ( @open >= $MAX_DEPTH ) {
                $on->{too_deep}->() if $on->{too_deep};
                last;
            }
            push @open, $1;
            $key_next = $1 eq '{';
            $on->{open}->( $1, \@open ) if $on->{open};
        }
        elsif ( $$text =~ /\G[\}\]]/gc ) {
            last if @open <= 1;
            pop @open;
            $on->{close}->() if $on->{close};
            $complete->();
        }
        elsif ( defined( my $token = _string_token($text) ) ) {
            if ( @open && $open[-1] eq '{' && $key_next ) {
                $key_next = 0;
                $on->{key}->($token) if $on->{key};
            }
            else { $complete->() }
        }
        elsif ( $$text =~ /\G:/gc ) { }
        elsif ( $$text =~ /\G,/gc ) { $key_next = @open && $open[-1] eq '{' }
        # A number or word is complete only when something follows it.
        elsif ( $$text =~ /\G(?:-?[0-9][0-9.eE+-]*|true|false|null)(?=[\s,\]\}])/gc ) { $complete->() }
        else { last }
    }
    return @open;
}

1;
