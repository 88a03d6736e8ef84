package KELO::Plot;

# The base of the plot classes "KELO::Plot::<Type>": every drawing setting of
# a plot, one element per axis where a setting belongs to an axis, and the
# subs "Draw" and "DrawCrossHairs". Layout and drawing run in the native
# library KeloPlot (lib/KELO/Plot/Native.pm), which reads this object and its
# channels through keloapi and draws through Tormex.

use strict;
use warnings;

use bytes ();
use Scalar::Util qw(looks_like_number refaddr);

use KELO::Class;
use KELO::DataFile;
use KELO::Message;
use KELO::Native;
use KELO::Object;

my $DEFAULT_FONT = 'Arial|10|False|False|False|False|0';

# Per-axis settings and the value a new axis takes. AxisName and ChanName name
# each axis and its channel for the options grid; the plot fills them itself.
my @AXIS_PROPERTIES = (
    AxisName => { Type => 'STRING', Default => '', Label => 'Axis',    Description => 'Filled by the plot.' },
    ChanName => { Type => 'STRING', Default => '', Label => 'Channel', Description => 'Filled by the plot.' },
    Title          => { Type => 'STRING', Default => '',           Label => 'Title' },
    Label          => { Type => 'STRING', Default => '',           Label => 'Axis label' },
    DrawStyle      => {
        Type           => 'STRING',
        Default        => 'LinesOnly',
        Label          => 'Style',
        DisplayType    => 'LIST',
        Limits         => [ 'LinesOnly', 'PointsOnly', 'Lines+Points', 'Bars' ],
        DisplayChoices => [ 'Lines only', 'Points only', 'Lines and points', 'Bars' ],
    },
    Font      => { Type => 'STRING', Default => $DEFAULT_FONT, Label => 'Font' },
    FaceName  => { Type => 'STRING', Default => 'Arial',       Label => 'Font name' },
    PointSize => { Type => 'LONG',   Default => 10,            Label => 'Font size', Limits => [ 1, 200 ] },
    Min       => { Type => 'DOUBLE', Default => 0,             Label => 'Lower limit' },
    Max       => { Type => 'DOUBLE', Default => 0,             Label => 'Upper limit' },
    AutoScale => {
        Type           => 'STRING',
        Default        => 'DATA',
        Label          => 'Scaling',
        DisplayType    => 'LIST',
        Limits         => [ 'USER', 'DATA', 'OFF', 'ON' ],
        DisplayChoices => [ 'User limits', 'Data limits', 'Fixed', 'Data limits' ],
    },
    AutoNumDP   => { Type => 'BOOL', Default => -1, Label => 'Automatic decimal places' },
    NumDP       => { Type => 'LONG', Default => 2,  Label => 'Decimal places', Limits => [ 0, 15 ] },
    AutoNumDivs => { Type => 'BOOL', Default => -1, Label => 'Automatic divisions' },
    NumDivs     => { Type => 'LONG', Default => 5,  Label => 'Divisions', Limits => [ 1, 100 ] },
    Transformation => {
        Type           => 'STRING',
        Default        => 'LINEAR',
        Label          => 'Axis type',
        DisplayType    => 'LIST',
        Limits         => [ 'LINEAR', 'LOG10' ],
        DisplayChoices => [ 'Linear', 'Logarithmic' ],
    },
    YCrossHair1 => { Type => 'DOUBLE', Default => 0, Label => 'Cross-hair 1 Y' },
    YCrossHair2 => { Type => 'DOUBLE', Default => 0, Label => 'Cross-hair 2 Y' },
);
my %AXIS_DEFAULT;
my @AXIS_NAMES;
for ( my $i = 0 ; $i < @AXIS_PROPERTIES ; $i += 2 ) {
    my ( $name, $spec ) = @AXIS_PROPERTIES[ $i, $i + 1 ];
    push @AXIS_NAMES, $name;
    $AXIS_DEFAULT{$name} = $spec->{Default};
    $spec->{Order}   = 'COLLECTION';
    $spec->{Default} = [];
}

