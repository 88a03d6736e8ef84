# A channel made for writing takes the count of its dimensions from its
# caller (a script's ChannelsCollection.AddNew): a count no channel can have
# is refused with words before anything is made for it.

use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;

use KeloTestClasses;
use KELO::Channel;

my $root = KELO->keloObjectNew();
my $made = sub { $root->ObjectNew( 'PackageName', 'KELO::Channel', 'DataModeType', $_[0], 'NumDims', $_[1] ) };

for my $case ( [ 'TIMHIS', 1 ], [ 'TIMHIS', 2 ], [ 'RANFLW', 3 ], [ 'PVMATR', 9 ] ) {
    my ( $mode, $dims ) = @$case;
    my $channel = $made->(@$case);
    is( scalar @{ $channel->Get('Dimensions') }, $dims, "$mode with $dims dimensions is made with each" );
}

my $before = KELO::Object::LiveCount();
for my $case ( [ 0, 'at least 1 dimension, not 0' ], [ -3, 'at least 1 dimension, not -3' ],
    [ 10, 'at most 9 dimensions, not 10' ], [ 2_000_000_000, 'at most 9 dimensions, not 2000000000' ] )
{
    my ( $dims, $words ) = @$case;
    ok( !eval { $made->( 'TIMHIS', $dims ); 1 }, "$dims dimensions: refused" );
    like( $@, qr/property 'NumDims': a channel has \Q$words\E/, "$dims dimensions: saying why" );
}
is( KELO::Object::LiveCount(), $before, 'a refused count leaves no object behind' );

done_testing();
