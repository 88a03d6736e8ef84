package KELO::JsonText;

# Writes plain data (hashes, lists, texts, numbers, undef) as JSON text with
# sorted keys and indentation, so object files diff well. JSON::PP reads the
# files back, but it writes doubles with 15 significant digits, which does not
# give the same double back; numbers here get as many digits as they need.
# Texts are written as their bytes (UTF-8 for text made in Perl), unchanged,
# so bytes in another code page survive too.

use strict;
use warnings;
no warnings 'experimental::builtin';

use builtin qw(created_as_number);

my $INDENT = '  ';

sub encode {
    my ($data) = @_;
    return _value( $data, 0 ) . "\n";
}

# Whole numbers in full (64-bit integers have more digits than a double
# keeps), others as the shortest decimal text that reads back the same double.
sub number_text {
    my ($number) = @_;
    return sprintf '%d', $number if $number == int $number && abs $number < 9e18;
    for my $digits ( 15 .. 17 ) {
        my $text = sprintf '%.*g', $digits, $number;
        return $text if $text == $number;
    }
    return sprintf '%.17g', $number;
}

sub _string {
    my ($text) = @_;
    utf8::encode($text) if utf8::is_utf8($text);
    $text =~ s/(["\\])/\\$1/g;
    $text =~ s/\n/\\n/g;
    $text =~ s/\r/\\r/g;
    $text =~ s/\t/\\t/g;
    $text =~ s/([\x00-\x1f\x7f])/sprintf '\\u%04x', ord $1/ge;
    return qq("$text");
}

sub _value {
    my ( $value, $depth ) = @_;
    return 'null' unless defined $value;
    my $inner = $INDENT x ( $depth + 1 );
    my $outer = $INDENT x $depth;
    if ( ref $value eq 'HASH' ) {
        return '{}' unless %$value;
        my @pairs =
          map { $inner . _string($_) . ': ' . _value( $value->{$_}, $depth + 1 ) } sort keys %$value;
        return "{\n" . join( ",\n", @pairs ) . "\n$outer}";
    }
    if ( ref $value eq 'ARRAY' ) {
        return '[]' unless @$value;
        return "[\n" . join( ",\n", map { $inner . _value( $_, $depth + 1 ) } @$value ) . "\n$outer]";
    }
    die "KELO::JsonText: cannot write a reference of kind " . ref($value) . "\n" if ref $value;
    if ( created_as_number($value) ) {
        # JSON has no text for these; callers store them as text.
        die "KELO::JsonText: cannot write the number $value\n" unless $value * 0 == 0;
        return number_text($value);
    }
    return _string($value);
}

1;
