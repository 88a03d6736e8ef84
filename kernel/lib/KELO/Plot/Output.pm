package KELO::Plot::Output;

# The output objects a plot is drawn into for files and the clipboard:
# "Plot::MetaFile" (an SVG document, the Linux stand-in for the enhanced
# metafile) and "Plot::Bitmap" (a BMP file). Their drawing surface is made when
# the program first reads it or its pixel size, from the sizes set before.

use strict;
use warnings;

use KELO::Class;
use KELO::Native;
use KELO::Plot::Native;

my @SIZES = (
    FileName     => { Type => 'STRING', Default => '', Label => 'File' },
    WidthInches  => { Type => 'DOUBLE', Default => 0,  Label => 'Width (inches)' },
    HeightInches => { Type => 'DOUBLE', Default => 0,  Label => 'Height (inches)' },
    WidthPixels  => { Type => 'LONG',   Default => 0,  Label => 'Width (pixels)' },
    HeightPixels => { Type => 'LONG',   Default => 0,  Label => 'Height (pixels)' },
);

KELO::Class::declare(
    'KELO::Plot::MetaFile',
    type       => 'MetaFile',
    properties => [ @SIZES, MetaFileDC => { Type => 'LONG', Default => 0, Label => 'Drawing surface' } ],
);
KELO::Class::declare(
    'KELO::Plot::Bitmap',
    type       => 'Bitmap',
    properties => [ @SIZES, BitmapDC => { Type => 'LONG', Default => 0, Label => 'Drawing surface' } ],
);

my %SURFACE_PROPERTY = ( 'KELO::Plot::MetaFile' => 'MetaFileDC', 'KELO::Plot::Bitmap' => 'BitmapDC' );
my %MADE_ON_READ     = map { $_ => 1 } qw(MetaFileDC BitmapDC WidthPixels HeightPixels);
my %ASKED_AGAIN_AFTER = map { $_ => 1 } qw(FileName WidthInches HeightInches WidthPixels HeightPixels);

sub _tormex {
    my ( $export, $arguments, $result ) = @_;
    return KELO::Native::function( 'Tormex', $export, $arguments, $result );
}

# The surface, made once the file name and a size are known. A size that was
# refused is refused once: reads of the surface and of the pixel sizes ask
# again only after a size or the file name changed.
sub _surface {
    my ($self) = @_;
    my $values   = $self->{_values};
    my $property = $SURFACE_PROPERTY{ ref $self };
    return $values->{$property} if $values->{$property};
    return 0 unless length( $values->{FileName} // '' );
    return 0 if $self->{_surface_refused};
    my ( $w_in, $h_in ) = ( $values->{WidthInches} // 0, $values->{HeightInches} // 0 );
    my ( $w_px, $h_px ) = ( $values->{WidthPixels} // 0, $values->{HeightPixels} // 0 );
    my $surface;
    if ( ref $self eq 'KELO::Plot::MetaFile' ) {
        # Pixel mode: the size in pixels of a 96 dots-per-inch reference.
        ( $w_in, $h_in ) = ( $w_px / 96, $h_px / 96 ) unless $w_in > 0 && $h_in > 0;
        my $create = _tormex( 'MSCreateMetaFileDC', [ 'sint32', 'string', 'double*', 'double*' ], 'sint32' );
        $surface = $create->call( 0, $values->{FileName}, \$w_in, \$h_in );
        ( $w_px, $h_px ) = ( int( $w_in + 0.5 ), int( $h_in + 0.5 ) ) if $surface;
    }
    else {
        my $create = _tormex( 'MSCreateBitmapDC', [ 'uint32', 'double*', 'double*', 'sint32*', 'sint32*' ], 'sint32' );
        $surface = KELO::Native::with_handle( $self, sub { $create->call( $_[0], \$w_in, \$h_in, \$w_px, \$h_px ) } );
    }
    unless ($surface) {
        $self->{_surface_refused} = 1;
        return 0;
    }
    @{$values}{ $property, 'WidthPixels', 'HeightPixels' } = ( $surface, $w_px, $h_px );
    return $surface;
}

for my $class ( keys %SURFACE_PROPERTY ) {
    no strict 'refs';
    my $get = KELO::Object->can('Get');
    *{"${class}::Get"} = sub {
        my $self = shift;
        _surface($self) if defined $_[0] && $MADE_ON_READ{ $_[0] };
        return $get->( $self, @_ );
    };
    my $set = KELO::Object->can('Set');
    *{"${class}::Set"} = sub {
        my $self = shift;
        delete $self->{_surface_refused} if defined $_[0] && $ASKED_AGAIN_AFTER{ $_[0] };
        return $set->( $self, @_ );
    };
    *{"${class}::DESTROY"} = sub {
        my ($self) = @_;
        _finish($self);
        KELO::Object::DESTROY($self);
    };
}

# A metafile not completed by its run is completed when its object goes,
# without a word; a bitmap that was never saved gives its surface back.
sub _finish {
    my ($self) = @_;
    my $property = $SURFACE_PROPERTY{ ref $self };
    my $surface  = $self->{_values}{$property} or return;
    $self->{_values}{$property} = 0;
    local $@;
    eval {
        if ( ref $self eq 'KELO::Plot::MetaFile' ) {
            _tormex( 'MSSaveMetaFile', [ 'uint32', 'sint32' ], 'sint32' )->call( 0, $surface );
        }
        else {
            KELO::Plot::Native::delete_surface($surface);
        }
    };
}

# Completes the metafile from the drawn surface, which is used up: a file that
# could not be written fails the run, saying why.
sub KELO::Plot::MetaFile::keloObjectRunEngine {
    my ($self) = @_;
    my $surface = $self->{_values}{MetaFileDC}
      or $self->_fail( 'keloObjectRunEngine', 'MetaFileDC', 'the metafile has no drawing surface' );
    $self->{_values}{MetaFileDC} = 0;
    my $save = _tormex( 'MSSaveMetaFile', [ 'uint32', 'sint32' ], 'sint32' );
    my $ok = KELO::Native::with_handle( $self, sub { $save->call( $_[0], $surface ) } );
    return $self->_done( $ok ? 1 : 0 );
}

# Writes the bitmap file from the drawn surface, which is used up.
sub KELO::Plot::Bitmap::keloObjectRunEngine {
    my ($self) = @_;
    my $refused = $self->{_surface_refused};
    my $surface = _surface($self);
    # A refused size was reported when it was refused: no second message.
    return $self->_done(0) if !$surface && $refused;
    $surface
      or $self->_fail( 'keloObjectRunEngine', 'BitmapDC', 'the bitmap has no file name or size' );
    my $save = _tormex( 'MSSaveBitmapFile', [ 'uint32', 'sint32', 'string' ], 'sint32' );
    my $ok = KELO::Native::with_handle( $self, sub { $save->call( $_[0], $surface, $self->{_values}{FileName} ) } );
    $self->{_values}{BitmapDC} = 0 if $ok;
    return $self->_done( $ok ? 1 : 0 );
}

1;
