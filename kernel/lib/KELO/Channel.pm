package KELO::Channel;

# One channel of a data file: read from a file ("FilePath", "ChanNum") through
# its translator, or made for writing ("DataModeType", "NumDims") and poured
# into an output file. Blocks travel as packed little-endian floats or doubles
# in the scalar that keloapi's transfer reference points to; blocks read for
# keloapi go straight into its caller's array instead.

use strict;
use warnings;

use File::Basename qw(basename dirname fileparse);
use KELO::Native;
use POSIX qw(floor ceil strftime);
use Scalar::Util qw(refaddr weaken);

use KELO::Class;
use KELO::DataFile;
use KELO::Dimension;
use KELO::HistogramCompression;
use KELO::Keywords;
use KELO::Object;
use KELO::Translators;

my @TEXT = ( Type => 'STRING', Default => 'NA' );

KELO::Class::declare(
    'KELO::Channel',
    type       => 'Channel',
    properties => [
        FilePath        => { Type => 'STRING', Default => '', Label => 'File' },
        ChanNum         => { Type => 'LONG',   Default => 1,  Label => 'Channel number' },
        ChanName        => { @TEXT, Label => 'Name' },
        ChanType        => { Type => 'STRING', Default => 'SEQUENTIAL', Label => 'Channel type',
                             Limits => [ 'SEQUENTIAL', 'HISTOGRAM', 'HISTANDSEQ', 'MESSAGE' ] },
        DataModeType    => { @TEXT, Label => 'Data mode' },
        DataMode        => { Type => 'LONG',   Default => 1 },
        DataModeNum     => { Type => 'LONG',   Default => 1 },
        NumDims         => { Type => 'LONG',   Default => 2, Label => 'Dimensions' },
        NumPoints       => { Type => 'LONG',   Default => 0, Label => 'Points' },
        SampleRate      => { Type => 'DOUBLE', Default => 1, Label => 'Sample rate' },
        SampleInc       => { Type => 'DOUBLE', Default => 1, Label => 'Sample increment' },
        BaseTime        => { Type => 'DOUBLE', Default => 0, Label => 'Base time' },
        XLower          => { Type => 'DOUBLE', Default => 0 },
        XUpper          => { Type => 'DOUBLE', Default => 0 },
        NumChans        => { Type => 'LONG',   Default => 0 },
        TestTitle       => { Type => 'STRING', Default => 'N/A' },
        Operator        => { Type => 'STRING', Default => 'N/A' },
        Element         => { Type => 'LONG',   Default => 2 },
        RunTime         => { Type => 'DOUBLE', Default => 0 },
        AcqTime         => { Type => 'DOUBLE', Default => 0 },
        FullDescription => {@TEXT},
        FullUnits       => {@TEXT},
        Title           => {@TEXT},
        OutputType      => {@TEXT},
        RunNum          => { Type => 'LONG', Default => 1 },
        RunDescription  => {@TEXT},
        HistogramType   => {@TEXT},
        Scale           => { Type => 'DOUBLE', Default => 1 },
        Offset          => { Type => 'DOUBLE', Default => 0 },
        DataType        => {@TEXT},
        SampleBits      => { Type => 'LONG', Default => 32 },
        TestDate        => {@TEXT},
        TestTime        => {@TEXT},
        FileType        => {@TEXT},
        FileDate        => {@TEXT},
        FileTime        => {@TEXT},
        FileSize        => { Type => 'LONG', Default => 0 },
        PhysicalChanNum => { Type => 'LONG', Default => 1 },
        Directory       => {@TEXT},
        FullChan        => {@TEXT},
        FileName        => {@TEXT},
        FileStem        => {@TEXT},
        IsBurst               => { Type => 'BOOL', Default => 0 },
        NumBursts             => { Type => 'LONG', Default => 0 },
        BurstBase             => { Type => 'DOUBLE', Order => 'COLLECTION' },
        # A message channel's messages, read by ReadMessages: times and texts.
        MessageTimes          => { Type => 'DOUBLE', Order => 'COLLECTION' },
        MessageTexts          => { Type => 'STRING', Order => 'COLLECTION' },
        BurstEnd              => { Type => 'DOUBLE', Order => 'COLLECTION' },
        BurstPoints           => { Type => 'LONG',   Order => 'COLLECTION' },
        BurstPreTriggerLength => { Type => 'LONG',   Order => 'COLLECTION' },
        BurstBaseScan         => { Type => 'LONG',   Order => 'COLLECTION' },
        BurstEndScan          => { Type => 'LONG',   Order => 'COLLECTION' },
        BurstAbsStart         => { Type => 'LONG',   Order => 'COLLECTION' },
        BurstAbsEnd           => { Type => 'LONG',   Order => 'COLLECTION' },
        HistogramReadMode     => { Type => 'STRING', Default => '' },
        CurPos                => { Type => 'LONG',   Default => 0, Label => 'Read position' },
        Dimensions            => { Type => 'OBJECT', Order => 'COLLECTION', Label => 'Dimensions' },
        AllChannelKeywords    => { Type => 'OBJECT', Label => 'Channel keywords' },
        HistogramCompression  => { Type => 'OBJECT', Label => 'Histogram as a table' },
        _InDataObj            => { Type => 'OBJECT', Label => 'Input data file' },
    ],
    init => \&_init,
);