KELO::Class::declare(
    'KELO::Plot',
    type       => 'Plot',
    properties => [
        VBPlotType => { Type => 'STRING', Default => '', Label => 'Plot type' },
        Channels   => { Type => 'OBJECT', Order => 'COLLECTION', Label => 'Channels' },
        Position   => {
            Type        => 'DOUBLE',
            Order       => 'COLLECTION',
            Default     => [ 0, 0, 0, 0 ],
            Label       => 'Window position',
            Description => 'Left, Width, Top, Height of the window in twips.'
        },
        SubPlotOrder => { Type => 'LONG', Order => 'COLLECTION', Label => 'Channel of each sub-plot' },
        # The options grid's columns, one row per axis: the lower and upper
        # limits in columns 2 and 3, the scaling in column 8.
        SheetOrder => {
            Type    => 'STRING',
            Order   => 'COLLECTION',
            Default => [qw(AxisName ChanName Min Max Title Label Transformation DrawStyle AutoScale)],
            Label   => 'Grid columns',
        },
        @AXIS_PROPERTIES,
        XCrossHair1           => { Type => 'DOUBLE', Default => 0,    Label => 'Cross-hair 1 X' },
        XCrossHair2           => { Type => 'DOUBLE', Default => 0,    Label => 'Cross-hair 2 X' },
        CrossHairDateTimeFlag => { Type => 'BOOL',   Default => 0,    Label => 'Cross-hair read-outs as date and time' },
        TitleChanOnlyFlag     => { Type => 'BOOL',   Default => 0,    Label => 'Titles show the channel name only' },
        HistogramDisplay      => {
            Type           => 'STRING',
            Default        => '2D',
            Label          => 'Histogram display',
            DisplayType    => 'LIST',
            Limits         => [ '2D', '3D' ],
            DisplayChoices => [ 'Two-dimensional', 'Three-dimensional' ],
        },
        '3DHistHAngle' => { Type => 'DOUBLE', Default => 30, Label => 'Horizontal view angle' },
        '3DHistVAngle' => { Type => 'DOUBLE', Default => 30, Label => 'Vertical view angle' },
        '3DHistZMax'   => { Type => 'DOUBLE', Default => 0,  Label => 'Z maximum (0: from the data)' },
        Version        => { Type => 'STRING', Default => '1', Label => 'Settings version' },
        Top            => { Type => 'LONG',   Default => 0,  Label => 'Plot area top (pixels)' },
        Bottom         => { Type => 'LONG',   Default => 0,  Label => 'Plot area bottom (pixels)' },
        Left           => { Type => 'LONG',   Default => 0,  Label => 'Plot area left (pixels)' },
        Right          => { Type => 'LONG',   Default => 0,  Label => 'Plot area right (pixels)' },
    ],
);

my %IS_AXIS_PROPERTY = map { $_ => 1 } @AXIS_NAMES;

# How many axes a plot of n channels has: the X axis and one per channel,
# unless the class says otherwise.
sub axis_count {
    my ( $self, $channels ) = @_;
    return $channels + 1;
}

