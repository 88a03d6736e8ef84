package KELO::Value;

# Typed values of properties: what each "Type" accepts, how text becomes a
# number, and the "Limits" check. Functions return an error text instead of
# dying, so callers can name the object, method and property in one message.

use strict;
use warnings;

use Scalar::Util qw(blessed looks_like_number);

my %TYPES = map { $_ => 1 } qw(OBJECT STRING DOUBLE LONG BOOL);

my %ATTRIBUTES = map { $_ => 1 }
  qw(Type Order Label DisplayType Description DisplayChoices Limits Default FileFilter);

my %LIST_ATTRIBUTES = map { $_ => 1 } qw(Limits DisplayChoices);

sub is_type           { return defined $_[0] && $TYPES{ $_[0] } }
sub is_attribute      { return defined $_[0] && $ATTRIBUTES{ $_[0] } }
sub is_list_attribute { return defined $_[0] && $LIST_ATTRIBUTES{ $_[0] } }

sub is_object { return blessed( $_[0] ) && $_[0]->isa('KELO::Object') }

# Texts are kept as the bytes keloapi hands to C (UTF-8 for text made in
# Perl), so a value reads the same in Perl and in C, before and after a file.
sub text_bytes {
    my ($text) = @_;
    return $text unless defined $text && !ref $text && utf8::is_utf8($text);
    utf8::encode($text);
    return $text;
}

sub _is_finite {
    my ($number) = @_;
    return $number == $number && $number * 0 == 0;
}

# (stored value, undef) or (undef, reason). Undef always passes: it clears.
sub coerce {
    my ( $type, $value ) = @_;
    return (undef) unless defined $value;
    if ( $type eq 'OBJECT' ) {
        return ($value) if is_object($value);
        return ( undef, "expects a Kelo object or nothing, not '$value'" );
    }
    return ( undef, "expects a single $type value, not a reference" ) if ref $value;
    return ( text_bytes("$value") ) if $type eq 'STRING';
    if ( $type eq 'BOOL' ) {
        return (0) if $value eq '';    # an empty text is False, as Perl reads it
        return ( $value != 0 ? -1 : 0 ) if looks_like_number($value);
        return (-1) if lc $value eq 'true';
        return (0)  if lc $value eq 'false';
        return ( undef, "expects a number, True or False, not '$value'" );
    }
    return ( undef, "expects a number, not '$value'" ) unless looks_like_number($value);
    my $number = 0 + $value;
    # Stored as a double even when the text is a whole number, so a value
    # reads the same before and after a trip through a file.
    return ( unpack 'd', pack 'd', $number ) if $type eq 'DOUBLE';
    return ( undef, "expects a finite number, not '$value'" ) unless _is_finite($number);
    return ( int $number );    # LONG: toward zero
}

sub _limits_text { return join ', ', map { $_ // '' } @{ $_[0] } }

# A numeric limit: (number, open) for "0" or ">0" (above 0; "<" below), or ()
# for an open end.
sub _numeric_limit {
    my ($limit) = @_;
    return () unless defined $limit && length $limit;
    my $open = $limit =~ s/^\s*[<>]\s*//;
    return () unless looks_like_number($limit);
    return ( 0 + $limit, $open );
}

# undef when $value fits the "Limits" of a property, else the reason. Limits
# list the allowed values of a text or of a choice list ("DisplayType" "LIST");
# on any other LONG or DOUBLE two limits are [min, max], either end may be open,
# and ">0" as min (or "<1" as max) leaves the number itself out. Without
# $ranges only the allowed values of texts and choice lists are checked.
sub check_limits {
    my ( $type, $display_type, $limits, $value, $ranges ) = @_;
    return undef unless defined $value && ref $limits eq 'ARRAY' && @$limits;
    my $numeric = $type eq 'LONG' || $type eq 'DOUBLE';
    my $choice  = ( $display_type // '' ) eq 'LIST';
    if ( $type eq 'STRING' || ( $numeric && $choice ) ) {
        for my $allowed (@$limits) {
            next unless defined $allowed;
            if ( $numeric && looks_like_number($allowed) ) {
                return undef if $allowed == $value;
            }
            elsif ( text_bytes("$allowed") eq $value ) {
                return undef;
            }
        }
        return "'$value' is not one of the allowed values (" . _limits_text($limits) . ')';
    }
    return undef unless $ranges && $numeric && @$limits == 2;
    my ( $min, $min_open ) = _numeric_limit( $limits->[0] );
    my ( $max, $max_open ) = _numeric_limit( $limits->[1] );
    my $below = defined $min && ( $value < $min || ( $min_open && $value == $min ) );
    my $above = defined $max && ( $value > $max || ( $max_open && $value == $max ) );
    return undef unless $below || $above;
    return "$value is outside the limits [" . _limits_text($limits) . ']';
}

# What a LONG or DOUBLE with these two Limits takes, in the words the
# program's number boxes use: "a whole number from 1 to 256", "a number above 0".
sub range_words {
    my ( $type, $limits ) = @_;
    my $text = $type eq 'LONG' ? 'a whole number' : 'a number';
    my ( $min, $min_open ) = _numeric_limit( $limits->[0] );
    my ( $max, $max_open ) = _numeric_limit( $limits->[1] );
    my $from = defined $min ? ( $min_open ? " above $min" : " from $min" ) : '';
    my $to   = defined $max ? ( $max_open ? " below $max" : " up to $max" ) : '';
    return "$text from $min to $max" if defined $min && defined $max && !$min_open && !$max_open;
    return "$text$from and$to" if defined $min && defined $max;
    return "$text$from" . ( $min_open ? '' : ' up' ) if defined $min;
    return "$text$to";
}

# A deep copy of plain data (scalars and lists), for defaults and attributes.
sub copy {
    my ($value) = @_;
    return [ map { copy($_) } @$value ] if ref $value eq 'ARRAY';
    return $value;
}

# The same, with texts as bytes.
sub copy_as_bytes {
    my ($value) = @_;
    return [ map { copy_as_bytes($_) } @$value ] if ref $value eq 'ARRAY';
    return text_bytes($value);
}

1;
