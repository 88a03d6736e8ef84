package KELO::Analysis::WriteFile;

# Channels written into a new data file of the chosen output type, through
# the translator that writes that type. Each file replaces an older one only
# when it is whole (KELO::ReplacedFile), so a failed or cancelled run leaves
# an older file as it was. The kernel alone could write a file over while its
# own channels are read; the program refuses such a target before the run.

use strict;
use warnings;

use File::Basename qw(fileparse);
use Scalar::Util qw(refaddr);

use KELO::Channel;
use KELO::Analysis;
use KELO::Class;
use KELO::Message;
use KELO::Native;
use KELO::Object;
use KELO::Progress;
use KELO::Runs;
use KELO::Translators;

# Formats whose file holds one channel: several channels become one file each.
my %ONE_CHANNEL_PER_FILE = ( DatBrivo => 1 );

KELO::Class::declare(
    'KELO::Analysis::WriteFile',
    isa        => 'KELO::Analysis',
    properties => [
        # In the order of the script enum tzOutputFormats, whose values are positions here.
        OutputType => { Type => 'STRING', Default => 'Quf', Label => 'Output type', DisplayType => 'LIST',
            Limits => [qw(Quf DatBrivo RPCIII DatASCII Matlab GPSMS GPSDelorme MDAS Matlab5 ASCIIVision Quv WAV DatJPG)],
            DisplayChoices => [ 'Kavro Quf', 'Brivo DAC', 'RPC III', 'ASCII text', 'MATLAB 4', 'GPS MS',
                'GPS DeLorme', 'MDAS', 'MATLAB 5', 'ASCII Vision', 'Kavro Quv', 'WAV', 'JPEG' ] },
        OutputNames => {
            Type        => 'STRING',
            Order       => 'COLLECTION',
            Label       => 'Files written',
            Description => 'The data files a run writes, worked out from "Output", "OutputType" and the channels.'
        },
        FilesExist => {
            Type        => 'BOOL',
            Default     => 0,
            Label       => 'Files exist',
            Description => 'True when one of "OutputNames" is already there.'
        },
        PadWithZeroes => {
            Type        => 'LONG',
            Default     => 0,
            Limits      => [ 0, '' ],
            Label       => 'Points per sequence',
            Description => 'When above 0, every sequence is written with this many points: longer ones are cut, shorter ones padded with zeroes.'
        },
        # ASCII output without metadata is plain text in these columns.
        Delimiter        => { Type => 'STRING', Default => "\t", Label => 'Column delimiter' },
        OutputMetaData   => { Type => 'BOOL',   Default => -1,   Label => 'Write metadata' },
        AddTimeChannel   => { Type => 'BOOL',   Default => 0,    Label => 'Add a time column' },
        MakeNewDirectory => { Type => 'BOOL',   Default => 0,    Label => 'Make a new folder' },
        KELO::Analysis::dialog_state_properties(),
    ],
);

# "OutputNames" and "FilesExist" follow the object's settings when read.
sub Get {
    my $self = shift;
    $self->_refresh_names( $_[0], $_[2] );
    return $self->SUPER::Get(@_);
}

sub GetSize {
    my $self = shift;
    $self->_refresh_names( $_[0], $_[2] );
    return $self->SUPER::GetSize(@_);
}

sub _refresh_names {
    my ( $self, $name, $attribute ) = @_;
    return unless defined $name && ( $name eq 'OutputNames' || $name eq 'FilesExist' );
    return if defined $attribute && length $attribute;
    my @names = map { $_->[0] } $self->_plan;
    $self->{_values}{OutputNames} = \@names;
    $self->{_values}{FilesExist} = ( grep { -e $_ } @names ) ? -1 : 0;
}

