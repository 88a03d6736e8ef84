package KELO::Channel;

# The writing side of a channel: its header goes into an output file ("WRITE"
# starts the file, "APPEND" adds the channel to a file this kernel is
# writing), then its values, bursts or bins follow.
#
# Output files stay open in the root object until the file is written anew,
# the run that began it finishes it (KELO::Runs), or, for a script's file,
# the last channel that writes it goes. A read puts what was written so far
# in place, and the channels still writing go on. Files are found by the
# file they will be, however its path is spelt; while a run writes one, no
# other writer may write it.

use strict;
use warnings;

use KELO::Native;
use Scalar::Util qw(refaddr weaken);

use KELO::AppendFile;
use KELO::DataFile;
use KELO::ReplacedFile;
use KELO::Runs;
use KELO::Told;
use KELO::Translators;

my %TYPE_CODE = ( SEQUENTIAL => 1, HISTOGRAM => 2, HISTANDSEQ => 3, MESSAGE => 4 );

# The output files a root is writing, by KELO::DataFile::file_key.
sub _output_files {
    my ($self) = @_;
    my $root = $self->_live_root('keloChannelWriteHeader');
    return $root->{_output_files} //= {};
}

# The key under which $files holds the file at $path: its own, or the key of
# its folder and name for a write begun while there was no file (one put in
# place meanwhile, by an earlier write of it or another program, has a key
# of its own now). The file's own key when none holds it. $place, where
# given, is where the path led when it was judged (KELO::ReplacedFile::
# place_of).
sub output_key {
    my ( $files, $path, $place ) = @_;
    # A file being written is the one whose folder, held since its write
    # began, the path leads to: a name swapped for a link meanwhile leads to
    # no other write's file.
    if ( my @replacing = grep { $files->{$_}{_replacing} } sort keys %$files ) {
        ($place) = KELO::ReplacedFile::place_of($path) unless defined $place;
        if ( defined $place ) {
            for my $held (@replacing) {
                return $held if $files->{$held}{_replacing}->place eq $place;
            }
        }
    }
    my $key = KELO::DataFile::file_key($path);
    return $key if exists $files->{$key};
    my $named = KELO::DataFile::name_key($path);
    for my $held ( sort keys %$files ) {
        return $held if KELO::DataFile::name_key( $files->{$held}->shown_path ) eq $named;
    }
    return $key;
}