# A histogram indexes its value by at most eight dimensions.
our $MOST_DIMENSIONS = 9;

# The kinds of channel each data mode makes: a rainflow matrix carries its
# residue as a sequence beside the histogram.
my %CHANNEL_TYPE_OF_MODE = ( PVMATR => 'HISTOGRAM', TIMLEV => 'HISTOGRAM', RANFLW => 'HISTANDSEQ', MESSAGE => 'MESSAGE' );
my %CHANNEL_TYPE_CODE    = ( SEQUENTIAL => 1, HISTOGRAM => 2, HISTANDSEQ => 3, MESSAGE => 4 );

my $MAX_BIN_INDICES = 7;

sub _init {
    my ($self) = @_;
    my $values = $self->{_values};
    if ( length $values->{FilePath} ) {
        my $file = $values->{_InDataObj}
          // KELO::DataFile->open_for_reading( $self, $values->{FilePath} );
        $values->{_InDataObj} = $file;
        $self->_load($file);
        $values->{HistogramCompression} = KELO::HistogramCompression->for_channel($self);
        return;
    }
    # A channel made for writing.
    my $mode = $values->{DataModeType};
    $values->{ChanType} = $CHANNEL_TYPE_OF_MODE{$mode} // 'SEQUENTIAL';
    my $dims = $values->{NumDims};
    $self->_fail( 'ObjectNew', 'NumDims', "a channel has at least 1 dimension, not $dims" ) if $dims < 1;
    # Eight index dimensions and the value's: checked before a dimension is
    # made, so a wrong count costs nothing.
    $self->_fail( 'ObjectNew', 'NumDims', "a channel has at most $MOST_DIMENSIONS dimensions, not $dims" )
      if $dims > $MOST_DIMENSIONS;
    $values->{Dimensions} = [ map { KELO::Object::create( 'KELO::Dimension', $self->root ) } 1 .. $dims ];
    $values->{AllChannelKeywords} = KELO::Object::create( 'KELO::Keywords', $self->root );
    $values->{HistogramCompression} = KELO::HistogramCompression->for_channel($self);
}

# A copy or a restored channel: its histogram compression reads this channel.
sub _relink {
    my ($self) = @_;
    my $file = $self->{_values}{_InDataObj};
    $self->{_values}{_InDataObj} = $file->shared_reader if ref $file && $file->can('shared_reader');
    my $compression = $self->{_values}{HistogramCompression};
    $compression->relink($self) if ref $compression && $compression->can('relink');
}

sub _float_out {
    my ( $translator, $export, @arguments ) = @_;
    my $value = 0;
    my $ok = KELO::Translators::call( $translator, $export, @arguments, \$value );
    return $ok ? $value : undef;
}

