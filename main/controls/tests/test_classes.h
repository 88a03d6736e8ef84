// The Kelo classes the controls' tests and screenshots declare in the real
// kernel: objects that describe their parameters as the editors read them.
#pragma once

namespace controls_test {

// Perl source held in a raw string, so its quotes and brackets need no escaping; the text must not
// contain the closing mark, and the final 1; makes it end in a true value. SheetOrder and
// DisplayOrder name properties by their exact keys, so a renamed property must be changed there
// too. Output and Fail are left out of TestSheet's DisplayOrder. Sizes has three Limits but two
// DisplayChoices, so L has no caption of its own. The run method returns _done(0) before touching
// Run when Fail is set; otherwise it puts "ran " in front, so "x" becomes "ran x", then "ran ran
// x".
inline const char* testClasses = R"PERL(
use KELO::Class;
KELO::Class::declare('KELO::TestLimit', type => 'TestLimit', properties => [
    SheetOrder => { Type => 'STRING', Order => 'COLLECTION', Default => [ 'Name', 'Min', 'Max' ] },
    Name  => { Type => 'STRING', Label => 'Channel' },
    Min   => { Type => 'DOUBLE', Label => 'Lower' },
    Max   => { Type => 'DOUBLE', Label => 'Upper' },
    Scale => { Type => 'STRING', DisplayType => 'LIST', Limits => [ 'lin', 'log' ],
               DisplayChoices => [ 'Linear', 'Log' ], Label => 'Scale' },
    On    => { Type => 'BOOL', Label => 'On' },
]);
KELO::Class::declare('KELO::TestLimits', type => 'TestLimits', properties => [
    Items => { Type => 'OBJECT', Order => 'COLLECTION' },
    SheetOrder => { Type => 'STRING', Order => 'COLLECTION', Default => [ 'Freq', 'Gain' ] },
    Freq => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Frequency' },
    Gain => { Type => 'DOUBLE', Order => 'COLLECTION', Label => 'Gain' },
]);
KELO::Class::declare('KELO::TestWorkspace', type => 'User', properties => [
    PrinterDeviceName => { Type => 'STRING', Default => '' },
    PrintMargins      => { Type => 'DOUBLE', Order => 'COLLECTION', Default => [ 500, 500, 500, 500 ] },
    PrintOrientation  => { Type => 'LONG', Default => 1 },
    PaperSize         => { Type => 'LONG', Default => 1 },
    PaperBins         => { Type => 'LONG', Default => 7 },
]);
KELO::Class::declare('KELO::TestChan', type => 'TestChan', properties => [
    ChanName => { Type => 'STRING' },
    FileName => { Type => 'STRING' },
]);
KELO::Class::declare('KELO::TestSheet', type => 'TestSheet', properties => [
    DisplayOrder => { Type => 'STRING', Order => 'COLLECTION', Default => [
        'Basics', 'Gain', 'Mode', 'Sizes', 'Input', 'Source', 'Picks', 'Enabled', 'Run',
        'Material', 'Tint', 'Face' ] },
    Basics   => { Type => 'LONG', DisplayType => 'GROUP', Label => 'Basics', Default => 1 },
    Gain     => { Type => 'DOUBLE', Label => 'Gain', Description => 'Amplifier gain', Default => 2.5 },
    Mode     => { Type => 'STRING', DisplayType => 'LIST', Limits => [ 'lin', 'log', 'db' ],
                  DisplayChoices => [ 'Linear', 'Log', 'Decibel' ], Label => 'Mode', Default => 'lin' },
    Sizes    => { Type => 'STRING', DisplayType => 'LIST', Limits => [ 'S', 'M', 'L' ],
                  DisplayChoices => [ 'Small', 'Medium' ], Label => 'Size', Default => 'S' },
    Input    => { Type => 'OBJECT', Order => 'COLLECTION', DisplayType => 'ICHANLIST', Label => 'Inputs' },
    Source   => { Type => 'LONG', DisplayType => 'CHANLIST', Label => 'Source channel', Default => 0 },
    Picks    => { Type => 'STRING', Order => 'COLLECTION', DisplayType => 'ORDEREDLIST',
                  DisplayChoices => [ 'Max', 'Min', 'Mean' ], Label => 'Statistics' },
    Enabled  => { Type => 'BOOL', Label => 'Enabled', Default => -1 },
    Run      => { Type => 'STRING', DisplayType => 'RESULT', Label => 'Run it', Default => '' },
    Material => { Type => 'STRING', DisplayType => 'FILE', FileFilter => 'Materials|*.mat',
                  Label => 'Material file', Default => '/data/steel.mat' },
    Tint     => { Type => 'LONG', DisplayType => 'COLOR', Label => 'Colour', Default => 255 },
    Face     => { Type => 'STRING', DisplayType => 'FONT', Label => 'Font',
                  Default => 'Liberation Sans|10|False|False|False|False|0' },
    Output   => { Type => 'STRING', Default => '' },
    Fail     => { Type => 'BOOL', Default => 0 },
]);
sub KELO::TestSheet::keloObjectRunEngine {
    my ($self) = @_;
    return $self->_done(0) if $self->Get('Fail');
    $self->Set( 'Run', 'ran ' . $self->Get('Run') );
    return $self->_done(1);
}
1;
)PERL";

} // namespace controls_test
