package KELO::Keywords;

# Keywords of a file or a channel: one text property per keyword, in the order
# they were read or set ("!_!AllProperties" lists their names).

use strict;
use warnings;

use KELO::Class;
use KELO::Object;

KELO::Class::declare( 'KELO::Keywords', type => 'Keywords' );

# The names it lists are its keywords alone: the "ObjectType" every kernel
# object has is no keyword of a file or a channel.
sub _listed_names {
    my ($self) = @_;
    return ( [], $self->{_dynamic_order} // [] );
}

# Reads every keyword a translator lists under $list_name ("KEY1=name,KEY2=name";
# translators differ in the case of "KEY" and in a blank after the comma)
# through $export (GetKeyWord or GetKeyWordGeneral).
# Translators that compare the list names exactly spell them this way.
my %LIST_SPELLING = ( DM_ALLCHANNELKEYWORDS => 'DM_AllChannelKeywords', DM_ALLFILEKEYWORDS => 'DM_AllFileKeywords' );

sub load_from {
    my ( $self, $translator, $export, $h, $list_name ) = @_;
    return unless KELO::Translators::exports( $translator, $export );
    my $list = _whole_list( $translator, $export, $h, $list_name );
    $list = _whole_list( $translator, $export, $h, $LIST_SPELLING{$list_name} )
      if !( defined $list && length $list ) && $LIST_SPELLING{$list_name};
    $list //= '';
    for my $entry ( split /,\s*(?=KEY\d+=)/i, $list ) {
        my ($name) = $entry =~ /\AKEY\d+=(.*)\z/si or next;
        next unless length $name;
        my $value = KELO::DataFile::text_from( $translator, $export, $h, $name );
        $self->_set_value( 'load', $name, $value // '', -1, 0 );
    }
}

# A list that nearly fills its buffer may have been cut (translators end it
# early, at a whole entry): it is asked for again in a larger buffer until it
# fits, so no keyword is dropped.
use constant LARGEST_LIST => 64 * 1024 * 1024;

sub _whole_list {
    my ( $translator, $export, $h, $list_name ) = @_;
    my $size = KELO::DataFile::TEXT_SIZE;
    while (1) {
        my $list = KELO::DataFile::sized_text_from( $size, $translator, $export, $h, $list_name );
        return $list if !defined $list || length($list) < $size - 512 || $size >= LARGEST_LIST;
        $size *= 4;
    }
}

# Writes every keyword through $export (PutKeyWord or PutKeyWordGeneral).
sub put_to {
    my ( $self, $translator, $export, $h ) = @_;
    return unless KELO::Translators::exports( $translator, $export );
    for my $name ( @{ $self->{_dynamic_order} } ) {
        my $value = $self->{_values}{$name};
        next if ref $value;
        KELO::Translators::call( $translator, $export, $h, $name, $value // '' );
    }
}

1;