# Reads the channel's description from its file.
sub _load {
    my ( $self, $file ) = @_;
    my $v      = $self->{_values};
    my $number = $v->{ChanNum};
    my $t      = $file->translator;
    my $h      = $file->select_channel( $self, $number );
    my $call   = sub { KELO::Translators::call( $t, @_ ) };
    my $has    = sub { KELO::Translators::exports( $t, $_[0] ) };
    my $text   = sub { KELO::DataFile::text_from( $t, @_ ) };

    my $name = $text->( 'GetChannelName', $h );
    $v->{ChanName} = defined $name && length $name ? $name : 'NA';
    my $mode = $text->( 'GetCurrentDataModeType', $h );
    $v->{DataModeType} = defined $mode && length $mode ? $mode : 'NA';
    # The translator's channel type decides; a format that answers only
    # "sequence" or nothing is read by its data mode.
    my $code = $call->( 'GetChannelType', $h );
    $v->{ChanType} =
        $code == 2 ? 'HISTOGRAM'
      : $code == 3 ? 'HISTANDSEQ'
      : $code == 4 ? 'MESSAGE'
      :              $CHANNEL_TYPE_OF_MODE{ $v->{DataModeType} } // 'SEQUENTIAL';
    $v->{DataMode} = $v->{DataModeNum} = $call->( 'GetCurrentDataMode', $h );
    $v->{NumDims}   = $call->( 'GetNoOfDimensions', $h );
    # A histogram without a sequence of values has no points (some formats answer -1).
    my $points = $call->( 'GetNumberOfPoints', $h );
    $v->{NumPoints} = $points > 0 ? $points : 0;
    my $rate = _float_out( $t, 'GetSampleRate', $h );
    $v->{SampleRate} = $rate if defined $rate;
    $v->{SampleInc} = $v->{SampleRate} > 0 ? 1 / $v->{SampleRate} : 0;
    my $base = _float_out( $t, 'GetBaseTime', $h );
    $v->{BaseTime} = $base if defined $base;
    if ( $has->('GetCurrentRunAndPhysicalChannel') ) {
        my ( $run, $physical ) = ( 1, 1 );
        if ( $call->( 'GetCurrentRunAndPhysicalChannel', $h, \$run, \$physical ) ) {
            $v->{RunNum}          = $run;
            $v->{PhysicalChanNum} = $physical;
        }
    }
    $v->{SampleBits} = $call->( 'GetChannelBits', $h ) if $has->('GetChannelBits');

    my @dimensions;
    for my $d ( 1 .. $v->{NumDims} ) {
        my $dimension = KELO::Object::create( 'KELO::Dimension', $self->root );
        my $dv        = $dimension->{_values};
        my $units     = $text->( 'GetUnits', $h, $d );
        my $label     = $text->( 'GetLabels', $h, $d );
        $dv->{AxisUnits} = $units if defined $units && length $units;
        $dv->{AxisLabel} = $label if defined $label && length $label;
        # Only a histogram's binned dimensions have bins; formats answer other
        # dimensions with their point count.
        my $binned = $v->{ChanType} ne 'SEQUENTIAL' && $v->{ChanType} ne 'MESSAGE' && $d < $v->{NumDims};
        my $bins = $binned && $has->('GetBinsInDimension') ? $call->( 'GetBinsInDimension', $h, $d ) : 0;
        if ( $bins > 0 ) {
            $dv->{NumBins} = $bins;
            # Bin 0 and bin NumBins+1 are the underflow and overflow bins.
            for my $b ( 0 .. $bins + 1 ) {
                my $lower = 0;
                my $upper = 0;
                next unless $call->( 'GetBinPosition', $h, $b, $d, 0, \$lower );
                next unless $call->( 'GetBinPosition', $h, $b, $d, 2, \$upper );
                $dv->{LowerBinLimits}[$b] = $lower;
                $dv->{UpperBinLimits}[$b] = $upper;
            }
        }
        push @dimensions, $dimension;
    }
    $v->{Dimensions} = \@dimensions;
    # The channel's units are those of its values.
    if ( my $values_dimension = $dimensions[-1] ) {
        my $units = $values_dimension->{_values}{AxisUnits};
        $v->{FullUnits} = $units if defined $units && $units ne 'NA';
    }
    if ( my $last = $dimensions[-1] ) {
        my ( $max, $min ) = ( 0, 0 );
        if ( $has->('GetAbsoluteMaxMin') && $call->( 'GetAbsoluteMaxMin', $h, \$max, \$min ) ) {
            @{ $last->{_values} }{qw(MaxValue MinValue)} = ( $max, $min );
        }
        if ( $call->( 'GetUserDefinedMaxMin', $h, \$max, \$min ) ) {
            @{ $last->{_values} }{qw(UserMax UserMin)} = ( $max, $min );
        }
    }

    my @bursts;
    my $count = $has->('GetNumBursts') ? $call->( 'GetNumBursts', $h ) : 0;
    for my $b ( 1 .. $count ) {
        my $start = 0;
        $call->( 'GetBurstBase', $h, $b, \$start );
        push @bursts, [ $start, $call->( 'GetBurstPoints', $h, $b ), $call->( 'GetBurstPreTriggerLength', $h, $b ) ];
    }
    $v->{IsBurst} = @bursts ? -1 : 0;
    # A channel without bursts has NumBursts 0, but its burst lists describe
    # one stretch over all its points, so readers of the lists need no case.
    my $real_bursts = @bursts;
    @bursts = ( [ $v->{BaseTime}, $v->{NumPoints}, 0 ] ) unless @bursts;
    $self->_set_bursts( \@bursts );
    $v->{NumBursts} = $real_bursts;

    my $keywords = KELO::Object::create( 'KELO::Keywords', $self->root );
    $keywords->load_from( $t, 'GetKeyWord', $h, 'DM_ALLCHANNELKEYWORDS' );
    $v->{AllChannelKeywords} = $keywords;
    # The histogram's kind ("RF_RangeOnly", "TAL", ...) travels as a keyword.
    if ( $v->{ChanType} ne 'SEQUENTIAL' && $has->('GetKeyWord') ) {
        my $kind = $text->( 'GetKeyWord', $h, 'DM_HistType' );
        $v->{HistogramType} = $kind if defined $kind && length $kind && uc $kind ne 'N/A';
    }

    my $path = $v->{FilePath};
    my ( $stem, undef, $extension ) = fileparse( $path, qr/\.[^.]*/ );
    # A name without an extension has the empty type.
    my $type = length $extension ? uc substr( $extension, 1 ) : '';
    @{$v}{qw(FileName Directory FileStem FileType)} = ( basename($path), dirname($path), $stem, $type );
    $v->{FullChan} = "$path:$v->{ChanName}";
    my @stat = stat $path;
    if (@stat) {
        $v->{FileSize} = $stat[7] > 2147483647 ? 2147483647 : $stat[7];
        $v->{FileDate} = strftime( '%Y-%m-%d', localtime $stat[9] );
        $v->{FileTime} = strftime( '%H:%M:%S', localtime $stat[9] );
    }
    my $fv = $file->{_values};
    @{$v}{qw(NumChans TestTitle Operator)} = @{$fv}{qw(NumChans TestTitle Operator)};
}

