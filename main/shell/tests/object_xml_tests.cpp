// Application.Obj2XML over a tree of kernel objects: values as escaped
// attributes in property order, objects as child elements, lists of objects
// inside an element named by the list, no element for a missing object.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "automation/arguments.h"
#include "automation/type_library.h"
#include "fakes.h"
#include "objects/kelo_api.h"
#include "shell/object_xml.h"
#include "vbrt/error.h"

namespace {

using vb::Variant;

// A class of the test's own, so the golden text does not follow the
// program's classes; its Fill makes a tree with awkward values.
const char* const testClasses = R"perl(
no warnings 'redefine';
unless (KELO::Class::get('KELO::XmlTest::Node')) {
KELO::Class::declare('KELO::XmlTest::Leaf', type => 'Leaf', properties => [
    Note => { Type => 'STRING', Default => '' },
    Next => { Type => 'OBJECT' },
]);
KELO::Class::declare('KELO::XmlTest::Plain', type => 'Plain', properties => [
    Note => { Type => 'STRING', Default => '' },
]);
KELO::Class::declare('KELO::XmlTest::Node', type => 'Node', properties => [
    Name   => { Type => 'STRING', Default => '' },
    Weight => { Type => 'DOUBLE', Default => 0 },
    Count  => { Type => 'LONG',   Default => 0 },
    Active => { Type => 'BOOL',   Default => 0 },
    Mode   => { Type => 'STRING', Default => 'a', DisplayType => 'LIST',
                Limits => [ 'a', 'b' ], DisplayChoices => [ 'Alpha', 'Beta' ] },
    Part   => { Type => 'OBJECT' },
    Parts  => { Type => 'OBJECT', Order => 'COLLECTION' },
    None   => { Type => 'OBJECT', Order => 'COLLECTION' },
]);
}
package KELO::XmlTest::Node;
use utf8;
sub Fill {
    my ($self) = @_;
    my $v = $self->{_values};
    $v->{Name} = qq{"Tom & Jerry" <µε>\tlast\r\n};
    $v->{Weight} = 2.5;
    $v->{Count} = -7;
    $v->{Active} = 1;
    $v->{Mode} = 'b';
    my $leaf = sub { KELO::Object::create('KELO::XmlTest::Leaf', $self->root, Note => $_[0]) };
    $v->{Part} = $leaf->('single');
    $v->{Parts} = [ $leaf->('first'), undef, $leaf->('third') ];
    $v->{Parts}[0]{_values}{Next} = $leaf->("a'b");
    return 1;
}
# A circle: the node holds itself.
sub Loop { my ($self) = @_; $self->{_values}{Part} = $self; return 1 }
sub Unloop { my ($self) = @_; $self->{_values}{Part} = undef; return 1 }
1;
)perl";

// What Fill's tree must become, byte for byte. Mode holds 'b' but is written as its display choice
// "Beta"; tab, CR and LF become &#9;, &#13; and &#10;, while the apostrophe in "a'b" stays, as the
// attributes stand in double quotes. The undef between the first and third Leaf leaves no trace,
// and the empty list None still gets its two tags.
const char* const expectedXml =
    "<Node ObjectType=\"Node\" Name=\"&quot;Tom &amp; Jerry&quot; &lt;\xC2\xB5\xCE\xB5&gt;&#9;last"
    "&#13;&#10;\" Weight=\"2.5\" Count=\"-7\" Active=\"True\" Mode=\"Beta\">\r\n"
    "<Leaf ObjectType=\"Leaf\" Note=\"single\">\r\n"
    "</Leaf>\r\n"
    "<Parts>\r\n"
    "<Leaf ObjectType=\"Leaf\" Note=\"first\">\r\n"
    "<Leaf ObjectType=\"Leaf\" Note=\"a'b\">\r\n"
    "</Leaf>\r\n"
    "</Leaf>\r\n"
    "<Leaf ObjectType=\"Leaf\" Note=\"third\">\r\n"
    "</Leaf>\r\n"
    "</Parts>\r\n"
    "<None>\r\n"
    "</None>\r\n"
    "</Node>\r\n";

