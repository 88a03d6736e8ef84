// The channel list's table text as the program gets it: a KELO::ChannelsList
// of the staged kernel runs its engine sub, which builds the text natively,
// and "TableString" is read through keloapi. The golden text was made by the
// kernel's earlier builder, written in Perl, from the same channels.
#include <fstream>
#include <iterator>
#include <string>

#include "kelo_stack_gtest.h"

namespace {

using kelo_stack::expect;

// Channels with awkward metadata: tabs and line breaks in values, text in
// UTF-8 beside text of single bytes, numbers as Perl holds them, undefined
// values and references, keywords with blanks and non-ASCII names, a channel
// without dimensions, keywords or file. The list's own method puts them in.
const char* const awkwardChannels = R"perl(
no warnings 'redefine';
package TableTest::File;
sub new { my ($class, %kw) = @_; bless { _values => { AllFileKeywords => bless({ _values => {%kw} }, 'TableTest::File') } }, $class }
package KELO::ChannelsList;
use utf8;
sub TableTestFill {
    my ($l) = @_;
    my $make = sub { KELO::Object::create('KELO::Channel', $l->root, DataModeType => 'TIMHIS', NumDims => 2, @_) };
    my $a = $make->();
    my $av = $a->{_values};
    $av->{ChanName} = "tab\there";
    $av->{FullUnits} = "cr\r\nlf";
    $av->{TestTitle} = "µ-strain über";
    $av->{Operator} = "caf\xe9";    # one byte, not UTF-8
    $av->{NumPoints} = 12345;
    $av->{SampleRate} = 1 / 3;
    $av->{BaseTime} = 1e21;
    $av->{XLower} = -0.5;
    $av->{RunDescription} = undef;
    $av->{FullDescription} = [1, 2];
    $av->{''} = "empty-named";
    $av->{Title} = "\n";
    $av->{Dimensions}[0]{_values}{AxisUnits} = "s\tec";
    $av->{Dimensions}[0]{_values}{MaxValue} = 2.5;
    $av->{AllChannelKeywords}{_values}{'Gauge Factor'} = '2.1';
    $av->{AllChannelKeywords}{_values}{'Ünit'} = 'µε';
    $av->{_InDataObj} = TableTest::File->new(Site => "Proving\r\nGround", Rig => 7);
    my $b = $make->(ChanName => 'plain');
    $b->{_values}{Dimensions} = [];
    $b->{_values}{AllChannelKeywords} = undef;
    my $c = $make->(ChanName => '');
    $c->{_values}{_InDataObj} = TableTest::File->new();
    push @{ $l->{_values}{Channels} }, $a, $b, $c;
    $l->{_values}{ColumnKeys} = [
        'CHANPROP!_!ChanName', 'CHANPROP!_!FullUnits', 'CHANPROP!_!TestTitle',
        'CHANPROP!_!Operator', 'CHANPROP!_!NumPoints', 'CHANPROP!_!SampleRate',
        'CHANPROP!_!BaseTime', 'CHANPROP!_!XLower', 'CHANPROP!_!RunDescription',
        'CHANPROP!_!FullDescription', 'CHANPROP!_!', 'CHANPROP', '', '!_!ChanName',
        'NOFAMILY!_!ChanName', 'CHANPROP!_!Title', 'CHANPROP!_!NoSuchProperty',
        'DIMPROP!_!AxisUnits', 'DIMPROP!_!MaxValue', 'CHANKEY!_!Gauge Factor',
        'CHANKEY!_!Ünit', 'FILEKEY!_!Site', 'FILEKEY!_!Rig', 'FILEKEY!_!Missing',
    ];
    return 1;
}
# 1 when the numbers the table showed are still numbers only (not given a
# text of their own by the table), so the object file keeps them as numbers.
sub TableTestNumbersKept {
    my ($l) = @_;
    require B;
    my $v = $l->{_values}{Channels}[0]{_values};
    for my $name (qw(NumPoints SampleRate BaseTime)) {
        return 0 if B::svref_2object(\$v->{$name})->FLAGS & ( B::SVf_POK() | B::SVp_POK() );
    }
    return 1;
}
# Shapes the kernel never makes itself: no object at all in the list, and
# a channel whose dimensions and keywords are not objects.
sub TableTestHostile {
    my ($l) = @_;
    my $odd = KELO::Object::create('KELO::Channel', $l->root, DataModeType => 'TIMHIS', NumDims => 1, ChanName => 'odd');
    $odd->{_values}{Dimensions} = 'not a list';
    $odd->{_values}{AllChannelKeywords} = 'not an object';
    $odd->{_values}{_InDataObj} = [];
    $l->{_values}{Channels} = [ undef, 'text', $odd ];
    $l->{_values}{ColumnKeys} = [ 'CHANPROP!_!ChanName', 'DIMPROP!_!AxisUnits', 'CHANKEY!_!x', 'FILEKEY!_!x' ];
    return 1;
}
1;
)perl";