# Burst lists from [base time, points, pre-trigger] triples, scans counted
# from 0 over all bursts in order.
sub _set_bursts {
    my ( $self, $bursts ) = @_;
    my $v    = $self->{_values};
    my $rate = $v->{SampleRate};
    my $scan = 0;
    my ( @base, @end, @points, @pre, @first, @last );
    for my $burst (@$bursts) {
        my ( $start, $n, $pretrigger ) = @$burst;
        push @base,   $start;
        push @end,    $start + ( $n > 0 && $rate > 0 ? ( $n - 1 ) / $rate : 0 );
        push @points, $n;
        push @pre,    $pretrigger;
        push @first,  $scan;
        push @last,   $scan + $n - 1;
        $scan += $n;
    }
    @{$v}{qw(BurstBase BurstEnd BurstPoints BurstPreTriggerLength BurstBaseScan BurstEndScan BurstAbsStart BurstAbsEnd)} =
      ( \@base, \@end, \@points, \@pre, \@first, [@last], [@first], \@last );
    $v->{NumBursts} = scalar @$bursts;
}

sub Set {
    my $self = shift;
    my ( $name, $value, $index, $attribute ) = @_;
    my $result = $self->SUPER::Set(@_);
    # The increment follows the rate, so readers of either agree.
    if ( defined $name && $name eq 'SampleRate' && !( defined $attribute && length $attribute ) ) {
        my $rate = $self->{_values}{SampleRate};
        $self->{_values}{SampleInc} = $rate > 0 ? 1 / $rate : 0 if defined $rate;
    }
    return $result;
}

# ---- Reading ---------------------------------------------------------------

sub _values_per_point {
    my ($self) = @_;
    my $v = $self->{_values};
    return $v->{ChanType} eq 'HISTANDSEQ' ? 1 : $v->{NumDims} - 1;
}

sub _input {
    my ( $self, $method ) = @_;
    return $self->{_values}{_InDataObj} // $self->_written_so_far($method)
      // $self->_fail( $method, undef, 'the channel was not read from a file' );
}

