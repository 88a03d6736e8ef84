package KELO::Translators;

# The registry of data-file translators: the libraries of the install folder
# that export the data-mode interface. Files are probed in a fixed order (the
# loose probes last); a file is written by the translator its output type or
# extension names.

use strict;
use warnings;

use KELO::Native;

# name, read filter, write filter, output-type key, extensions it writes.
# A translator that only reads has no write filter.
my @TABLE = (
    [ 'QuvTranslator',    'Kavro Quv Files (*.QUV)|*.quv', undef, 'Quv', [] ],
    [ 'VeskTranslator',   'Kavro Quf Files (*.QUF)|*.quf', 'Kavro Quf Files (*.QUF)|*.quf', 'Quf', ['quf'] ],
    [ 'OvixTranslator',   'Ovix Files (*.DAT)|*.dat', undef, undef, [] ],
    [ 'MdasTranslator',   'MDAS Files (*.*)|*.*', 'MDAS Files (*.TH)|*.th', 'MDAS', ['th'] ],
    [ 'RpcTranslator',    'RPC III Files (*.RSP;*.DRV)|*.rsp;*.drv', 'RPC III Files (*.RSP)|*.rsp', 'RPCIII', [ 'rsp', 'drv' ] ],
    [ 'BrivoTranslator',  'Brivo Files (*.DAC;*.CYH)|*.dac;*.cyh', 'Brivo Files (*.DAC)|*.dac', 'DatBrivo', [ 'dac', 'cyh' ] ],
    [ 'WavTranslator',    'WAV Files (*.WAV)|*.wav', 'WAV Files (*.WAV)|*.wav', 'WAV', ['wav'] ],
    [ 'MatlabTranslator', 'MATLAB Files (*.MAT)|*.mat', 'MATLAB Files (*.MAT)|*.mat', 'Matlab', ['mat'] ],
    [ 'AsciiTranslator',  'ASCII Files (*.TXT;*.ASC;*.CSV)|*.txt;*.asc;*.csv', 'ASCII Files (*.TXT)|*.txt', 'DatASCII', ['txt'] ],
);

# A file of each translator's format, as a message names it.
my %FILE_KIND = (
    VeskTranslator   => 'a Quf file',
    MdasTranslator   => 'an MDAS file',
    RpcTranslator    => 'an RPC III file',
    BrivoTranslator  => 'a Tolva file',
    WavTranslator    => 'a WAV file',
    MatlabTranslator => 'a MATLAB file',
    AsciiTranslator  => 'an ASCII file',
);