# The keys of the files the current run may finish or drop: its own and
# those of the runs begun within it, but not of one among them left for its
# forms, in the order of their names.
sub own_output_files {
    my ($root) = @_;
    my $files = $root->{_output_files} // {};
    my $run   = KELO::Runs::current();
    return sort { $files->{$a}->shown_path cmp $files->{$b}->shown_path }
      grep { KELO::Runs::holds_active( $run, $files->{$_}{_run} // 0 ) } keys %$files;
}

# Finishes the output file of $key and lets go of it. Answers 0 when it
# could not be put in place whole (the user was told).
sub finish_output_file {
    my ( $root, $key ) = @_;
    my $files = $root->{_output_files} or return 1;
    my $file = delete $files->{$key} or return 1;
    return $file->close;
}

# Drops the output file of $key: a file that replaces another leaves the
# other as it was.
sub drop_output_file {
    my ( $root, $key ) = @_;
    my $files = $root->{_output_files} or return;
    my $file = delete $files->{$key} or return;
    $file->discard;
}

# Drops the current run's write of the file at $path once no channel writes
# it: an engine that deletes its output after a cancel or a failure gives
# that write up, and its hold and temporary go with it. A write whose
# channels go on, or another run's, stays; so does one that failed (its
# write is gone already), for the run's end to say it was not written.
# Answers 1 when one was dropped.
sub drop_unwritten_output {
    my ( $root, $path ) = @_;
    my $files = $root->{_output_files} or return 0;
    my $key   = output_key( $files, $path );
    my $file  = $files->{$key} or return 0;
    return 0 if $file->has_writers || defined $file->failed || !grep { $_ eq $key } own_output_files($root);
    drop_output_file( $root, $key );
    return 1;
}

# True while a run is still writing the file at $path, however it is spelt.
sub is_output_file {
    my ( $root, $path ) = @_;
    return 0 unless defined $path && length $path;
    my $files = $root->{_output_files} or return 0;
    return exists $files->{ output_key( $files, $path ) } ? 1 : 0;
}

# Puts what was written of the file at $path in place, so that it can be
# read, when the current run is writing it, or a run around it or within
# it (a script reads back what it wrote; an outer script reads what the
# script it ran writes from its form); called before a file is opened for
# reading. A file another run is still writing is its own: what is on the
# disk is read. Answers 0 when the file could not be put in place whole
# (the user was told).
sub close_output_file {
    my ( $root, $path ) = @_;
    my $files = $root->{_output_files} or return 1;
    my $key   = output_key( $files, $path );
    my $file  = $files->{$key} or return 1;
    my ( $run, $current ) = ( $file->{_run} // 0, KELO::Runs::current() );
    # Run 0 holds every run, but work outside a script (a dialog, the lists)
    # is no part of the script that writes.
    return 1 unless KELO::Runs::holds( $run, $current ) || ( $current && KELO::Runs::holds( $current, $run ) );
    return checkpoint_output_file( $root, $key );
}

# Puts the output file of $key in place whole. Channels that still write it
# go on writing it: a copy of it is written on, which takes its place again
# when it is finished. Answers 0 when it could not be put in place whole.
sub checkpoint_output_file {
    my ( $root, $key ) = @_;
    my $file = $root->{_output_files}{$key} or return 1;
    my @writers = grep { defined } values %{ $file->{_writers} // {} };
    my ( $run, $path, $translator ) = ( $file->{_run}, $file->shown_path, $file->translator );
    return 0 unless finish_output_file( $root, $key );
    return 1 unless @writers;
    # The file is whole on the disk whatever comes next; a copy that cannot
    # be made fails the writers' later calls, which say why.
    my $again = eval { KELO::AppendFile::reopen( $writers[0], $path, $translator ) } or return 1;
    $again->{_run} = $run;
    # The file put in place is a new one: it is found by its own key now.
    $root->{_output_files}{ KELO::DataFile::file_key($path) } = $again;
    for my $writer (@writers) {
        $writer->{_output} = $again;
        # The copy's header holds the points written so far: more are declared anew.
        $writer->{_declared} = $writer->{_written} // 0;
        $again->add_writer($writer);
    }
    return 1;
}

# A header that failed (a file in use, a full disk, a name no translator
# writes) was said once: the channel's writes after it answer 0 without a
# word more, and the run fails for the file it did not write.
sub keloChannelWriteHeader {
    my ( $self, @arguments ) = @_;
    delete $self->{_header_refused};
    my $written = eval { $self->_write_header(@arguments) };
    return $written if defined $written;
    my $error = $@;
    $self->{_header_refused} = 1;
    my %argument = @arguments % 2 ? () : @arguments;
    KELO::Runs::note_unwritten( $argument{OutputFile} ) if length( $argument{OutputFile} // '' );
    die $error;
}

sub _write_header {
    my ( $self, @arguments ) = @_;
    my $method = 'keloChannelWriteHeader';
    $self->_fail( $method, undef, 'arguments come as name, value pairs' ) if @arguments % 2;
    my %argument = @arguments;
    my $path = $argument{OutputFile};
    my $mode = $argument{Mode} // 'WRITE';
    $self->_fail( $method, undef, 'needs an OutputFile' ) unless defined $path && length $path;
    $self->_fail( $method, undef, "unknown mode '$mode' (WRITE or APPEND)" )
      unless $mode eq 'WRITE' || $mode eq 'APPEND';
    my $files = $self->_output_files;
    # Where the path leads is judged once: a link on the way that is not
    # followed refuses the header before any file is looked for under it.
    my ( $place, $refused ) = KELO::ReplacedFile::place_of($path);
    if ( defined $refused ) {
        my $text = "Cannot write $path: $refused";
        KELO::Message::report( $self->root // $self, 'ERROR', $text );
        $self->_fail( $method, undef, $text );
    }
    my $key     = output_key( $files, $path, $place );
    my $pending = $files->{$key};
    if ( $pending && ( $pending->{_run} // 0 ) != KELO::Runs::current() ) {
        # Another run's file (a script's timer writing it across its calls,
        # a script that ran this one or was run by it): taking it over would
        # lose what that run writes, or this.
        my $text = "Cannot write $path: it is still being written by another script or analysis, "
          . 'which puts it in place when it ends.';
        KELO::Message::report( $self->root // $self, 'ERROR', $text );
        KELO::Runs::note_unwritten($path);
        $self->_fail_told( $method, $text );
    }
    my $file = $mode eq 'APPEND' ? $pending : undef;
    my $translator = $file ? $file->translator : $self->_writer_for( $method, $path );
    # A sequence the format cannot keep is refused before any file is touched:
    # its values would be taken for points of their own.
    my $most = KELO::Translators::max_dimensions($translator);
    $self->_fail( $method, undef,
        "'$path' cannot keep this channel: its format holds sequences of at most $most dimensions, the channel has $self->{_values}{NumDims}" )
      if $self->{_values}{ChanType} eq 'SEQUENTIAL' && $self->{_values}{NumDims} > $most;
    my $reopened;
    if ( $mode eq 'WRITE' ) {
        if ( my $old = delete $files->{$key} ) {
            $old->close;
            # Put in place, the file has a key of its own now.
            $key = KELO::DataFile::file_key($path);
        }
        # A result written anew replaces the old one only once it is whole.
        $file = $files->{$key} = KELO::DataFile->create_beside( $self, $path, $translator );
        $file->{_run} = KELO::Runs::current();
    }
    elsif ( !$file ) {
        # Appending to a file written earlier, or closed in this run: it is
        # copied and goes on. Appending to a file that is not there starts it.
        ( $file, $reopened ) = KELO::AppendFile::reopen( $self, $path, $translator );
        $files->{$key} = $file;
        $file->{_run} = KELO::Runs::current();
    }
    my $number = eval { $file->add_channel($self) };
    if ( !defined $number ) {
        my $error = $@;
        # A file copied to append to it stays as it was.
        if ($reopened) {
            delete $files->{$key};
            $file->discard;
        }
        die $error;
    }
    $self->{_output}        = $file;
    $self->{_output_number} = $number;
    $self->{_written}       = 0;
    $file->add_writer($self);
    if ( !eval { $self->_put_description($file); 1 } ) {
        my $error = $@;
        # A file that could not be whole is dropped at once, the old one
        # kept, and the user hears why once.
        if ( defined $file->failure ) {
            delete $files->{$key};
            $self->forget_output;
            KELO::Message::report( $self->root // $self, 'ERROR', $file->discard );
            KELO::Runs::note_unwritten($path);
            $error = KELO::Told->new($error) unless ref $error;
        }
        die $error;
    }
    if ( my $last = ( $self->{_values}{Dimensions} // [] )->[-1] ) {
        $last->{_writer} = $self;
        weaken( $last->{_writer} );
    }
    return $self->_done(1);
}

# The translator that writes $path: the one of the channel's output type, or of
# the file's extension.
sub _writer_for {
    my ( $self, $method, $path ) = @_;
    my $type = $self->{_values}{OutputType};
    return KELO::Translators::writer_for( $path, $type eq 'NA' ? undef : $type )
      // $self->_fail( $method, undef, "no installed translator writes '$path'" );
}

# Copies this channel, read from its file, into $file being written: its
# description, then its bins, its values or its bursts as they were read.
# %part narrows what is written: "first" and "count" choose the scans of a
# sequence (the written channel starts at the first one's time), "length"
# makes it that many points long (cut, or padded with zeroes), "bursts" lists
# the bursts (from 0) of a burst channel, and "report" hears the points copied
# so far and answers false to stop the copy (which then dies "cancelled").
sub copy_into {
    my ( $self, $file, %part ) = @_;
    $self->describe_into( $file, %part );
    $self->copy_values( $part{report} );
}

# The first half of copy_into: the channel's description in $file. Formats
# that lay out their scans when the values begin take every channel's
# description before any values.
sub describe_into {
    my ( $self, $file, %part ) = @_;
    my $v        = $self->{_values};
    my $sequence = $v->{ChanType} eq 'SEQUENTIAL' && !$v->{NumBursts};
    my $first    = $sequence ? $part{first} // 0 : 0;
    my $count    = $sequence ? $part{count} // $v->{NumPoints} - $first : $v->{NumPoints};
    my $length   = $sequence ? $part{length} // $count : $count;
    $count = $length if $count > $length;
    # The header tells what is written; the reads need the channel as read.
    my %as_read = map { $_ => $v->{$_} } qw(NumPoints BaseTime);
    if ($sequence) {
        $v->{NumPoints} = $length;
        $v->{BaseTime} += $first / $v->{SampleRate} if $first && $v->{SampleRate} > 0;
    }
    my $described = eval {
        my $number = $file->add_channel($self);
        $self->{_output}        = $file;
        $self->{_output_number} = $number;
        $self->{_written}       = 0;
        $self->_put_description($file);
        1;
    };
    my $error = $@;
    @{$v}{ keys %as_read } = values %as_read;
    die $error unless $described;
    $self->{_copy} = { first => $first, count => $count, length => $length, bursts => $part{bursts} };
}

# The second half of copy_into: the bins, values or bursts.
sub copy_values {
    my ( $self, $report ) = @_;
    my $copy = delete $self->{_copy} // {};
    my $v    = $self->{_values};
    my $type = $v->{ChanType};
    if ( $type eq 'HISTOGRAM' || $type eq 'HISTANDSEQ' ) {
        $self->keloChannelSetBinValue(@$_) for $self->all_bins;
    }
    return if $type eq 'HISTOGRAM' || $type eq 'MESSAGE';
    if ( $type eq 'HISTANDSEQ' && !KELO::Translators::keeps_residue( $self->{_output}->translator ) ) {
        # The counts are written; the file has no place for the residue.
        my $name = $v->{ChanName} eq 'NA' ? 'the rainflow matrix' : $v->{ChanName};
        KELO::Message::report( $self, 'WARN',
            $self->{_output}->shown_path . " keeps the counts of $name but not its residue of "
              . "$v->{NumPoints} values: this format holds no residue (a Quf file keeps it)." )
          if $v->{NumPoints} > 0;
        return;
    }
    if ( $v->{NumBursts} > 0 ) {
        my $done = 0;
        for my $b ( @{ $copy->{bursts} // [ 0 .. $v->{NumBursts} - 1 ] } ) {
            my ( $base, $points ) = ( $v->{BurstBase}[$b], $v->{BurstPoints}[$b] );
            $self->keloChannelAddBurst( $base, $points, $v->{BurstPreTriggerLength}[$b] );
            $self->_copy_points( $v->{BurstBaseScan}[$b], $points, $report, $done );
            $done += $points;
        }
        return;
    }
    my ( $first, $count, $length ) = @{$copy}{qw(first count length)};
    $self->_copy_points( $first // 0, $count // $v->{NumPoints}, $report, 0 );
    $self->_write_zeroes( $length - $count, $report, $count ) if defined $length && $length > $count;
}

sub _copy_points {
    my ( $self, $first, $count, $report, $done ) = @_;
    $self->keloChannelDataSeek( $first, 'POSITION_ABSOLUTE' );
    while ( $count > 0 ) {
        my $block = '';
        my ($got) = $self->keloChannelGetDataDouble( $count < 65536 ? $count : 65536, \$block );
        # A copy short of the channel's points would pass for the whole channel.
        die "the values of $self->{_values}{ChanName} from point $done on could not be read\n" unless $got;
        $self->keloChannelSetDataDouble( $got, \$block );
        $count -= $got;
        $done  += $got;
        die "cancelled\n" if $report && !$report->($done);
    }
}

sub _write_zeroes {
    my ( $self, $count, $report, $done ) = @_;
    my $per = $self->_values_per_point;
    while ( $count > 0 ) {
        my $n     = $count < 65536 ? $count : 65536;
        my $block = pack 'd<*', (0) x ( $n * $per );
        $self->keloChannelSetDataDouble( $n, \$block );
        $count -= $n;
        $done  += $n;
        die "cancelled\n" if $report && !$report->($done);
    }
}

# A copy of a channel being written reads what that channel wrote (see
# KELO::Channel::_written_so_far), while it is there to say.
sub _cloned_from {
    my ( $self, $source ) = @_;
    my $writer = $source->{_output} ? $source : $source->{_written_as} or return;
    $self->{_written_as} = $writer;
    weaken( $self->{_written_as} );
}

# Drops the link to the file this channel was copied into.
sub forget_output {
    my ($self) = @_;
    delete @{$self}{qw(_output _output_number _written _declared _bursts_added _residue _copy)};
}

sub _put_description {
    my ( $self, $file ) = @_;
    my $v    = $self->{_values};
    my $t    = $file->translator;
    my $h    = $file->{_handle};
    my $put  = sub { my $export = shift; KELO::Translators::call( $t, $export, $h, @_ ) if KELO::Translators::exports( $t, $export ) };
    $put->( 'PutChannelName', $v->{ChanName} eq 'NA' ? '' : $v->{ChanName} );
    $put->( 'PutChannelType', $TYPE_CODE{ $v->{ChanType} } // 1 );
    $put->( 'PutCurrentDataModeType', $v->{DataModeType} eq 'NA' ? 'THist' : $v->{DataModeType} );
    $put->( 'PutCurrentDataMode', $v->{DataMode} );
    # A copy keeps the run it was recorded in: files of several runs name them.
    $put->( 'PutCurrentRunAndPhysicalChannel', $v->{RunNum}, $v->{PhysicalChanNum} );
    $put->( 'PutNoOfDimensions', $v->{NumDims} );
    my @dimensions = @{ $v->{Dimensions} // [] };
    for my $d ( 1 .. @dimensions ) {
        my $dv = $dimensions[ $d - 1 ]{_values};
        # A channel given only its "FullUnits" keeps them as its values' units.
        my $units = $dv->{AxisUnits};
        $units = $v->{FullUnits} if $d == @dimensions && $units eq 'NA' && $v->{FullUnits} ne 'NA';
        $put->( 'PutUnits',  $d, $units ) if $units ne 'NA';
        $put->( 'PutLabels', $d, $dv->{AxisLabel} ) if $dv->{AxisLabel} ne 'NA';
        my $bins = $dv->{NumBins} // 0;
        next unless $bins > 0;
        $put->( 'PutBinsInDimension', $d, $bins );
        my ( $lowers, $uppers ) = ( $dv->{LowerBinLimits} // [], $dv->{UpperBinLimits} // [] );
        # The bins proper, 1 .. NumBins: the formats keep the two end bins' edges
        # themselves (below the first and above the last).
        for my $b ( 1 .. ( $#$lowers < $bins ? $#$lowers : $bins ) ) {
            $put->( 'PutBinPosition', $b, $d, 0, $lowers->[$b] ) if defined $lowers->[$b];
            $put->( 'PutBinPosition', $b, $d, 2, $uppers->[$b] ) if defined $uppers->[$b];
        }
    }
    if ( $v->{NumPoints} > 0 ) {
        my $taken = $put->( 'PutNumberOfPoints', $v->{NumPoints} );
        $self->_stop_if_refused( $file, 'keloChannelWriteHeader' ) unless $taken;
        $self->{_declared} = $v->{NumPoints};
    }
    $put->( 'PutSampleRate', $v->{SampleRate} );
    $put->( 'PutBaseTime',   $v->{BaseTime} );
    if ( my $last = $dimensions[-1] ) {
        my $lv = $last->{_values};
        my ( $umax, $umin, $max, $min ) = map { $lv->{$_} // 0 } qw(UserMax UserMin MaxValue MinValue);
        $put->( 'PutUserDefinedMaxMin', $umax, $umin ) if _is_range( $umax, $umin );
        $put->( 'PutAbsoluteMaxMin', $max, $min ) if _is_range( $max, $min );
    }
    if ( my $keywords = $v->{AllChannelKeywords} ) {
        $keywords->put_to( $t, 'PutKeyWord', $h );
    }
    # A rainflow kind marks a histogram that keeps its residue (HISTANDSEQ): on
    # a plain histogram the formats would take it for one and look for a residue.
    my $kind = $v->{HistogramType};
    $put->( 'PutKeyWord', 'DM_HistType', $kind )
      if $v->{ChanType} ne 'SEQUENTIAL' && $kind ne 'NA' && length $kind
      && !( $v->{ChanType} eq 'HISTOGRAM' && $kind =~ /^RF_/i );
}

# Fails $method when the translator of $file refused what it was told and
# said why (a format that cannot hold so many points): nothing more is read
# or written for a file that could not be whole.
sub _stop_if_refused {
    my ( $self, $file, $method ) = @_;
    my $failure = $file->failure // return;
    $self->_fail( $method, undef, $failure );
}

# The value range and user range of the channel's values. Engines learn them
# while writing: a range set on the last dimension reaches the file at once
# (see KELO::Dimension), and again when the channel is done with.
sub _put_ranges {
    my ($self) = @_;
    my $file = $self->{_output} or return;
    return unless defined $file->{_handle};
    my $last = ( $self->{_values}{Dimensions} // [] )->[-1] or return;
    my ( $t, $h ) = $self->_output('keloChannelWriteHeader');
    my $lv = $last->{_values};
    my ( $umax, $umin, $max, $min ) = map { $lv->{$_} // 0 } qw(UserMax UserMin MaxValue MinValue);
    KELO::Translators::call( $t, 'PutUserDefinedMaxMin', $h, $umax, $umin )
      if _is_range( $umax, $umin ) && KELO::Translators::exports( $t, 'PutUserDefinedMaxMin' );
    KELO::Translators::call( $t, 'PutAbsoluteMaxMin', $h, $max, $min )
      if _is_range( $max, $min ) && KELO::Translators::exports( $t, 'PutAbsoluteMaxMin' );
}

# Whether a maximum and minimum make a range to write. Limits are set one at
# a time, so for a moment a pair can hold the new minimum beside the old
# maximum: an inverted pair is no range. Equal limits are the range of
# constant values, but for the 0 and 0 of limits never set (or cleared).
sub _is_range {
    my ( $max, $min ) = @_;
    return $max > $min || ( $max == $min && $max != 0 );
}

sub DESTROY {
    my ($self) = @_;
    local $@;
    eval { $self->_put_ranges };
    eval { $self->_let_go_of_output };
    $self->SUPER::DESTROY();
}

# Set while the program lets go of objects because a script unwinds from
# an error, End or a stop: a channel that goes then is no sign that its file
# is whole.
our $UNWINDING = 0;

# A script's file (also one whose work has returned, its forms may still
# write) lives with the channels that write it: when the last of them goes,
# it is finished, and a failure is told once, naming it. One whose channels
# go while its script unwinds is left to the run's end, which drops it when
# the run did not end whole (the old file stays) and finishes it when it did
# (the script handled the error and went on).
sub _let_go_of_output {
    my ($self) = @_;
    my $file = $self->{_output} or return;
    return if $file->remove_writer($self);
    return unless KELO::Runs::lives_with_writers( $file->{_run} );
    return if $UNWINDING;
    my $root  = $file->root or return;
    my $files = $root->{_output_files} or return;
    my ($key) = grep { refaddr $files->{$_} == refaddr $file } keys %$files or return;
    finish_output_file( $root, $key );
}

sub _output {
    my ( $self, $method ) = @_;
    my $file = $self->{_output};
    $self->_fail_told( $method, 'its header was refused' ) if !$file && $self->{_header_refused};
    $file // $self->_fail( $method, undef, 'the channel has no output file: write its header first' );
    my $h = $file->{_handle};
    $self->_fail( $method, undef, $file->failed ) if $file->failed;
    $self->_fail( $method, undef, 'its output file was closed' ) unless defined $h;
    if ( ( $file->{_current} // 0 ) != $self->{_output_number} ) {
        KELO::Translators::call( $file->translator, 'SetCurrentLogicalChannel', $h, $self->{_output_number} )
          or $self->_fail( $method, undef, 'its output channel cannot be selected' );
        $file->{_current} = $self->{_output_number};
    }
    return ( $file->translator, $h );
}

sub keloChannelOutDataSeek {
    my ( $self, $position, $mode ) = @_;
    $self->_check_position_mode( 'keloChannelOutDataSeek', $mode );
    my ( $t, $h ) = $self->_output('keloChannelOutDataSeek');
    $self->_fail( 'keloChannelOutDataSeek', undef, "position $position is below 0" )
      if !defined $position || $position < 0;
    KELO::Translators::call( $t, 'PositionPointInChannel', $h, int $position, 0 )
      or $self->_fail( 'keloChannelOutDataSeek', undef, "cannot position at point $position" );
    $self->{_written} = int $position;
    return $self->_done(1);
}

sub _write_block {
    my ( $self, $method, $count, $ref, $width, $export ) = @_;
    $self->_fail( $method, undef, 'a block needs a count of 0 or more and a reference' )
      if !defined $count || $count < 0 || ref $ref ne 'SCALAR';
    my $per    = $self->_values_per_point;
    my $values = $count * $per;
    $self->_fail( $method, undef, "the block holds fewer than $count points" )
      if length($$ref) < $values * $width;
    return $self->_done(0) if $values <= 0;
    return $self->_done( $self->_write_values( $method, $count, $values, $width, $export, $ref ) );
}

# keloapi's block writes: the translator reads the caller's array at $address,
# so a block is not copied into a scalar first. The caller vouches that the
# array holds the block.
sub _set_data_at_address {
    my ( $self, $method, $count, $address, $width ) = @_;
    my $values = $self->_address_block( $method, $count, $address, $width );
    return $self->_done(0) if $values <= 0;
    my $export = $width == 8 ? 'Put8ByteScaledBuffer' : 'Put4ByteScaledBuffer';
    return $self->_done( $self->_write_values( $method, $count, $values, $width, $export, undef, 0 + $address ) );
}

# Writes $count points ($values values) from the scalar $ref or, without it,
# from native memory at $address; answers the points written.
sub _write_values {
    my ( $self, $method, $count, $values, $width, $export, $ref, $address ) = @_;
    KELO::ReplacedFile::keep_fresh();
    my $per = $self->_values_per_point;
    # A file dropped when a write failed was told then, once, naming it and
    # why: the writes after it answer 0 without a word more.
    return 0 if $self->{_output} && $self->{_output}->failed;
    my ( $t, $h ) = $self->_output($method);
    my $residue  = $self->{_values}{ChanType} eq 'HISTANDSEQ';
    my $narrowed = $width == 8 && !KELO::Translators::exports( $t, $export );
    if ( !$ref && ( $residue || $narrowed ) ) {
        # These paths work on the values themselves.
        KELO::Native::load_ffi();
        my $bytes = FFI::Platypus::Buffer::buffer_to_scalar( $address, $values * $width );
        $ref = \$bytes;
    }
    return $self->_write_residue( $method, $t, $h, $count, $ref, $width ) if $residue;
    my $start = $self->{_written};
    $self->_declare_points( $method, $t, $h, $self->{_written} + $count );
    my $unit = KELO::Translators::counts_points($t) ? $per : 1;
    my $written;
    if ($narrowed) {
        # A translator without double writes takes floats.
        my $floats = pack 'f<*', unpack "d<$values", $$ref;
        my $pointer = KELO::Native::buffer_address($floats);
        $written = KELO::Translators::call( $t, 'Put4ByteScaledBuffer', $h, $pointer, $values / $unit );
    }
    else {
        my $pointer = $ref ? KELO::Native::buffer_address($$ref) : $address;
        $written = KELO::Translators::call( $t, $export, $h, $pointer, $values / $unit );
    }
    $written *= $unit if $written > 0;
    $written = 0 if $written < 0;
    my $points = int( $written / $per );
    $self->_spool_block( $start, $points, $ref ? $$ref : undef, $address, $width ) if $self->{_read_back};
    $self->{_written} += $points;
    my $v = $self->{_values};
    $v->{NumPoints} = $self->{_written} if $self->{_written} > $v->{NumPoints};
    # A burst channel's count is the sum of its bursts, which the format keeps.
    $self->{_output}->note_points_written( $self->{_output_number}, $self->{_written} )
      if $v->{ChanType} eq 'SEQUENTIAL' && !$self->{_bursts_added};
    if ( $points < $count ) {
        # The file cannot be whole: its writer refused values.
        $self->{_output}{_short} //= "only $points of $count points of $v->{ChanName} could be written";
        # The file is dropped now and the user told why, once, in the words
        # of what refused the values (a full disk); the call's answer says
        # the rest.
        $self->{_output}->flush;
        $self->_fail( $method, undef, "only $points of $count points were written" )
          unless $self->{_output}->failed;
    }
    return $points;
}

# A channel whose reads go to the file put in place for them keeps the points
# it writes after it (see KELO::Channel::_written_so_far): $points points
# from point $start, from $bytes or native memory at $address, of $width
# bytes a value. A write back into the file, or more kept than the file
# holds, lets go of what is kept: the next read puts the file in place anew.
sub _spool_block {
    my ( $self, $start, $points, $bytes, $address, $width ) = @_;
    my $read = $self->{_read_back};
    return unless defined $read->{spool};
    my $per  = $self->_values_per_point;
    my $at   = ( $start - $read->{base} ) * 8 * $per;
    my $size = $points * $per * 8;
    if ( $at < 0 || $at > length $read->{spool} || length( $read->{spool} ) + $size > _spool_room($read) ) {
        delete $self->{_read_back};
        return;
    }
    if ( !defined $bytes ) {
        KELO::Native::load_ffi();
        $bytes = FFI::Platypus::Buffer::buffer_to_scalar( $address, $points * $per * $width );
    }
    my $doubles = $width == 8 ? substr( $bytes, 0, $size ) : pack 'd<*', unpack "f<@{[ $points * $per ]}", $bytes;
    substr( $read->{spool}, $at, length($doubles) ) = $doubles;
}

# What may be kept beside the file: as much as it holds (so that putting it
# in place anew costs no more than the reads it served), and at least 16 MB.
sub _spool_room {
    my ($read) = @_;
    return $read->{room} //= do {
        my $held = -s $read->{file}{_values}{FilePath} // 0;
        $held > 16 << 20 ? $held : 16 << 20;
    };
}

# Engines often learn how many points they write only by writing them, and
# formats refuse values past the number of points they were told: the count
# grows before a block would pass it. The file gets the real count at its close.
sub _declare_points {
    my ( $self, $method, $t, $h, $points ) = @_;
    return if $points <= ( $self->{_declared} // 0 );
    my $v = $self->{_values};
    return unless $v->{ChanType} eq 'SEQUENTIAL' && !$self->{_bursts_added};
    return unless KELO::Translators::exports( $t, 'PutNumberOfPoints' );
    KELO::Translators::call( $t, 'PutNumberOfPoints', $h, $points )
      or $self->_stop_if_refused( $self->{_output}, $method );
    $self->{_declared} = $points;
}

# The residue of a rainflow channel is a stack whose size the file keeps
# before its values: each block is added to the residue kept here and the
# whole residue is written again.
sub _write_residue {
    my ( $self, $method, $t, $h, $count, $ref, $width ) = @_;
    my $residue = $self->{_residue} //= [];
    push @$residue, $width == 8 ? unpack( "d<$count", $$ref ) : unpack( "f<$count", $$ref );
    my $total = @$residue;
    KELO::Translators::call( $t, 'PutNumberOfPoints', $h, $total )
      or $self->_fail( $method, undef, "the residue cannot hold $total values" );
    my $floats  = pack 'f<*', @$residue;
    my $pointer = KELO::Native::buffer_address($floats);
    my $written = KELO::Translators::call( $t, 'Put4ByteScaledBuffer', $h, $pointer, $total );
    $self->_fail( $method, undef, "only $written of $total residue values were written" )
      if $written < $total;
    $self->{_written} = $total;
    $self->{_values}{NumPoints} = $total;
    return $count;
}

sub keloChannelSetDataFloat {
    my ( $self, $count, $ref ) = @_;
    return $self->_write_block( 'keloChannelSetDataFloat', $count, $ref, 4, 'Put4ByteScaledBuffer' );
}

sub keloChannelSetDataDouble {
    my ( $self, $count, $ref ) = @_;
    return $self->_write_block( 'keloChannelSetDataDouble', $count, $ref, 8, 'Put8ByteScaledBuffer' );
}

sub keloChannelAddBurst {
    my ( $self, $base, $points, $pretrigger ) = @_;
    my ( $t, $h ) = $self->_output('keloChannelAddBurst');
    KELO::Translators::exports( $t, 'AddBurst' )
      or $self->_fail( 'keloChannelAddBurst', undef, "$t does not write bursts" );
    my $answer = KELO::Translators::call( $t, 'AddBurst', $h, $base, $points, $pretrigger );
    $self->_fail( 'keloChannelAddBurst', undef, "$t refused the burst at $base" ) unless $answer > 0;
    $self->{_bursts_added} = 1;
    return $self->_done($answer);
}

sub keloChannelSetBinValue {
    my ( $self, $value, @indices ) = @_;
    my ( $t, $h ) = $self->_output('keloChannelSetBinValue');
    my ( $address, $n ) = $self->_indices(@indices);
    KELO::Translators::call( $t, 'PutBinValue', $h, $value, $address, $n )
      or $self->_fail( 'keloChannelSetBinValue', undef, 'no such bin: ' . join( ', ', @$address[ 0 .. $n - 1 ] ) );
    return $self->_done(1);
}

# Many bins in one call, as keloChannelSetBinValue of each in turn: $$ref holds
# $count records of a double (the value) and $n int32 indices, little-endian.
# Stops at the first bin the translator refuses; the bins before it stay.
sub keloChannelSetBinValues {
    my ( $self, $count, $n, $ref ) = @_;
    my $method = 'keloChannelSetBinValues';
    $self->_fail( $method, undef, 'a block needs a count of 0 or more, 0 to 7 indices and a reference' )
      if !defined $count || $count < 0 || !defined $n || $n < 0 || $n > 7 || ref $ref ne 'SCALAR';
    $self->_fail( $method, undef, "the block holds fewer than $count bins" )
      if length($$ref) < $count * ( 8 + 4 * $n );
    return $self->_done(0) if $count == 0;
    my ( $t, $h ) = $self->_output($method);
    my ( $address, $used ) = $self->_indices;
    my $written =
      KELO::Translators::put_bin_values( $t, $h, $count, $n, $used, KELO::Native::buffer_address($$ref) );
    if ( $written < $count ) {
        my $record = 8 + 4 * $n;
        my ( undef, @indices ) = unpack "d< l<$n", substr( $$ref, $written * $record, $record );
        @$address[ 0 .. $n - 1 ] = @indices;
        $self->_fail( $method, undef, 'no such bin: ' . join( ', ', @$address[ 0 .. $used - 1 ] ) );
    }
    return $self->_done($count);
}

# Puts this channel's values written so far into its output file, so that a
# writer told of a full disk by the call that wrote is not told of success
# (engines, which write many small blocks, are told at the file's close).
# 0 when the file could not take them: the user was told why, and the file
# it was to replace stays.
sub FlushOutput {
    my ($self) = @_;
    my $file = $self->{_output} or return $self->_done(1);
    return $self->_done( $file->flush );
}

sub keloChannelWriteNumPoints {
    my ($self) = @_;
    my ( $t, $h ) = $self->_output('keloChannelWriteNumPoints');
    KELO::Translators::call( $t, 'PutNumberOfPoints', $h, $self->{_values}{NumPoints} );
    $self->{_declared} = $self->{_values}{NumPoints};
    return $self->_done(1);
}

1;