# A channel being written reads what it has written so far, and so does a
# copy of it (a list or an analysis holds copies): its file is put in place
# as it is now (the channel goes on writing it, see
# KELO::Channel::checkpoint_output_file) and read from there. The points it
# writes after that are kept beside it (see KELO::Channel::_spool_block) and
# read from there, so that a read after each block does not put the whole
# file in place each time; the file is put in place anew only once what is
# kept passes the size of what the file holds (the cost of a read stays in
# proportion to what was written since), or after a write back into it.
# undef for a channel that writes nothing.
sub _written_so_far {
    my ( $self, $method ) = @_;
    my $writer = $self->{_output} ? $self : $self->{_written_as} or return undef;
    my $output = $writer->{_output} or return undef;
    my $read   = $writer->{_read_back};
    my $file;
    if (   $read
        && refaddr( $read->{output} // 0 ) == refaddr($output)
        && ( defined $read->{spool} || $read->{written} == ( $writer->{_written} // 0 ) )
        && defined $read->{file}{_handle} )
    {
        $file = $read->{file};
    }
    else {
        my $path = $output->shown_path;
        $self->_fail( $method, undef, "cannot read $path: " . $output->failed ) if $output->failed;
        my $root = $output->root // $self->root;
        my $key  = $root ? KELO::Channel::output_key( $root->{_output_files} // {}, $path ) : undef;
        if ( $root && $root->{_output_files}{$key} && refaddr( $root->{_output_files}{$key} ) == refaddr($output) ) {
            KELO::Channel::checkpoint_output_file( $root, $key )
              or $self->_fail( $method, undef, "cannot read $path: what was written so far could not be put in place" );
        }
        $self->_fail( $method, undef, "cannot read $path: its file was closed before it was whole" )
          unless -e $path;
        $file = KELO::Object::create( 'KELO::DataFile', $root, FilePath => $path );
        $file->_open($self);
        $file->_read_file_texts;
        my $written = $writer->{_written} // 0;
        $writer->{_read_back} = { file => $file, output => $writer->{_output}, written => $written };
        # Only a plain sequence is kept beside the file (bursts and residues
        # are laid out by the format).
        my $v = $writer->{_values};
        @{ $writer->{_read_back} }{qw(spool base)} = ( '', $written )
          if $v->{ChanType} eq 'SEQUENTIAL' && !$v->{NumBursts} && !$writer->{_bursts_added};
        weaken( $writer->{_read_back}{output} );
    }
    $self->{_values}{ChanNum} = $writer->{_output_number};
    return $file;
}

# The points of a channel being written from $position on that the file
# put in place for its reads does not hold yet: (points kept, their doubles
# from $position), or () when the file holds them or nothing is kept.
sub _spooled_from {
    my ( $self, $position, $count ) = @_;
    my $writer = $self->{_output} ? $self : $self->{_written_as} or return;
    my $read   = $writer->{_read_back} or return;
    return unless defined $read->{spool} && $position + $count > $read->{base};
    my $per    = $writer->_values_per_point or return;
    my $first  = $position > $read->{base} ? $position - $read->{base} : 0;
    my $kept   = length( $read->{spool} ) / ( 8 * $per );
    my $points = $position + $count - $read->{base} - $first;
    $points = $kept - $first if $points > $kept - $first;
    return if $points <= 0;
    return ( $first, $points, substr( $read->{spool}, $first * 8 * $per, $points * 8 * $per ) );
}

sub _check_position_mode {
    my ( $self, $method, $mode ) = @_;
    return if !defined $mode || $mode eq 'POSITION_ABSOLUTE';
    $self->_fail( $method, undef, "unknown position mode '$mode'" );
}

sub keloChannelDataSeek {
    my ( $self, $position, $mode ) = @_;
    $self->_check_position_mode( 'keloChannelDataSeek', $mode );
    my $points = $self->{_values}{NumPoints};
    $self->_fail( 'keloChannelDataSeek', undef, "position $position is outside 0 to $points" )
      if !defined $position || $position < 0 || $position > $points;
    $self->{_values}{CurPos} = int $position;
    # Seeking rewinds the walk over a histogram's bins too.
    delete $self->{_bin_walk};
    return $self->_done(1);
}

sub _read_block {
    my ( $self, $method, $count, $ref, $width, $export ) = @_;
    $self->_fail( $method, undef, 'a block needs a count of 0 or more and a reference' )
      if !defined $count || $count < 0 || ref $ref ne 'SCALAR';
    my $points = $self->_read_values( $method, $count, $width, $export, $ref );
    return $self->_done_list( $points, $ref );
}

# Reads up to $count points from the current position into $$ref, or, when
# $ref is undef, straight into native memory at $address that holds $count
# points (so a native caller's array takes the values in one copy). The
# number of points read.
sub _read_values {
    my ( $self, $method, $count, $width, $export, $ref, $address ) = @_;
    # Every block read passes here: small steps are written out rather than
    # called (each call costs about as much as the step).
    my $v        = $self->{_values};
    my $per      = $v->{ChanType} eq 'HISTANDSEQ' ? 1 : $v->{NumDims} - 1;
    return $self->_read_written( $method, $count, $width, $export, $ref, $address )
      if !$v->{_InDataObj} && ( $self->{_output} || $self->{_written_as} ) && $v->{ChanType} eq 'SEQUENTIAL';
    my $file     = $v->{_InDataObj} // $self->_input($method);
    my $h        = $file->select_channel( $self, $v->{ChanNum} );
    my $t        = $file->translator;
    my $position = $v->{CurPos};
    my $left     = $v->{NumPoints} - $position;
    $count = $left if $count > $left;
    if ( $count <= 0 || $per <= 0 ) {
        $$ref = '' if $ref;
        return 0;
    }
    KELO::Translators::bound( $t, 'PositionPointInChannel' )->call( $h, $position, 0 )
      or $self->_fail( $method, undef, _refusal( $file, $position ) );
    my $values = $count * $per;
    # What the translator counts in: points, or values.
    my $unit = KELO::Translators::counts_points($t) ? $per : 1;
    my $read;
    if ( $width == 8 && !KELO::Translators::exports( $t, $export ) ) {
        # A translator without double reads: read floats and widen them.
        my $floats = '';
        KELO::Native::resize_buffer( $floats, $values * 4 );
        my $pointer = KELO::Native::buffer_address($floats);
        $read = KELO::Translators::call( $t, 'Get4ByteScaledBuffer', $h, $pointer, $values / $unit );
        $read = $read < 0 ? _refused( $file, $position ) : $read * $unit;
        my $doubles = pack 'd<*', unpack "f<$read", $floats;
        if   ($ref) { $$ref = $doubles }
        else        { KELO::Native::copy_to_address( $address, $doubles ) }
    }
    else {
        my $pointer = $address;
        if ($ref) {
            KELO::Native::resize_buffer( $$ref, $values * $width );
            $pointer = KELO::Native::buffer_address($$ref);
        }
        $read = KELO::Translators::bound( $t, $export )->call( $h, $pointer, $values / $unit );
        $read = $read < 0 ? _refused( $file, $position ) : $read * $unit;
        substr( $$ref, $read * $width ) = '' if $ref;
    }
    my $points = int( $read / $per );
    $v->{CurPos} = $position + $points;
    return $points;
}

# _read_values of a channel being written (or of its copy): the points the
# file put in place holds are read from it, those written since from what
# is kept of them.
sub _read_written {
    my ( $self, $method, $count, $width, $export, $ref, $address ) = @_;
    my $v        = $self->{_values};
    my $per      = $v->{NumDims} - 1;
    my $file     = $self->_input($method);
    my $position = $v->{CurPos};
    my $left     = $v->{NumPoints} - $position;
    $count = $left if $count > $left;
    my ( $first, $points, $doubles ) = $self->_spooled_from( $position, $count > 0 ? $count : 0 );
    if ( !defined $points ) {
        # All from the file: the ordinary read, on the file at hand.
        local $v->{_InDataObj} = $file;
        return $self->_read_values( $method, $count, $width, $export, $ref, $address );
    }
    my $writer = $self->{_output} ? $self : $self->{_written_as};
    my $base   = $writer->{_read_back}{base};
    my $before = $position < $base ? $base - $position : 0;
    my $bytes  = '';
    if ($before) {
        local $v->{_InDataObj} = $file;
        local $v->{NumPoints}  = $base;
        my $got = $self->_read_values( $method, $before, $width, $export, \$bytes );
        # A file that gave less than it holds: what it gave, and no more.
        $points = 0 if $got < $before;
        $before = $got;
    }
    $bytes .= ( $width == 8 ? $doubles : pack( 'f<*', unpack( 'd<*', $doubles ) ) ) if $points;
    if   ($ref) { $$ref = $bytes }
    else        { KELO::Native::copy_to_address( $address, $bytes ) }
    $v->{CurPos} = $position + $before + $points;
    return $before + $points;
}

# Why a read of the file at $position failed (the translator has told what
# it met); the refusal counts against the work that reads the channel.
sub _refusal {
    my ( $file, $position ) = @_;
    my $reason = "the data file '$file->{_values}{FilePath}' could not be read at point $position";
    KELO::DataFile::note_refusal($reason);
    return $reason;
}

# A block the translator could not read gives no values.
sub _refused {
    _refusal(@_);
    return 0;
}

sub keloChannelGetDataFloat {
    my ( $self, $count, $ref ) = @_;
    return $self->_read_block( 'keloChannelGetDataFloat', $count, $ref, 4, 'Get4ByteScaledBuffer' );
}

sub keloChannelGetDataDouble {
    my ( $self, $count, $ref ) = @_;
    return $self->_read_block( 'keloChannelGetDataDouble', $count, $ref, 8, 'Get8ByteScaledBuffer' );
}

# The checks of a block in the caller's own array (reads and writes): $address
# is the array's address as decimal text, $width 4 (floats) or 8 (doubles).
# Answers the number of values the block holds.
sub _address_block {
    my ( $self, $method, $count, $address, $width ) = @_;
    $self->_fail( $method, undef, 'a block needs a count of 0 or more, an address and a width' )
      if !defined $count
      || $count < 0
      || !defined $address
      || $address !~ /^[1-9][0-9]*\z/
      || !defined $width
      || ( $width != 4 && $width != 8 );
    my $v = $self->{_values};
    $self->_fail( $method, undef, "the channel has $v->{NumDims} dimensions" )
      if $v->{ChanType} ne 'HISTANDSEQ' && $v->{NumDims} < 1;
    # _values_per_point, written out: every block read passes here.
    my $values = $count * ( $v->{ChanType} eq 'HISTANDSEQ' ? 1 : $v->{NumDims} - 1 );
    # The same limit as a block through the transfer buffer.
    $self->_fail( $method, undef, "a block of $count points is too large to transfer at once" )
      if $values * $width > 2147483647;
    return $values;
}

# keloapi's reads into the caller's own array. Only native callers that own
# the array at $address may call this; it is not a property or script method.
sub _get_data_at_address {
    my ( $self, $method, $count, $address, $width ) = @_;
    $self->_address_block( $method, $count, $address, $width );
    my $export = $width == 8 ? 'Get8ByteScaledBuffer' : 'Get4ByteScaledBuffer';
    my $points = $self->_read_values( $method, $count, $width, $export, undef, 0 + $address );
    # What _done does, without the call.
    $@ = '';
    return $points;
}

sub _indices {
    my ( $self, @indices ) = @_;
    my $n = $self->{_values}{NumDims} - 1;
    $n = 1 if $n < 1;
    $n = $MAX_BIN_INDICES if $n > $MAX_BIN_INDICES;
    my @seven = map { int( $indices[$_] // 0 ) } 0 .. $MAX_BIN_INDICES - 1;
    return ( \@seven, $n );
}

sub keloChannelGetBinValue {
    my ( $self, @indices ) = @_;
    my $file = $self->_input('keloChannelGetBinValue');
    my $h    = $file->select_channel( $self, $self->{_values}{ChanNum} );
    my ( $address, $n ) = $self->_indices(@indices);
    my $value = 0;
    KELO::Translators::call( $file->translator, 'GetBinValue', $h, \$value, $address, $n )
      or $self->_fail( 'keloChannelGetBinValue', undef, 'no such bin: ' . join( ', ', @$address[ 0 .. $n - 1 ] ) );
    return $self->_done($value);
}

# "HistogramReadMode" of a rainflow channel: the stored cycles only (the
# default), those plus the cycles its residue closes, or the residue's only.
my %READ_MODE = ( '' => 1, STORED_CYCLES => 1, ALL_CYCLES => 0, RESIDUE_CYCLES => 2 );

# The next nonzero bin: (value, i0 .. i6); value 0 once every bin was given.
sub keloChannelGetNextBinValue {
    my ($self) = @_;
    my $file = $self->_input('keloChannelGetNextBinValue');
    my $t    = $file->translator;
    my $h    = $file->select_channel( $self, $self->{_values}{ChanNum} );
    my $state = $self->{_bin_walk};
    if ( !$state ) {
        my $name = uc( $self->{_values}{HistogramReadMode} // '' );
        my $mode = $READ_MODE{$name}
          // $self->_fail( 'keloChannelGetNextBinValue', 'HistogramReadMode', "unknown mode '$name'" );
        KELO::Translators::call( $t, 'SetHistogramReadMode', $h, $mode )
          if KELO::Translators::exports( $t, 'SetHistogramReadMode' );
        my ( $address, $n ) = $self->_indices;
        $state = $self->{_bin_walk} = { address => $address, n => $n };
        # The translator goes on from where its last walk ended: a new walk
        # starts at the first bin.
        KELO::Translators::call( $t, 'PositionPointInChannel', $h, 0, 0 )
          if KELO::Translators::exports( $t, 'PositionPointInChannel' );
    }
    my $value = 0;
    while ( KELO::Translators::call( $t, 'GetNextBinValue', $h, \$value, $state->{address}, $state->{n} ) ) {
        return $self->_done_list( $value, @{ $state->{address} } ) if $value != 0;
    }
    delete $self->{_bin_walk};
    return $self->_done_list( 0, (0) x $MAX_BIN_INDICES );
}

# Every nonzero bin of the histogram, as [value, index 1, .., index n], read in
# the channel's "HistogramReadMode"; a walk under way through
# keloChannelGetNextBinValue starts again afterwards.
sub all_bins {
    my ($self) = @_;
    delete $self->{_bin_walk};
    my @bins;
    while (1) {
        my ( $value, @indices ) = $self->keloChannelGetNextBinValue;
        last if $value == 0;
        my ( undef, $n ) = $self->_indices;
        push @bins, [ $value, @indices[ 0 .. $n - 1 ] ];
    }
    delete $self->{_bin_walk};
    return @bins;
}

# The messages of a message channel into "MessageTimes" and "MessageTexts",
# first to last. Messages are events, a few per record at most: they are
# read one by one.
sub ReadMessages {
    my ($self) = @_;
    my $v = $self->{_values};
    $self->_fail( 'ReadMessages', undef, 'not a message channel' ) if $v->{ChanType} ne 'MESSAGE';
    my $file = $v->{_InDataObj} // $self->_input('ReadMessages');
    my $h    = $file->select_channel( $self, $v->{ChanNum} );
    my $t    = $file->translator;
    my ( @times, @texts );
    my $ok = KELO::Translators::exports( $t, 'GetMessageInfo' )
      && KELO::Translators::call( $t, 'PositionPointInMessageChannel', $h, 0, 0.0 );
    while ($ok) {
        my ( $time, $size ) = ( 0, 0 );
        last unless KELO::Translators::call( $t, 'GetMessageInfo', $h, \$time, \$size );
        my $buffer = "\0" x ( $size + 1 );
        KELO::Translators::call( $t, 'GetMessageData', $h, KELO::Native::buffer_address($buffer), $size )
          or last;
        push @times, $time;
        push @texts, substr( $buffer, 0, $size );
        last if KELO::Translators::call( $t, 'MessageAdvance', $h, 1 ) != 0;
    }
    $v->{MessageTimes} = \@times;
    $v->{MessageTexts} = \@texts;
    return $self->_done(1);
}

# Back to the whole channel: with no X range chosen (XUpper not above XLower)
# the range becomes the channel's first to last abscissa.
sub ZoomReset {
    my ($self) = @_;
    my $v = $self->{_values};
    if ( $v->{XUpper} <= $v->{XLower} ) {
        my $bases = $v->{BurstBase} // [];
        my $ends  = $v->{BurstEnd}  // [];
        if (@$bases) {
            $v->{XLower} = $bases->[0];
            $v->{XUpper} = $ends->[-1];
        }
    }
    return $self->_done(1);
}

# ---- A data file changed on disk -------------------------------------------

# 1 when the file this channel was read from is no longer what it was then.
sub FileChanged {
    my ($self) = @_;
    my $file = $self->{_values}{_InDataObj};
    return $self->_done( $file && !$file->is_writing && $file->changed_on_disk ? 1 : 0 );
}

# Reads the channel again, in place, from its file as it is now, so that the
# lists and plots that hold it keep their objects and settings: the channel
# of the same name, at the same number when it still bears it. 1 when done,
# 2 when the file no longer holds a channel of that name; a file that cannot
# be read fails, and the user is told why. A name that does not tell the
# file's channels apart is found at its own number only.
sub Reload {
    my ($self) = @_;
    my $v    = $self->{_values};
    my $path = $v->{FilePath};
    $self->_fail( 'Reload', undef, 'the channel was not read from a file' ) unless length $path;
    my $file = eval { KELO::DataFile->current_for_reading( $self, $path ) };
    if ( !$file ) {
        my $error = $@;
        KELO::Message::report( $self, 'ERROR',
            "Cannot reload the data file '$path': " . KELO::ChannelsList::reason_not_read( $path, $error ) . '.' );
        die $error;
    }
    my $number = $file->channel_named( $self, $v->{ChanName}, $v->{ChanNum} );
    if ( !defined $number ) {
        # Gone from the file: a plot that keeps the channel reads the file as
        # it is now, and so says that it no longer holds it, rather than
        # asking again about a change the user has answered.
        @{$v}{qw(_InDataObj CurPos)} = ( $file, 0 );
        delete $self->{_bin_walk};
        return $self->_done(2);
    }
    @{$v}{qw(ChanNum _InDataObj CurPos)} = ( $number, $file, 0 );
    delete $self->{_bin_walk};
    $self->_load($file);
    $v->{HistogramCompression} = KELO::HistogramCompression->for_channel($self);
    return $self->_done(1);
}

# ---- Scan and time ---------------------------------------------------------

# The burst that holds $scan (scans count over all bursts), by binary search.
sub _burst_of_scan {
    my ( $self, $scan ) = @_;
    my $first = $self->{_values}{BurstBaseScan};
    my ( $low, $high ) = ( 0, $#$first );
    while ( $low < $high ) {
        my $mid = int( ( $low + $high + 1 ) / 2 );
        if   ( $first->[$mid] <= $scan ) { $low  = $mid }
        else                             { $high = $mid - 1 }
    }
    return $low;
}

sub keloChannelScanToTime {
    my ( $self, $n, $ref, $mode ) = @_;
    $self->_fail( 'keloChannelScanToTime', undef, 'needs a count and a reference' )
      if !defined $n || $n < 0 || ref $ref ne 'SCALAR' || length($$ref) < 4 * $n;
    my $v     = $self->{_values};
    my $rate  = $v->{SampleRate} > 0 ? $v->{SampleRate} : 1;
    my @scans = unpack "l<$n", $$ref;
    my @times;
    for my $scan (@scans) {
        my $b = $self->_burst_of_scan($scan);
        push @times, ( $v->{BurstBase}[$b] // $v->{BaseTime} ) + ( $scan - ( $v->{BurstBaseScan}[$b] // 0 ) ) / $rate;
    }
    $$ref = pack 'd<*', @times;
    return $self->_done($ref);
}

# Times to scans. "STRICT" takes the nearest scan of the burst the time falls
# in; "LOWER" the last scan at or before the time, "UPPER" the first at or
# after it. Times beyond the channel (+-DBL_MAX among them) give its ends.
sub keloChannelTimeToScan {
    my ( $self, $n, $ref, $mode ) = @_;
    $self->_fail( 'keloChannelTimeToScan', undef, 'needs a count and a reference' )
      if !defined $n || $n < 0 || ref $ref ne 'SCALAR' || length($$ref) < 8 * $n;
    $mode //= 'STRICT';
    $self->_fail( 'keloChannelTimeToScan', undef, "unknown mode '$mode'" )
      unless $mode eq 'STRICT' || $mode eq 'LOWER' || $mode eq 'UPPER';
    my $v     = $self->{_values};
    my $rate  = $v->{SampleRate} > 0 ? $v->{SampleRate} : 1;
    my $total = $v->{NumPoints};
    my @scans;
    for my $time ( unpack "d<$n", $$ref ) {
        my $scan = 0;
        my $bases = $v->{BurstBase};
        if ( $total > 0 && @$bases ) {
            # The last burst that starts at or before the time; start times sit
            # on a sample grid, so half a sample early still counts as the start.
            my $reach = $time + 0.5 / $rate;
            my ( $low, $high ) = ( 0, $#$bases );
            while ( $low < $high ) {
                my $mid = int( ( $low + $high + 1 ) / 2 );
                if   ( $bases->[$mid] <= $reach ) { $low  = $mid }
                else                              { $high = $mid - 1 }
            }
            my $first  = $v->{BurstBaseScan}[$low];
            my $last   = $v->{BurstEndScan}[$low];
            my $offset = ( $time - $bases->[$low] ) * $rate;
            my $step =
                $mode eq 'LOWER' ? floor( $offset + 1e-9 )
              : $mode eq 'UPPER' ? ceil( $offset - 1e-9 )
              :                    floor( $offset + 0.5 );
            $step = 0 if $step < 0;
            $scan = $first + $step;
            $scan = $last if $scan > $last;
            $scan = $first if $scan < $first;
        }
        push @scans, $scan;
    }
    $$ref = pack 'l<*', @scans;
    return $self->_done($ref);
}

require KELO::ChannelWriter;

1;