sub file_kind { return $FILE_KIND{ $_[0] } // "a file of $_[0]" }

# Translators whose files lay out every channel in one scan: one sample rate
# and one length for all, taken from the first channel.
my %ONE_TIME_BASE = map { $_ => $FILE_KIND{$_} } qw(RpcTranslator WavTranslator MdasTranslator);

sub one_time_base { return $ONE_TIME_BASE{ $_[0] } }

# What histograms each translator's files keep: 2 every kind, 1 plain
# histograms but no rainflow matrix; the others hold time histories only.
# Named as a message names the format.
my %HOLDS_HISTOGRAMS = ( VeskTranslator => 2, AsciiTranslator => 2, BrivoTranslator => 1 );
my %FORMAT_NAME      = (
    RpcTranslator    => 'an RPC III file',
    WavTranslator    => 'a WAV file',
    MdasTranslator   => 'an MDAS file',
    MatlabTranslator => 'a MATLAB file',
    BrivoTranslator  => 'a Tolva file',
);

sub holds_histograms { return $HOLDS_HISTOGRAMS{ $_[0] } // 0 }
sub format_name      { return $FORMAT_NAME{ $_[0] } // "a $_[0] file" }

# Translators whose files keep a rainflow matrix's residue beside its counts.
my %KEEPS_RESIDUE = ( VeskTranslator => 1 );

sub keeps_residue { return $KEEPS_RESIDUE{ $_[0] } ? 1 : 0 }

# Translators whose buffer calls count points (NumDims-1 values each) rather
# than values; for a channel of two dimensions the two are the same.
my %COUNTS_POINTS = ( VeskTranslator => 1 );

sub counts_points { return $COUNTS_POINTS{ $_[0] } ? 1 : 0 }

# Signatures of the exports the kernel calls, by name.
my %SIGNATURE = (
    IsThisFileThisType             => [ [ 'uint32', 'string', 'sint32' ], 'sint32' ],
    OpenDataFile                   => [ [ 'uint32', 'string', 'sint32', 'sint32' ], 'sint32' ],
    CreateDataFile                 => [ [ 'uint32', 'string', 'sint32' ], 'sint32' ],
    CanWriteFile                   => [ [ 'uint32', 'string', 'sint32' ], 'sint32' ],
    CloseDataFile                  => [ [ 'sint32', 'sint32' ], 'void' ],
    FlushDataFile                  => [ ['sint32'], 'sint32' ],
    GetNumberOfChannels            => [ ['sint32'], 'sint32' ],
    SetCurrentLogicalChannel       => [ [ 'sint32', 'sint32' ], 'sint32' ],
    AddLogicalChannel              => [ ['sint32'], 'sint32' ],
    GetTestTitle                   => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    GetOperator                    => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    PutTestTitle                   => [ [ 'sint32', 'string' ], 'sint32' ],
    PutOperator                    => [ [ 'sint32', 'string' ], 'sint32' ],
    GetChannelName                 => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    PutChannelName                 => [ [ 'sint32', 'string' ], 'sint32' ],
    GetChannelType                 => [ ['sint32'], 'sint32' ],
    GetChannelBits                 => [ ['sint32'], 'sint32' ],
    PutChannelType                 => [ [ 'sint32', 'sint32' ], 'sint32' ],
    GetCurrentDataMode             => [ ['sint32'], 'sint32' ],
    PutCurrentDataMode             => [ [ 'sint32', 'sint32' ], 'sint32' ],
    GetCurrentDataModeType         => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    PutCurrentDataModeType         => [ [ 'sint32', 'string' ], 'sint32' ],
    GetCurrentRunAndPhysicalChannel => [ [ 'sint32', 'sint32*', 'sint32*' ], 'sint32' ],
    PutCurrentRunAndPhysicalChannel => [ [ 'sint32', 'sint32', 'sint32' ], 'sint32' ],
    GetNoOfDimensions              => [ ['sint32'], 'sint32' ],
    PutNoOfDimensions              => [ [ 'sint32', 'sint32' ], 'sint32' ],
    GetUnits                       => [ [ 'sint32', 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    PutUnits                       => [ [ 'sint32', 'sint32', 'string' ], 'sint32' ],
    GetLabels                      => [ [ 'sint32', 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    PutLabels                      => [ [ 'sint32', 'sint32', 'string' ], 'sint32' ],
    GetNumberOfPoints              => [ ['sint32'], 'sint32' ],
    PutNumberOfPoints              => [ [ 'sint32', 'sint32' ], 'sint32' ],
    GetSampleRate                  => [ [ 'sint32', 'float*' ], 'sint32' ],
    PutSampleRate                  => [ [ 'sint32', 'float' ], 'sint32' ],
    GetBaseTime                    => [ [ 'sint32', 'float*' ], 'sint32' ],
    PutBaseTime                    => [ [ 'sint32', 'float' ], 'sint32' ],
    GetAbsoluteMaxMin              => [ [ 'sint32', 'float*', 'float*' ], 'sint32' ],
    PutAbsoluteMaxMin              => [ [ 'sint32', 'float', 'float' ], 'sint32' ],
    GetUserDefinedMaxMin           => [ [ 'sint32', 'float*', 'float*' ], 'sint32' ],
    PutUserDefinedMaxMin           => [ [ 'sint32', 'float', 'float' ], 'sint32' ],
    PositionPointInChannel         => [ [ 'sint32', 'sint32', 'sint32' ], 'sint32' ],
    Get4ByteScaledBuffer           => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    Get8ByteScaledBuffer           => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    Put4ByteScaledBuffer           => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    Put8ByteScaledBuffer           => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    PositionPointInMessageChannel  => [ [ 'sint32', 'sint32', 'double' ], 'sint32' ],
    GetMessageInfo                 => [ [ 'sint32', 'double*', 'sint32*' ], 'sint32' ],
    GetMessageData                 => [ [ 'sint32', 'opaque', 'sint32' ], 'sint32' ],
    MessageAdvance                 => [ [ 'sint32', 'sint32' ], 'sint32' ],
    GetBinsInDimension             => [ [ 'sint32', 'sint32' ], 'sint32' ],
    PutBinsInDimension             => [ [ 'sint32', 'sint32', 'sint32' ], 'sint32' ],
    GetBinPosition                 => [ [ 'sint32', 'sint32', 'sint32', 'sint32', 'float*' ], 'sint32' ],
    PutBinPosition                 => [ [ 'sint32', 'sint32', 'sint32', 'sint32', 'float' ], 'sint32' ],
    GetBinValue                    => [ [ 'sint32', 'float*', 'sint32[7]', 'sint32' ], 'sint32' ],
    PutBinValue                    => [ [ 'sint32', 'float', 'sint32[7]', 'sint32' ], 'sint32' ],
    GetNextBinValue                => [ [ 'sint32', 'float*', 'sint32[7]', 'sint32' ], 'sint32' ],
    SetHistogramReadMode           => [ [ 'sint32', 'sint32' ], 'sint32' ],
    GetNumBursts                   => [ ['sint32'], 'sint32' ],
    GetBurstBase                   => [ [ 'sint32', 'sint32', 'double*' ], 'sint32' ],
    GetBurstPoints                 => [ [ 'sint32', 'sint32' ], 'sint32' ],
    GetBurstPreTriggerLength       => [ [ 'sint32', 'sint32' ], 'sint32' ],
    AddBurst                       => [ [ 'sint32', 'double', 'sint32', 'sint32' ], 'sint32' ],
    GetKeyWord                     => [ [ 'sint32', 'string', 'opaque', 'sint32' ], 'sint32' ],
    GetKeyWordGeneral              => [ [ 'sint32', 'string', 'opaque', 'sint32' ], 'sint32' ],
    PutKeyWord                     => [ [ 'sint32', 'string', 'string' ], 'sint32' ],
    PutKeyWordGeneral              => [ [ 'sint32', 'string', 'string' ], 'sint32' ],
    GetKeloDllDescriptionString    => [ [ 'opaque', 'sint32' ], 'sint32' ],
    GetOutputCapabilities          => [ ['opaque'], 'void' ],
);

# The output capabilities of translator $name, asked once: ten words, all 0
# for a translator that tells none.
my %capabilities;

sub _capabilities {
    my ($name) = @_;
    return @{ $capabilities{$name} //= do {
        my $record = pack 'l<10', (0) x 10;
        call( $name, 'GetOutputCapabilities', KELO::Native::buffer_address($record) )
          if exports( $name, 'GetOutputCapabilities' );
        [ unpack 'l<10', $record ];
    } };
}

# The most dimensions a channel written by translator $name has: word 4 of its
# output capabilities; formats that leave it 0 keep plain sequences of values.
sub max_dimensions {
    my $words = ( _capabilities( $_[0] ) )[4];
    return $words > 0 ? $words : 2;
}

# The most channels a file of translator $name holds: word 7 of its output
# capabilities; undef when it tells no bound.
sub max_channels {
    my $channels = ( _capabilities( $_[0] ) )[7];
    return $channels > 0 ? $channels : undef;
}

# The translators whose library is installed, in probe order.
sub installed {
    return grep { _is_installed( $_->[0] ) } @TABLE;
}

sub _is_installed {
    my ($name) = @_;
    return 0 unless defined $KELO::InstallDir && length $KELO::InstallDir;
    return -f "$KELO::InstallDir/lib$name.so";
}

sub read_filters { return map { $_->[1] } installed() }

sub write_filters { return map { $_->[2] } grep { defined $_->[2] } installed() }

sub output_types { return map { $_->[3] } grep { defined $_->[2] } installed() }

# True when the library exports $export (asked once per library and name).
my %exported;

sub exports {
    my ( $name, $export ) = @_;
    return $exported{"$name\0$export"} //= eval {
        my $ffi = KELO::Native::ffi($name);
        # A look-up that fails unloads a library no earlier look-up holds,
        # and its never-freed tables with it: hold it by the export every
        # translator has before asking for one it may not have.
        $ffi->find_symbol('IsThisFileThisType');
        $ffi->find_symbol($export);
    } ? 1 : 0;
}

# The address of export $export of translator $name, for native code that
# calls it many times in a loop; bound once, like the exports called from here.
# Dies when the translator does not export it.
my %address;

sub address {
    my ( $name, $export ) = @_;
    return $address{"$name\0$export"} //= do {
        my $address = eval { KELO::Native::ffi($name)->find_symbol($export) };
        die "KELO::Translators: '$name' has no export '$export'\n" unless $address;
        $address;
    };
}

# PutBinValue of translator $name for each of $count bin records at native
# address $block (a double value, then $n int32 indices), in keloapi's native
# loop: one foreign call per block instead of one per bin. The translator is
# told $used indices. Answers the number written before the first refused bin.
sub put_bin_values {
    my ( $name, $h, $count, $n, $used, $block ) = @_;
    my $loop = KELO::Native::function( 'keloapi', 'keloKernelPutBinValues',
        [ 'opaque', 'sint32', 'sint32', 'sint32', 'sint32', 'opaque' ], 'sint32' );
    return $loop->call( address( $name, 'PutBinValue' ), $h, $count, $n, $used, $block );
}

# Calls one export of a translator: call($name, $export, @arguments).
# Bound exports by "name\0export": a block read makes several calls, and
# finding the function again each time cost more than the call itself.
my %bound;

# Export $export of translator $name, bound once; its call method calls it.
sub bound {
    return $bound{"$_[0]\0$_[1]"} //= do {
        my ( $name, $export ) = @_;
        my $signature = $SIGNATURE{$export} or die "KELO::Translators: no signature for '$export'\n";
        KELO::Native::function( $name, $export, @$signature );
    };
}

sub call {
    my $function = $bound{"$_[0]\0$_[1]"} // bound( $_[0], $_[1] );
    return $function->call( @_[ 2 .. $#_ ] );
}

# The first installed translator that reads $path, asked on behalf of $caller
# (a keloapi handle); undef when none does.
sub probe {
    my ( $caller, $path ) = @_;
    for my $entry ( installed() ) {
        my $name = $entry->[0];
        return $name if call( $name, 'IsThisFileThisType', $caller, $path, length $path );
    }
    return undef;
}

# The translator that writes $path: the one of the output type when it is
# known, else the one of the file's extension (case ignored); undef for none.
sub writer_for {
    my ( $path, $output_type ) = @_;
    my @writers = grep { defined $_->[2] } installed();
    if ( defined $output_type && length $output_type ) {
        for my $entry (@writers) {
            return $entry->[0] if defined $entry->[3] && $entry->[3] eq $output_type;
        }
    }
    my ($extension) = $path =~ /\.([^.\/]+)\z/;
    return undef unless defined $extension;
    $extension = lc $extension;
    for my $entry (@writers) {
        return $entry->[0] if grep { $_ eq $extension } @{ $entry->[4] };
    }
    return undef;
}

1;
