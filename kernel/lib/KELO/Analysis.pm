package KELO::Analysis;

# The base of every analysis class "KELO::Analysis::<Type>": the input channels,
# the output file, and the run sub that hands the object to the class's engine
# export (a native library of the install folder).

use strict;
use warnings;

use File::Basename qw(dirname);
use File::Spec;
use Scalar::Util qw(blessed);
use Time::HiRes ();

use KELO::ChannelsList;
use KELO::Class;
use KELO::DataFile;
use KELO::Message;
use KELO::Native;
use KELO::Object;
use KELO::Runs;

# A number outside a property's range is stored as given (a script's, a
# file's): the run refuses it, so what is saved is what was set.
KELO::Class::declare(
    'KELO::Analysis',
    type       => 'Analysis',
    ranges     => 'run',
    properties => [
        Channels     => { Type => 'OBJECT', Order => 'COLLECTION', Label => 'Input channels' },
        Output       => { Type => 'STRING', Default => '', Label => 'Output file' },
        Append       => { Type => 'BOOL',   Default => 0,  Label => 'Append to the output file' },
        ResultString => { Type => 'STRING', Default => '', Label => 'Result' },
        FileToAdd    => { Type => 'STRING', Default => '', Label => 'File to add' },
        DisplayOrder => { Type => 'STRING', Order => 'COLLECTION', Label => 'Parameters shown' },
    ],
    init => \&_display_order,
);

# The property sheet shows an analysis' parameters in the order of
# "DisplayOrder": the labelled properties of its class as declared. Objects
# (input channels, bins) have editors of their own and are left out.
sub _display_order {
    my ($self) = @_;
    my $class = KELO::Class::get( ref $self );
    my @shown = grep {
        my $declaration = $class->{declarations}{$_};
        $_ ne 'DisplayOrder' && defined $declaration->{Label} && $declaration->{Type} ne 'OBJECT'
    } @{ $class->{order} };
    $self->{_values}{DisplayOrder} = \@shown;
}

# The place of a dialog (twips) and whether it was open, for the classes
# whose objects hold a dialog's settings in the workspace without a
# "<Type>UI" class; unlabelled, so no property sheet lists them.
sub dialog_state_properties {
    return (
        DialogPosition => { Type => 'DOUBLE', Order => 'COLLECTION', Default => [ 0, 0, 0, 0 ] },
        DialogVisible  => { Type => 'BOOL',   Default => 0 },
    );
}

# A script or the program adds a file's channels to the inputs as to a channel list.
*AddFile = \&KELO::ChannelsList::AddFile;

# Runs the engine export of this object's class with the object's handle.
# True when the engine answers nonzero; an engine that fails has reported why.
# The run joins the execution history while its switch is on.
sub keloObjectRunEngine {
    my ($self) = @_;
    my $engine = KELO::Class::engine( ref $self )
      // $self->_fail( 'keloObjectRunEngine', undef, 'this analysis type has no engine' );
    my ( $library, $export ) = @$engine;
    return $self->_done(0) unless $self->dimensions_in_range;
    my $function = KELO::Native::function( $library, $export, ['uint32'], 'sint32' );
    my ( $started, $clock ) = ( time, Time::HiRes::time() );
    my $engine_run = sub { KELO::Native::with_handle( $self, sub { $function->call( $_[0] ) } ) };
    my $result     = $self->run_reading_inputs($engine_run);
    my $root = $self->root;
    my $history = $root && $root->{_values}{HistoryObj};
    $history->record( $self, $started, Time::HiRes::time() - $clock ) if $history;
    return $self->_done( $result ? 1 : 0 );
}

# False, saying which and why, when a histogram dimension the analysis holds
# has a number outside its range (a script's or a file's): the engines size
# their tables by the bin count.
sub dimensions_in_range {
    my ($self) = @_;
    my $dimensions = $self->{_values}{Dimensions} // return 1;
    my $position = 0;
    for my $dimension ( ref $dimensions eq 'ARRAY' ? @$dimensions : ($dimensions) ) {
        ++$position;
        next unless blessed $dimension && $dimension->isa('Analysis::HistDimension');
        my ( $name, $value, $takes ) = $dimension->range_refusal or next;
        KELO::Message::report( $self, 'ERROR',
            $self->not_done . ": $name of dimension $position is $value; it takes $takes." );
        return 0;
    }
    return 1;
}

# Runs $work (which reads the inputs and answers nonzero on success) unless an
# input cannot be read; its success does not stand when a read of an input was
# refused on the way (an engine may take a refused read for the end of its
# data): what it began writing is dropped, so an older result stays, and the
# user is told which file and why.
sub run_reading_inputs {
    my ( $self, $work ) = @_;
    # A run inside another (a writer's text output) is judged by the outer
    # one; an analysis that another run's script starts meanwhile (its form's
    # timer) is judged by itself.
    my $own = KELO::Runs::own();
    return $work->() if $own->{reading_inputs};
    local $own->{reading_inputs} = 1;
    return 0 unless $self->inputs_readable;
    my $root = $self->root;
    my %writing = map { $_ => 1 } $root ? KELO::Channel::own_output_files($root) : ();
    my ($before) = KELO::DataFile::refusals();
    my $result;
    my $ran = eval { $result = $work->(); 1 };
    my $error = $@;
    my ( $count, $reason ) = KELO::DataFile::refusals();
    if ( $count == $before ) {
        die $error unless $ran;
        return $result;
    }
    if ($root) {
        KELO::Channel::drop_output_file( $root, $_ )
          for grep { !$writing{$_} } KELO::Channel::own_output_files($root);
    }
    KELO::Message::report( $self, 'ERROR', $self->not_done . ": $reason." );
    return 0;
}

# What the user hears when a run did not give its result.
sub not_done {
    my ($self) = @_;
    return "$self->{_values}{ObjectType} gave no result";
}

# The channels a run reads: its inputs and any other channel it holds.
sub _channels_read {
    my ($self) = @_;
    return grep { blessed $_ && $_->isa('KELO::Channel') }
      map { ref $_ eq 'ARRAY' ? @$_ : $_ } values %{ $self->{_values} };
}

# False, saying which file and why, when a channel the run would read comes
# from a file that is no longer what it was when the channel was read: every
# read of it is refused, and the run would write an empty result over a good one.
sub inputs_readable {
    my ($self) = @_;
    for my $channel ( $self->_channels_read ) {
        my $file = $channel->{_values}{_InDataObj};
        next if !$file || $file->is_writing;
        my $change = $file->change // next;
        KELO::Message::report( $self, 'ERROR',
                $self->not_done
              . ": the data file '$file->{_values}{FilePath}' $change after its channels were read."
              . ' Reload the file and run again.' );
        return 0;
    }
    return 1;
}

# Every analysis class lives in KELO/Analysis/<Type>.pm beside this file.
for my $file ( sort glob( File::Spec->catfile( dirname(__FILE__), 'Analysis', '*.pm' ) ) ) {
    my ($type) = $file =~ m{([^/\\]+)\.pm$};
    require "KELO/Analysis/$type.pm";
}

# The program makes objects by their type name with "KELO::" in front; the
# histogram axis class is known by both names.
KELO::Class::declare( 'KELO::Analysis::HistDimension', isa => 'Analysis::HistDimension', type => 'HistDimension' )
  if KELO::Class::get('Analysis::HistDimension') && !KELO::Class::get('KELO::Analysis::HistDimension');

1;
