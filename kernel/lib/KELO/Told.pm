package KELO::Told;

# What a method dies with when the user has been told why it failed, once,
# in words that name the file: keloapi keeps its text for the caller (the
# call answers its failure value) and does not write it out a second time.
# It reads as its text wherever a failure is compared or passed on.

use strict;
use warnings;

use overload '""' => sub { $_[0]{text} }, fallback => 1;

sub new {
    my ( $class, $text ) = @_;
    return bless { text => $text }, $class;
}

1;
