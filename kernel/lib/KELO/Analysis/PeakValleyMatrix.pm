package KELO::Analysis::PeakValleyMatrix;

# Ranges between consecutive reversals counted into PVMATR histograms (libZandrel).

use strict;
use warnings;

use KELO::Class;
use KELO::Analysis::PeakValley;

# Shared with the rainflow analysis: the matrix layout and its bins.
sub matrix_properties {
    return (
        KELO::Analysis::PeakValley::reversal_properties(),
        # In the order of the script enum tzMatrixTypes, whose values are positions here.
        MatrixType => { Type => 'STRING', Default => 'RangeMean', DisplayType => 'LIST',
            Limits => [qw(RangeMean RangeOnly ToFrom)], Label => 'Matrix type' },
        Dimensions => { Type => 'OBJECT', Order => 'COLLECTION', Label => 'Bins',
            Description => 'Element 0, an "Analysis::HistDimension", sets the bins of every axis' },
    );
}

# One bin layout, ready to edit.
sub add_bins {
    my ($self) = @_;
    $self->Set( 'Dimensions', [ $self->ObjectNew( 'PackageName', 'Analysis::HistDimension' ) ] );
}

KELO::Class::declare(
    'KELO::Analysis::PeakValleyMatrix',
    isa        => 'KELO::Analysis',
    engine     => [ 'Zandrel', 'PeakValleyMatrixEngine' ],
    properties => [ matrix_properties() ],
    init       => \&add_bins,
);

1;