// Gives each test a started session and a fresh, unfilled Node; a test calls Fill or Loop on it as
// needed.
class ObjectXmlTest : public shell_test::SessionTest {
  protected:
    // The order matters: the Perl text runs against the session's root handle, and it declares the
    // class that Create then names without the leading "KELO::".
    void SetUp() override {
        SessionTest::SetUp();
        shell_test::registerScriptClasses();
        start();
        session->RestoreSession("tester");
        ASSERT_EQ(keloObjectRunPerl(session->state.rootHandle, testClasses), 1);
        node = std::make_shared<objects::keloObject>();
        ASSERT_TRUE(node->Create("XmlTest::Node"));
    }
    // The node goes first, while the session it was created under still stands.
    void TearDown() override {
        node->Delete();
        SessionTest::TearDown();
    }
    // Calls the method by name through the type library, so failures arrive as the vb::Error a
    // script would meet.
    void obj2xml(Variant object, const std::string& file) {
        std::vector<Variant> args{std::move(object), Variant(file)};
        automation::typeLibrary().invoke(*session->app, "Obj2XML", automation::InvokeKind::Method,
                                         args);
    }
    // Binary mode and no trimming keep every \r\n for the comparison. A file that cannot be opened
    // reads as an empty string.
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Shared, because the tests also wrap it in a vb::ObjectRef to pass it as an argument.
    std::shared_ptr<objects::keloObject> node;
};

TEST_F(ObjectXmlTest, TheTreeIsWrittenAsEscapedXml) {
    ASSERT_TRUE(node->CallSub("Fill"));
    const auto file = home / "tree.xml";
    obj2xml(Variant(vb::ObjectRef(node)), file.string());
    EXPECT_EQ(read(file), expectedXml);
}

// Plain has no property of type OBJECT, hence the self-closed tag. A Leaf does have one, Next, and
// so gets a start and an end tag even when Next is unset, as the golden text shows.
TEST_F(ObjectXmlTest, AnObjectWithoutObjectsIsOneEmptyElement) {
    auto plain = std::make_shared<objects::keloObject>();
    ASSERT_TRUE(plain->Create("XmlTest::Plain"));
    EXPECT_EQ(shell::ObjectXmlText(plain->Handle()), "<Plain ObjectType=\"Plain\" Note=\"\"/>\r\n");
    // Handle 0 stands for no object and gives no text at all, not an empty element.
    EXPECT_EQ(shell::ObjectXmlText(0), "");
    plain->Delete();
}

// Three calls that must fail: a circle, a missing folder and Nothing. The first and the last aim
// at the same existing file, whose content is read again after them.
TEST_F(ObjectXmlTest, FailuresReachTheScriptAndKeepTheOldFile) {
    const auto file = home / "kept.xml";
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // call.
    std::ofstream(file) << "old";
    // Loop sets the node's Part to the node itself, so following the objects would never end.
    ASSERT_TRUE(node->CallSub("Loop"));
    try {
        obj2xml(Variant(vb::ObjectRef(node)), file.string());
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below sees only errors from the call.
        FAIL() << "a circle of objects was written";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("circle"), std::string::npos) << e.description();
    }
    // Opens the circle again, so that the next call meets only the missing folder and TearDown
    // deletes a node that no longer holds itself.
    ASSERT_TRUE(node->CallSub("Unloop"));
    EXPECT_EQ(read(file), "old");
    try {
        obj2xml(Variant(vb::ObjectRef(node)), (home / "no such folder" / "x.xml").string());
        FAIL() << "a file in a missing folder was written";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_NE(e.description().find("does not exist"), std::string::npos) << e.description();
    }
    try {
        // An empty reference is the script's Nothing. Here it must raise an error, although
        // ObjectXmlText answers handle 0 with an empty text.
        obj2xml(Variant(vb::ObjectRef()), file.string());
        FAIL() << "Nothing was taken for an object";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::errObjectRequired);
    }
    EXPECT_EQ(read(file), "old");
}

} // namespace
