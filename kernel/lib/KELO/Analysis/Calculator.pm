package KELO::Analysis::Calculator;

# The signal calculator (libKeloAnalysis): one new channel from an equation
# over the input channels, named Chan1 .. ChanN in the order of "Channels".

use strict;
use warnings;

use KELO::Class;

KELO::Class::declare(
    'KELO::Analysis::Calculator',
    isa        => 'KELO::Analysis',
    engine     => [ 'KeloAnalysis', 'CalculatorEngine' ],
    properties => [
        ID          => { Type => 'STRING', Default => 'Calc', Label => 'Name' },
        Description => { Type => 'STRING', Default => '',     Label => 'Description' },
        Units       => { Type => 'STRING', Default => '',     Label => 'Units' },
        UserMin     => { Type => 'DOUBLE', Default => 0,      Label => 'User minimum' },
        UserMax     => { Type => 'DOUBLE', Default => 0,      Label => 'User maximum' },
        Equation    => { Type => 'STRING', Default => 'Chan1', Label => 'Equation',
            Description => 'Operators | & == != < <= > >= >> + - * / ^ and unary - !; '
              . 'functions sqrt log log10 sin cos tan asin acos atan exp abs int diff integral dt; pi' },
        RecentEquations => { Type => 'STRING', Order => 'COLLECTION', Label => 'Recent equations' },
    ],
);

1;