// Binary mode keeps each CR LF as stored. A file that cannot be opened gives an empty string
// rather than an error, so the caller has to check for that.
std::string golden(const std::string& name) {
    std::ifstream in(std::string(KELO_TABLE_GOLDEN) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own list under the kernel's root, with the Perl subs of awkwardChannels
// already defined. A test calls one of those subs to fill the list and then table() to build and
// read the text.
class ChannelTable : public ::testing::Test {
  protected:
    void SetUp() override {
        list_ = keloObjectNew(kelo_stack::root(), "KELO::ChannelsList");
        ASSERT_NE(list_, 0);
        // Must come before any TableTest sub is called, since running this text is what defines
        // them. The 1 expected here is the value of its last statement.
        ASSERT_EQ(keloObjectRunPerl(list_, awkwardChannels), 1);
    }
    // Google Test also calls this after a failed assertion in a test body, so the list is released
    // either way.
    void TearDown() override { keloObjectDelete(list_); }

    // Runs the engine anew on each call, so the text reflects the channels and keys as they are
    // now. A failed run is recorded but does not stop the test, and the text is still read.
    std::string table() {
        EXPECT_EQ(keloObjectCallSub(list_, "keloObjectRunEngine"), 1);
        return kelo_stack::text(list_, "TableString", -1, expect);
    }

    KeloHandle list_ = 0;
};

// The channels hold both flagged UTF-8 text and the single byte 0xE9 of "caf\xe9", so the first
// pass of the builder ends up mixed and the table is built a second time with Latin-1 widened.
TEST_F(ChannelTable, AwkwardMetadataGivesTheKernelsTextByteForByte) {
    ASSERT_EQ(keloObjectCallSub(list_, "TableTestFill"), 1);
    const std::string text = table();
    const std::string expected = golden("awkward_table.txt");
    // Stops here when the golden file is missing or empty, so that the failure names the cause and
    // not a long text difference.
    ASSERT_FALSE(expected.empty()) << "golden text missing";
    EXPECT_EQ(text, expected);
    // Has to follow table(): Perl can store a text form in a number when it is read as a string,
    // and this checks that the builder did that only on its scratch copy.
    EXPECT_EQ(keloObjectCallSub(list_, "TableTestNumbersKept"), 1);
    int32_t keys = 0, headings = 0;
    EXPECT_EQ(keloObjectGetSize(list_, "ColumnKeys", nullptr, -1, &keys), 1);
    EXPECT_EQ(keloObjectGetSize(list_, "ColumnHeadings", nullptr, -1, &headings), 1);
    // Keys without a known family, and even the empty key, still count as columns, so each needs a
    // heading to keep headings and cells lined up.
    EXPECT_EQ(headings, keys);
}

// Four keys give three tabs in every row. The undefined entry and the plain string are no hash
// references, so their rows are wholly empty; the third channel has a name, but its dimensions,
// keywords and file are of the wrong kind and leave the other three cells empty.
TEST_F(ChannelTable, ChannelsTheKernelNeverMakesGiveEmptyCells) {
    ASSERT_EQ(keloObjectCallSub(list_, "TableTestHostile"), 1);
    EXPECT_EQ(table(), "\t\t\t\r\n\t\t\t\r\nodd\t\t\t\r\n");
}

TEST_F(ChannelTable, AnEmptyListOrNoColumns) {
    // Nothing has been filled in yet: no channels means no rows, and so not even a line end.
    EXPECT_EQ(table(), "");
    ASSERT_EQ(keloObjectCallSub(list_, "TableTestFill"), 1);
    // Must follow TableTestFill, which sets the keys itself. The three channels stay, and each
    // still ends its row, which leaves three bare line ends.
    ASSERT_EQ(keloObjectClear(list_, "ColumnKeys", nullptr, -1), 1);
    EXPECT_EQ(table(), "\r\n\r\n\r\n");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    // The environment has to be registered before this call, as the fixture needs the kernel's
    // root. Google Test owns the environment and deletes it.
    return RUN_ALL_TESTS();
}
