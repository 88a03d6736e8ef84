package KELO::User;

# The per-user workspace: options, last-used folders, the two main channel
# lists, the test-control settings, per-type analysis defaults, and (only in
# the saved file) the open plots and user shortcuts. The program loads it
# from Users/<user>.cfg at start-up and saves it there at shutdown.

use strict;
use warnings;

use KELO::Class;
use KELO::ChannelsList;
use KELO::ObjectFileRescue;
use KELO::UserIcon;
use KELO::Object;

KELO::Class::declare(
    'KELO::TestControl',
    type       => 'TestControl',
    properties => [
        LocalIP       => { Type => 'STRING', Default => '', Label => 'Local address' },
        Timeout       => { Type => 'DOUBLE', Default => 10000, Label => 'Unit request time-out (ms)' },
        FCExecutables => { Type => 'STRING', Order => 'COLLECTION', Label => 'Test-control programs' },
        # The test-control panel's place (left, width, top, height) and the
        # widths of its five lists' columns, in twips.
        TCNPosition => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Test-control panel place' },
        map {
            ( "ColumnWidths$_" => { Type => 'DOUBLE', Order => 'COLLECTION', Label => "Column widths of list $_" } )
        } 1 .. 5,
    ],
    init => sub { $_[0]{_values}{FCExecutables} = [ '', '', '' ] },
);

# "NONE" marks a folder that was never chosen; start-up puts a default in its place.
my @folders = map { $_ => { Type => 'STRING', Default => 'NONE' } }
  qw(InputChannelsDir SaveChannelsDir XMLDir ScriptsDir VBIDEDir);

my %flag = ( Type => 'BOOL' );

# The analysis dialogs' settings: one object per analysis type, named as the
# program names the type's defaults, made when its dialog first opens.
my @dialog_settings = map { $_ => { Type => 'OBJECT', Label => "Settings of the $_ dialog" } }
  qw(WriteFile Playback StatisticsUI CalculatorUI TimeHistoryUI BurstHistoryUI PeakValleyUI
  PeakValleyMatrixUI RainflowUI TimeAtLevelUI FilterUI FFTUI MultiSplitterUI IFFTUI ResampleUI
  UpsampleUI RelativeDamageUI FRFUI AutoPowerUI RosetteUI StrainLifeUI StressLifeUI LoadLifeUI
  WeldLifeUI CrackGrowthUI MaterialsList);

KELO::Class::declare(
    'KELO::User',
    type       => 'User',
    properties => [
        ChannelsList           => { Type => 'OBJECT', Label => 'Channels list' },
        OutputChannelsList     => { Type => 'OBJECT', Label => 'Output channels list' },
        TestControl            => { Type => 'OBJECT', Label => 'Test control settings' },
        UserIcons              => { Type => 'OBJECT', Order => 'COLLECTION' },
        Plots                  => { Type => 'OBJECT', Order => 'COLLECTION' },
        AnalysisList           => { Type => 'STRING', Order => 'COLLECTION' },
        SaveDialogs            => { %flag, Default => 0,  Label => 'Reopen analysis dialogs' },
        SavePlots              => { %flag, Default => 0,  Label => 'Reopen plots' },
        SaveChannelsList       => { %flag, Default => -1, Label => 'Keep the channels list' },
        SaveOutputChannelsList => { %flag, Default => -1, Label => 'Keep the output channels list' },
        @folders,
        ReplaceCurrent      => { %flag, Default => 0 },
        ReplaceCurrentFiles => { %flag, Default => 0 },
        ChanListPosition    => { Type => 'DOUBLE', Order => 'COLLECTION' },
        ToolbarTags         => { Type => 'STRING', Order => 'COLLECTION' },
        RecentFiles         => { Type => 'STRING', Order => 'COLLECTION' },
        RecentScripts       => { Type => 'STRING', Order => 'COLLECTION' },
        RecentTCNFiles      => { Type => 'STRING', Order => 'COLLECTION' },
        MaxSubPlots         => { Type => 'LONG',   Default => 4,  Label => 'Sub-plots per plot' },
        BinDisplay          => { Type => 'STRING', Default => '' },
        HistogramDisplay    => { Type => 'LONG',   Default => 0 },
        '3DHistHAngle'      => { Type => 'DOUBLE', Default => 30 },
        '3DHistVAngle'      => { Type => 'DOUBLE', Default => 30 },
        TableRows           => { Type => 'LONG',   Default => 10 },
        TableCols           => { Type => 'LONG',   Default => 4 },
        CloseScriptPlayer   => { %flag, Default => 0 },
        MakeNewDirectory    => { %flag, Default => 0 },
        MultipleSetups      => { %flag, Default => 0 },
        AutoAllChannelTable => { %flag, Default => 0 },
        PromptBeforeStart   => { %flag, Default => -1 },
        MonitorsRemain      => { %flag, Default => 0 },
        PrinterDeviceName   => { Type => 'STRING', Default => '' },
        PrintOrientation    => { Type => 'LONG',   Default => 1 },
        PaperSize           => { Type => 'LONG',   Default => 1 },
        PaperBins           => { Type => 'LONG',   Default => 7 },
        PrintMargins        => { Type => 'DOUBLE', Order => 'COLLECTION' },
        HistogramsAsPercent => { %flag, Default => 0 },
        Prompt2DSplit       => { %flag, Default => -1 },
        UseOutputList       => { %flag, Default => 0 },
        Autoscale           => { %flag, Default => -1 },
        PlotFont            => { Type => 'STRING', Default => 'Courier New|10|False|False|False|False|0' },
        NewZoomWindows      => { %flag, Default => 0 },
        CrossHairDateTimeFlag => { %flag, Default => 0 },
        TitleChanOnlyFlag   => { %flag, Default => 0 },
        CopyAsPosition      => { Type => 'DOUBLE', Order => 'COLLECTION' },
        AddHeader           => { %flag, Default => -1 },
        AsData              => { %flag, Default => 0 },
        ByRows              => { %flag, Default => 0 },
        CreateGrid          => { Type => 'LONG',   Default => 0 },
        ExportPlotSize      => { Type => 'DOUBLE', Order => 'COLLECTION' },
        ExportPlotType      => { Type => 'STRING', Default => 'EMF', Limits => [ 'EMF', 'BMP', 'PLT' ] },
        AutomaticPlots      => { %flag, Default => 0 },
        AutomaticOutputNames => { %flag, Default => -1 },
        MaxMinStream        => { %flag, Default => 0 },
        CrossHairDateTimeFlag => { %flag, Default => 0 },
        TitleChanOnlyFlag   => { %flag, Default => 0 },
        @dialog_settings,
    ],
    init => sub {
        my ($self) = @_;
        my $v = $self->{_values};
        $v->{RecentFiles}      = [ ('') x 5 ];
        $v->{RecentScripts}    = [ ('') x 5 ];
        $v->{RecentTCNFiles}   = [ ('') x 5 ];
        $v->{ChanListPosition} = [ 0, 0, 0, 0, 0 ];
        $v->{CopyAsPosition}   = [ 0, 0, 0, 0 ];
        $v->{PrintMargins}     = [ 500, 500, 500, 500 ];    # thousandths of an inch
        $v->{ExportPlotSize}   = [ 6, 4 ];
        # A new user's workspace holds its lists and settings from the start.
        my $root = $self->root;
        $v->{ChannelsList}       = KELO::Object::create( 'KELO::ChannelsList', $root );
        $v->{OutputChannelsList} = KELO::Object::create( 'KELO::ChannelsList', $root );
        $v->{TestControl}        = KELO::Object::create( 'KELO::TestControl',  $root );
    },
);

1;