sub _channels {
    my ($self) = @_;
    return grep { defined } @{ $self->{_values}{Channels} // [] };
}

# The files a run writes: [path, channels] in order.
sub _plan {
    my ($self) = @_;
    my $v        = $self->{_values};
    my $path     = $v->{Output};
    my @channels = $self->_channels;
    return () unless defined $path && length $path && @channels;
    return ( [ $path, \@channels ] ) unless $ONE_CHANNEL_PER_FILE{ $v->{OutputType} } && @channels > 1;
    my ( $stem, $folder, $extension ) = fileparse( $path, qr/\.[^.\/]*/ );
    my ( %taken, @plan );
    for my $channel (@channels) {
        my $name = $channel->{_values}{ChanName};
        $name = 'NA' unless defined $name && length $name;
        $name =~ s/[^A-Za-z0-9_.-]+/_/g;
        my $candidate = "$stem\_$name";
        my $n         = 1;
        $candidate = "$stem\_$name\_" . ++$n while $taken{ lc $candidate };
        $taken{ lc $candidate } = 1;
        push @plan, [ "$folder$candidate$extension", [$channel] ];
    }
    return @plan;
}

sub keloObjectRunEngine {
    my ($self) = @_;
    my $written = eval { $self->run_reading_inputs( sub { $self->_write_all } ) };
    if ( !$written ) {
        # Refused or failed, it was said why; the run fails for the file.
        my $error  = $@;
        my $output = $self->{_values}{Output} // '';
        KELO::Runs::note_unwritten($output) if length $output;
        die $error if ref $error || length $error;
    }
    return $self->_done( $written ? 1 : 0 );
}

sub not_done {
    my ($self) = @_;
    return "'$self->{_values}{Output}' was not written";
}

sub _write_all {
    my ($self)   = @_;
    my $method   = 'keloObjectRunEngine';
    my $v        = $self->{_values};
    my $type     = $v->{OutputType};
    my @plan     = $self->_plan;
    $self->_fail( $method, 'Output', 'no output file is given' ) unless length( $v->{Output} // '' );
    $self->_fail( $method, 'Channels', 'there are no channels to write' ) unless @plan;
    return $self->_plain_text if $type eq 'DatASCII' && !$v->{OutputMetaData};
    my $translator = KELO::Translators::writer_for( $v->{Output}, length $type ? $type : undef );
    $self->_fail( $method, 'OutputType', "no installed translator writes the output type '$type'" )
      unless $translator && ( !length $type || _output_type_of($translator) eq $type );

    my $total = 0;
    my @parts;
    for my $file (@plan) {
        my @file_parts = map { $self->_part_of($_) } @{ $file->[1] };
        return $self->_done(0)
          unless $self->_fit_kinds( $file->[0], \@file_parts, $translator )
          && $self->_fit_time_base( $file->[0], \@file_parts, $translator );
        $total += $_->{points} for @file_parts;
        push @parts, \@file_parts;
    }
    my $progress = KELO::Object::create( 'KELO::Progress', $self->root, ProgressText => "Writing $v->{Output}" );
    my $before   = 0;
    for my $i ( 0 .. $#plan ) {
        my ( $path, $channels ) = @{ $plan[$i] };
        my $whole;
        my $written = eval {
            $whole = $self->_write_file( $path, $channels, $parts[$i], $translator, $progress, $before, $total );
            1;
        };
        if ( !$written ) {
            my $error = $@;
            return $self->_cancelled($path) if $error eq "cancelled\n";
            die $error;
        }
        return $self->_done(0) unless $whole;
        $before += $_->{points} for @{ $parts[$i] };
    }
    $progress->keloProgress( $total, $total );
    return $self->_done(1);
}

# ASCII without metadata is plain delimited text: the values, with a first
# column of times when "AddTimeChannel" asks for it, in "Delimiter" columns.
sub _plain_text {
    my ($self) = @_;
    my $v    = $self->{_values};
    my $text = KELO::Object::create(
        'KELO::Analysis::AsciiOutput', $self->root,
        Output         => $v->{Output},
        OutputMetaData => 0,
        AddTimeChannel => $v->{AddTimeChannel},
        Delimeter      => $v->{Delimiter},
    );
    $text->{_values}{Channels} = [ $self->_channels ];
    my $written = $text->keloObjectRunEngine;
    # The program reads text whose values tabs, blanks or commas separate: a
    # file split by anything else is for other programs, and the user hears
    # so now rather than when it will not open.
    my $delimiter = $v->{Delimiter} // '';
    KELO::Message::report( $self, 'WARN',
        "'$v->{Output}' was written with \"$delimiter\" between its values. This program reads "
          . 'back only text files whose values tabs, blanks or commas separate: it will not open that file.' )
      if $written && length $delimiter && $delimiter =~ /[^\t ,]/;
    return $self->_done($written);
}

sub _cancelled {
    my ( $self, $path ) = @_;
    KELO::Message::report( $self, 'WARN', "Writing '$path' was cancelled; the file was not written." );
    return $self->_done(0);
}

sub _output_type_of {
    my ($translator) = @_;
    my ($entry) = grep { $_->[0] eq $translator } KELO::Translators::installed();
    return $entry && defined $entry->[3] ? $entry->[3] : '';
}

# The range of a sequence's values when its file did not say, for the
# headers that keep it. (Formats that keep values as scaled integers take
# their scale from the values they are given, as an analysis result's.)
# Found in one native pass over the channel; answers true when it was.
sub _learn_range {
    my ( $self, $channel ) = @_;
    my $cv = $channel->{_values};
    return unless $cv->{ChanType} eq 'SEQUENTIAL' && $cv->{NumPoints} > 0 && $cv->{_InDataObj};
    my $last = ( $cv->{Dimensions} // [] )->[-1] or return;
    my $lv = $last->{_values};
    return if ( $lv->{MaxValue} // 0 ) != ( $lv->{MinValue} // 0 );
    my $find = KELO::Native::function(
        'keloapi', 'keloUtilsGetFPMinMax',
        [ 'uint32', 'uint32', 'sint32', 'sint32', 'opaque', 'sint32', 'sint32*', 'double*', 'double*', 'sint32*', 'sint32*' ],
        'sint32'
    );
    my $capacity = 6 * ( ( $cv->{NumBursts} || 1 ) + 1 );
    my $buffer   = "\0" x ( 8 * $capacity );
    my ( $n, $min, $max, $at_min, $at_max ) = ( 0, 0, 0, 0, 0 );
    my @held;
    my ($before) = KELO::DataFile::refusals();
    my $found = do {
        local $KELO::Message::HELD = \@held;
        KELO::Native::with_handle(
            $channel,
            sub {
                $find->call( $_[0], $_[0], $cv->{NumDims} - 1, 1, KELO::Native::buffer_address($buffer),
                    $capacity, \$n, \$min, \$max, \$at_min, \$at_max );
            }
        );
    };
    # A read of the channel that was refused is told once, with its reason,
    # by the run; the pass's own words for it would only say it read nothing.
    my ( $after, $reason ) = KELO::DataFile::refusals();
    die "$reason\n" if $after != $before;
    KELO::Message::send_held(@held);
    # The pass answers 0 when the user cancels it (a failure it has reported).
    die "cancelled\n" unless $found;
    @{$lv}{qw(MinValue MaxValue)} = ( $min, $max );
    return 1;
}

# What of a channel is written: the scans or bursts within its X range (all
# of it when "XUpper" is not above "XLower"), and the points that makes.
sub _part_of {
    my ( $self, $channel ) = @_;
    my $cv    = $channel->{_values};
    my $pad   = $self->{_values}{PadWithZeroes} // 0;
    my $range = $cv->{XUpper} > $cv->{XLower};
    my %part  = ( channel => $channel, points => 1 );
    return \%part unless $cv->{ChanType} eq 'SEQUENTIAL';
    if ( $cv->{NumBursts} > 0 ) {
        my @bursts = grep {
            !$range || ( $cv->{BurstEnd}[$_] >= $cv->{XLower} && $cv->{BurstBase}[$_] <= $cv->{XUpper} )
        } 0 .. $cv->{NumBursts} - 1;
        $part{bursts} = \@bursts;
        $part{points} = 0;
        $part{points} += $cv->{BurstPoints}[$_] for @bursts;
        return \%part;
    }
    my ( $first, $count ) = ( 0, $cv->{NumPoints} );
    if ( $range && $count > 0 ) {
        $first = _scan_of( $channel, $cv->{XLower}, 'UPPER' );
        my $last = _scan_of( $channel, $cv->{XUpper}, 'LOWER' );
        $count = $last >= $first ? $last - $first + 1 : 0;
    }
    $part{first}  = $first;
    $part{count}  = $count;
    $part{length} = $pad > 0 ? $pad : $count;
    $part{points} = $part{length};
    return \%part;
}

# A format that holds time histories only has no place for a histogram's
# bins, nor one of plain histograms for a rainflow matrix: such a channel is
# refused before any file is written, naming it and the formats that keep
# it. Answers 0 when the file is refused.
sub _fit_kinds {
    my ( $self, $path, $parts, $translator ) = @_;
    my $holds = KELO::Translators::holds_histograms($translator);
    return 1 if $holds == 2;
    my @refused = grep {
        my $type = $_->{channel}{_values}{ChanType};
        $type eq 'HISTANDSEQ' || ( $type eq 'HISTOGRAM' && !$holds )
    } @$parts;
    return 1 unless @refused;
    my @names  = map { _name_of( $_->{channel} ) } @refused;
    my $format = KELO::Translators::format_name($translator);
    KELO::Message::report( $self, 'ERROR',
        "$path was not written: "
          . (
            $holds
            ? "$format holds no rainflow matrix, and " . _listed(@names) . ( @names == 1 ? ' is one' : ' are rainflow matrices' )
              . '. Quf and ASCII files keep rainflow matrices.'
            : "$format holds time histories only, and "
              . _listed(@names)
              . ( @names == 1 ? ' is a histogram' : ' are histograms' )
              . ' (a rainflow matrix or a time at level). Quf and ASCII files keep histograms.'
          )
    );
    return 0;
}

# A format that holds one rate and one length for all its channels takes
# them from the first: sequences of another rate would read back on the
# wrong time axis, so they are refused, naming them; shorter ones are padded
# with zeroes to the longest (not cut), and the user is told which and by how
# much. Answers 0 when the file is refused (the user was told why).
sub _fit_time_base {
    my ( $self, $path, $parts, $translator ) = @_;
    my $format = KELO::Translators::one_time_base($translator) or return 1;
    my @sequences = grep { $_->{channel}{_values}{ChanType} eq 'SEQUENTIAL' } @$parts;
    return 1 unless @sequences > 1;
    my $first = $sequences[0]{channel};
    my $rate  = $first->{_values}{SampleRate};
    my @other = grep { $_->{channel}{_values}{SampleRate} != $rate } @sequences;
    if (@other) {
        KELO::Message::report( $self, 'ERROR',
                "$path was not written: $format holds one sample rate for all its channels but "
              . _listed( map { _name_of( $_->{channel} ) . ' (' . _rate_text( $_->{channel} ) . ')' } @other )
              . ( @other == 1 ? ' differs' : ' differ' ) . ' from '
              . _name_of($first) . ' (' . _rate_text($first) . '). Quf and ASCII files keep each '
              . "channel's own rate. Or save the channels of each rate on their own." );
        return 0;
    }
    my @fixed = grep { exists $_->{length} } @sequences;
    my ($longest) = sort { $b->{length} <=> $a->{length} } @fixed or return 1;
    my $length = $longest->{length};
    my @padded = grep { $_->{length} < $length } @fixed;
    return 1 unless @padded;
    KELO::Message::report( $self, 'WARN',
            "$path holds one length for all its channels ($format): "
          . _listed( map { _name_of( $_->{channel} ) . ' was padded with ' . ( $length - $_->{length} ) } @padded )
          . " zero points up to the $length points of " . _name_of( $longest->{channel} ) . '.' );
    @{$_}{qw(length points)} = ( $length, $length ) for @padded;
    return 1;
}

sub _name_of {
    my ($channel) = @_;
    my $name = $channel->{_values}{ChanName};
    return defined $name && length $name && $name ne 'NA' ? $name : 'a channel without a name';
}

sub _rate_text {
    my ($channel) = @_;
    return sprintf( '%g per second', $channel->{_values}{SampleRate} );
}

# "a", "a and b", "a, b and c".
sub _listed {
    my @items = @_;
    return $items[0] if @items == 1;
    return join( ' and ', @items );
}

sub _scan_of {
    my ( $channel, $time, $mode ) = @_;
    my $block = pack 'd<', $time;
    $channel->keloChannelTimeToScan( 1, \$block, $mode );
    return unpack 'l<', $block;
}

# Writes one file. A failure to put it in place whole was told to the user
# and answers 0; other failures die.
sub _write_file {
    my ( $self, $path, $channels, $parts, $translator, $progress, $before, $total ) = @_;
    my $file = KELO::DataFile->create_beside( $self, $path, $translator );
    my $done = 0;
    my $ok   = eval {
        $self->_put_file_texts( $file, $channels->[0] );
        # Every description first: some formats lay out their scans when
        # the values begin.
        for my $part (@$parts) {
            $part->{channel}->describe_into( $file,
                map { exists $part->{$_} ? ( $_ => $part->{$_} ) : () } qw(first count length bursts) );
        }
        # Read only now: a format that cannot hold so many points refused
        # them while the channels were described.
        _each_read(
            $parts,
            sub {
                my $channel = $_[0]{channel};
                $channel->_put_ranges if $self->_learn_range($channel);
            }
        );
        _each_read(
            $parts,
            sub {
                my ($part) = @_;
                my $start = $before + $done;
                $part->{channel}->copy_values( sub { $progress->keloProgress( $start + $_[0], $total ) } );
                $done += $part->{points};
                die "cancelled\n" unless $progress->keloProgress( $before + $done, $total );
            }
        );
        1;
    };
    my $error = $@;
    $_->forget_output for @$channels;
    if ( !$ok ) {
        my $failure = $file->discard;
        die $error if $error eq "cancelled\n" || !defined $failure;
        # The write broke off because the file could not be written: that is
        # what the user hears, once.
        KELO::Message::report( $self, 'ERROR', $failure );
        return 0;
    }
    return $file->close;
}

# Runs $read on each part in order. A source file that was not open before
# is closed again once the parts that read it are passed, so that a save of
# channels from a thousand files holds one of them open at a time, not all.
sub _each_read {
    my ( $parts, $read ) = @_;
    my @files = map { $_->{channel}{_values}{_InDataObj} } @$parts;
    my %open_before = map { refaddr($_) => 1 } grep { $_ && defined $_->{_handle} } @files;
    for my $i ( 0 .. $#$parts ) {
        $read->( $parts->[$i] );
        my $file = $files[$i] or next;
        next if $open_before{ refaddr $file } || $file->is_writing || !defined $file->{_handle};
        next if $i < $#files && $files[ $i + 1 ] && refaddr $files[ $i + 1 ] == refaddr $file;
        $file->close;
    }
}

# The test title, operator and file keywords of the file the first channel
# was read from.
sub _put_file_texts {
    my ( $self, $file, $channel ) = @_;
    my $source = $channel->{_values}{_InDataObj} or return;
    my ( $t, $h ) = ( $file->translator, $file->{_handle} );
    my $fv = $source->{_values};
    for my $text (qw(TestTitle Operator)) {
        KELO::Translators::call( $t, "Put$text", $h, $fv->{$text} )
          if defined $fv->{$text} && $fv->{$text} ne 'N/A' && KELO::Translators::exports( $t, "Put$text" );
    }
    $fv->{AllFileKeywords}->put_to( $t, 'PutKeyWordGeneral', $h )
      if $fv->{AllFileKeywords} && KELO::Translators::exports( $t, 'PutKeyWordGeneral' );
}

1;
