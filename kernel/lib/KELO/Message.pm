package KELO::Message;

# Callback messages: one line of comma-separated key=value pairs sent to the
# program's callback window, whose id the root holds as "WinCallbackHandle".
# Without a window the line goes to standard error.

use strict;
use warnings;

use KELO::ReplacedFile;
use KELO::Runs;

my %LEVEL_TYPE = ( DEBUG => 'INFO', INFO => 'INFO', WARN => 'WARN', ERROR => 'ERROR' );

# A comma ends a value and the receiver reads one line, so neither may appear
# inside a value.
sub field_text {
    my ($text) = @_;
    $text = '' unless defined $text;
    $text =~ tr/,/;/;
    $text =~ tr/\r\n/  /;
    return $text;
}

# The message is the line's last text and its receiver reads it over its
# commas (up to the next pair of a key of the line): a sentence keeps them.
sub message_text {
    my ($text) = @_;
    $text = '' unless defined $text;
    $text =~ tr/\r\n/  /;
    return $text;
}

sub category {
    my ($object) = @_;
    return field_text( $object->{_values}{ObjectType} );
}

sub callback_line {
    my ( $type, $object, $text ) = @_;
    return "Callback=MESSAGE,Type=$type,Category=" . category($object) . ',Message=' . message_text($text);
}

sub window_of {
    my ($object) = @_;
    my $root = $object->root or return 0;
    return $root->{_values}{WinCallbackHandle} // 0;
}

# Sends a line to the object's callback window: (1, reply) when a window took
# it, () when there is no window to take it.
sub send_line {
    my ( $object, $line ) = @_;
    my $window = window_of($object) or return;
    require KELO::Win32;
    return KELO::Win32::send_window_text( $window, $line );
}

# A character that would act on a terminal rather than show (an escape, a
# carriage return that writes over the line, a byte no character begins
# with, a mark that turns the text around) is written out, as the program's
# boxes write it: lines quote files' and units' own texts.
my $UTF8_CHARACTER = qr/[\xc2-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]|[\xe1-\xec\xee\xef][\x80-\xbf]{2}
  |\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf]{2}|[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2}/x;

sub _code_point {
    my ($bytes) = @_;
    utf8::decode($bytes);
    return ord $bytes;
}

sub shown_text {
    my ($text) = @_;
    utf8::encode($text) if utf8::is_utf8($text);
    $text =~ s{(\xc2[\x80-\x9f]|\xe2\x80[\xaa-\xae]|\xe2\x81[\xa6-\xa9])|($UTF8_CHARACTER)|([\x00-\x08\x0b-\x1f\x7f-\xff])}
      { defined $1 ? sprintf( '\\u%04x', _code_point($1) )
      : defined $2 ? $2
      : $3 eq "\r" && substr( $text, $-[0] + 1, 1 ) eq "\n" ? "\r"
      : sprintf( '\\x%02x', ord $3 ) }ge;
    return $text;
}

sub print_line {
    my ($line) = @_;
    print STDERR shown_text($line), "\n";
}

# While this holds a list, errors are kept in it as [object, text] rather
# than sent: the caller that asked tells them in a message of its own, or
# sends them on with send_held.
our $HELD;

sub send_held {
    report( $_->[0], 'ERROR', $_->[1] ) for @_;
    return 1;
}

# An error a library reports on the root (a translator's). While a file is
# being written, one that names no file is the translator's account of a
# step that failed: the write tells its failure once, naming the user's
# file, and the step is shown only while debugging, as plain text.
sub library_error {
    my ( $object, $text ) = @_;
    if ( $object->isa('KELO') && KELO::ReplacedFile::step_of_write($text) ) {
        print_line($text) if $KELO::Debug;
        return 1;
    }
    return report( $object, 'ERROR', $text );
}

# Debug, Info, Warn and Error of every object. Debug messages go out only
# while $KELO::Debug is set.
sub report {
    my ( $object, $level, $text ) = @_;
    return if $level eq 'DEBUG' && !$KELO::Debug;
    # A file being written in a hidden place is named by its own place; its
    # failure is told once, when the write ends.
    $text = KELO::ReplacedFile::claim( $level, $text ) // return 1;
    # An engine's own word for a write that failed adds nothing to the
    # failure the run has just told, which names the file and why.
    return 1
      if $level eq 'ERROR'
      && $text =~ /^Could not write results\b/
      && delete KELO::Runs::own()->{write_failure_told};
    if ( $HELD && $level eq 'ERROR' ) {
        push @$HELD, [ $object, $text ];
        return 1;
    }
    my $line = callback_line( $LEVEL_TYPE{$level}, $object, $text );
    my ($taken) = send_line( $object, $line );
    print_line($line) unless $taken;
    return 1;
}

1;