# Every per-axis list holds one element per axis: new axes take the default
# (the cross-hair Y values the first element, which the window writes whole).
sub fit_axes {
    my ($self) = @_;
    my $axes = $self->axis_count( scalar @{ $self->{_values}{Channels} // [] } );
    # Reads come by the hundred per drawing: fit again only after a change.
    return $axes if ( $self->{_fitted_axes} // -1 ) == $axes;
    $self->{_fitted_axes} = $axes;
    for my $name (@AXIS_NAMES) {
        my $list = $self->{_values}{$name} //= [];
        my $fill = $self->_new_axis_value($name);
        for my $i ( 0 .. $axes - 1 ) {
            $list->[$i] = $fill unless defined $list->[$i];
        }
    }
    return $axes;
}

# The name of axis element $i, and the index of the channel it shows (-1
# for none); the XY classes override both.
sub axis_name {
    my ( $self, $i ) = @_;
    return $i == 0 ? 'X' : "Y$i";
}

sub axis_channel {
    my ( $self, $i ) = @_;
    return $i - 1;
}

sub _name_axes {
    my ($self) = @_;
    my $axes     = $self->fit_axes;
    my $channels = $self->{_values}{Channels} // [];
    for my $i ( 0 .. $axes - 1 ) {
        my $c       = $self->axis_channel($i);
        my $channel = $c >= 0 ? $channels->[$c] : undef;
        $self->{_values}{AxisName}[$i] = $self->axis_name($i);
        $self->{_values}{ChanName}[$i] =
          ref $channel && ref $channel->{_values} ? $channel->{_values}{ChanName} // '' : '';
    }
    for my $name (qw(AxisName ChanName)) {
        splice @{ $self->{_values}{$name} }, $axes if @{ $self->{_values}{$name} } > $axes;
    }
}

my %NAMED_BY_THE_PLOT = map { $_ => 1 } qw(AxisName ChanName);

sub _touches_axes {
    my ($name) = @_;
    return defined $name && ( $IS_AXIS_PROPERTY{$name} || $name eq 'Channels' );
}

# The value an axis the plot does not have yet would take (an element past
# the list's end, or in a gap a write further on left): a script may set or
# read an axis's settings before the channel it belongs to is added.
sub _new_axis_value {
    my ( $self, $name ) = @_;
    my $list = $self->{_values}{$name} // [];
    return $name =~ /^YCrossHair/ && @$list ? $list->[0] : $AXIS_DEFAULT{$name};
}

for my $method (qw(Get GetSize)) {
    no strict 'refs';
    my $super = KELO::Object->can($method);
    *{"KELO::Plot::$method"} = sub {
        my $self = shift;
        my ( $name, $index, $attribute ) = @_;
        if ( defined $name && $NAMED_BY_THE_PLOT{$name} ) {
            $self->_name_axes;
        }
        elsif ( _touches_axes($name) ) {
            $self->fit_axes;
            if (   $IS_AXIS_PROPERTY{$name}
                && !( defined $attribute && length $attribute )
                && defined $index
                && looks_like_number($index)
                && $index == int $index
                && $index >= 0
                && !defined $self->{_values}{$name}[$index] )
            {
                my $value = $self->_new_axis_value($name);
                return $self->_done($value) if $method eq 'Get';
                # keloapi sizes its buffers from this, so count bytes.
                return $self->_done( defined $value ? bytes::length("$value") : 0 );
            }
        }
        return $super->( $self, @_ );
    };
}

for my $method (qw(Set CollapseCollection ExpandCollection Clear Remove)) {
    no strict 'refs';
    my $super = KELO::Object->can($method);
    *{"KELO::Plot::$method"} = sub {
        my $self   = shift;
        my @result = $super->( $self, @_ );
        if ( _touches_axes( $_[0] ) ) {
            delete $self->{_fitted_axes};
            $self->fit_axes;
        }
        $@ = '';
        return wantarray ? @result : $result[0];
    };
}

# Draw(left, right, top, bottom, deviceContext): the whole plot into the
# surface; autoscaled limits and the plot area are written back.
sub Draw {
    my ( $self, $left, $right, $top, $bottom, $surface ) = @_;
    $self->fit_axes;
    # A new drawing shows no cross-hair yet.
    $self->{_crosshair_slots} = [ map { pack 'l<8', (-1) x 8 } 0 .. 1 ];
    my @held;
    my ($before) = KELO::DataFile::refusals();
    my $result = do {
        local $KELO::Message::HELD = \@held;
        KELO::Plot::Native::draw( $self, $left, $right, $top, $bottom, $surface );
    };
    my ( $after, undef, $told ) = KELO::DataFile::refusals();
    $self->{_read_refused} = $after != $before;
    if ( $after != $before ) {
        $self->_tell_refused_read( $told, @held );
        KELO::DataFile::refusals_told( $after - $before );
        return $self->_done(0);
    }
    KELO::Message::send_held(@held);
    return $self->_done( $result ? 1 : 0 );
}

# 1 when the last Draw failed because a channel could not be read (the
# user has been told which file and why): the plot is not at fault.
sub ReadRefused {
    my ($self) = @_;
    return $self->_done( $self->{_read_refused} ? 1 : 0 );
}

# A read of a channel was refused while drawing: the user hears why once, in
# the words of whoever refused it (the kernel for a file that changed, the
# translator for records it could not give), naming the file. The drawing's
# own words only say that it read nothing; they, and any further account,
# stay on the console.
sub _tell_refused_read {
    my ( $self, $told, @held ) = @_;
    my $account;
    for my $message (@held) {
        my ( $object, $text ) = @$message;
        next if $text eq $told;
        if ( !defined $account && refaddr($object) != refaddr($self) ) {
            $account = $text;
            next;
        }
        KELO::Message::print_line( KELO::Message::callback_line( 'ERROR', $object, $text ) );
    }
    my $why = $account // $told;
    $why =~ s/^The /the /;
    $why .= '.' unless $why =~ /[.!?]\z/;
    KELO::Message::report( $self, 'ERROR', "The plot cannot be drawn: $why" );
}

# DrawCrossHairs(which, xSteps, ySteps, deviceContext): cross-hair 0 or 1,
# moved by the given steps (pixels of the plot area), shown by inverting pixels.
sub DrawCrossHairs {
    my ( $self, $which, $x_steps, $y_steps, $surface ) = @_;
    $self->_fail( 'DrawCrossHairs', undef, 'the cross-hair is 0 or 1' )
      unless defined $which && ( $which == 0 || $which == 1 );
    $self->fit_axes;
    $self->{_crosshair_slots} //= [ map { pack 'l<8', (-1) x 8 } 0 .. 1 ];
    my $result = KELO::Plot::Native::draw_crosshair( $self, $which, $x_steps // 0, $y_steps // 0,
        $surface, $self->{_crosshair_slots}[$which] );
    return $self->_done( $result ? 1 : 0 );
}

require KELO::Plot::Native;
require KELO::Plot::Types;
require KELO::Plot::Output;

1;
