package KELO::Analysis::Filter;

# Butterworth or FIR filtering of each input channel, or, with
# "OnlyGetBuffers", the magnitude and phase preview of the design without
# writing a file (libMorvath).

use strict;
use warnings;

use KELO::Channel;
use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::Filter',
    isa        => 'KELO::Analysis',
    engine     => [ 'Morvath', 'FilterDesignEngine' ],
    properties => [
        FilterType => { Type => 'STRING', Default => 'Butterworth', DisplayType => 'LIST',
            Limits => [ 'Butterworth', 'FIR', 'Custom' ], Label => 'Filter type' },
        PassType => { Type => 'STRING', Default => 'Low Pass', DisplayType => 'LIST',
            Limits => [ 'Low Pass', 'High Pass', 'Band Pass', 'Band Stop' ], Label => 'Pass type' },
        Window => { Type => 'STRING', Default => 'Hanning', DisplayType => 'LIST',
            Limits => [ 'Uniform', 'Hanning', 'Hamming', 'FlatTop' ], Label => 'FIR window' },
        Order     => { Type => 'LONG', Default => 4, Limits => [ 1, 1000 ], Label => 'Order' },
        ZeroPhase => { Type => 'BOOL', Default => 0, Label => 'Zero phase' },
        Cutoff1   => { Type => 'DOUBLE', Default => 0.1, Limits => [ 0, 1 ], Label => 'Cutoff 1',
            Description => 'Fraction of the Nyquist frequency' },
        Cutoff2 => { Type => 'DOUBLE', Default => 0.5, Limits => [ 0, 1 ], Label => 'Cutoff 2',
            Description => 'Upper cutoff of band filters, fraction of the Nyquist frequency' },
        OnlyGetBuffers => { Type => 'BOOL', Default => 0, Label => 'Preview only' },
        PhaseBuffer => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Preview phase (degrees)' },
        MagBuffer   => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Preview magnitude (dB)' },
        FilterStatus => { Type => 'STRING', Default => '', Label => 'Design status',
            Description => '"OK", "NotStable" or "DataNotAvailable" after a preview' },
        AutoRegressiveCoeff => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Denominator' },
        MovingAvgCoeff      => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Numerator' },
    ],
);

# A filtering that ends early (stopped, a disk full, a failed write) leaves
# no part of its result: the files it began to write are dropped, and each
# file it was to replace stays as it was.
sub run_reading_inputs {
    my ( $self, $work ) = @_;
    my $root = $self->root;
    my %writing = map { $_ => 1 } $root ? KELO::Channel::own_output_files($root) : ();
    my $result = $self->SUPER::run_reading_inputs($work);
    return $result if $result || !$root;
    for my $key ( grep { !$writing{$_} } KELO::Channel::own_output_files($root) ) {
        # A write that failed is gone already, and stays known for the run's
        # end to tell.
        my $file = $root->{_output_files}{$key};
        KELO::Channel::drop_output_file( $root, $key ) if $file && !defined $file->failed;
    }
    return $result;
}

1;
