/*
 * Exercises the XML document classes by loading short texts, changing them through XMLDoc and
 * XMLNode and comparing what is left. The helpers docOf and childNames turn a text into a document
 * and the children of a node into one comparable string. Children and attributes are numbered from
 * 1, while the tags of the browser model count from 0. Later tests save to gtest's temporary
 * folder and load the file again, to check that a refused save leaves the old file alone and that
 * an accepted one can be read back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>

#include "testcontrol/xml_browser_model.h"
#include "testcontrol/xml_document.h"
#include "vbrt/error.h"

using namespace testcontrol;
using vb::Variant;

namespace {

// A text that does not load is reported with the document's own error, and the test goes on with
// the document as it is.
std::shared_ptr<XMLDoc> docOf(const std::string& xml) {
    auto doc = std::make_shared<XMLDoc>();
    EXPECT_TRUE(doc->LoadXML(xml)) << doc->lastError();
    return doc;
}

// Joins the names with commas and no trailing one, such as "a,b,c"; a node without children gives
// an empty string.
std::string childNames(XMLNode& node) {
    std::string names;
    for (int32_t i = 1; i <= node.NumChildren(); ++i)
        names += node.Child(i)->NodeName() + (i < node.NumChildren() ? "," : "");
    return names;
}

// A string Variant makes a call look up by name, an int32_t one by number; the tests use both on
// the same methods.
Variant text(const char* s) {
    return Variant(std::string(s));
}

} // namespace

// Despite the name, nothing is exchanged: the later of the two children moves directly in front of
// the earlier. In a,b,c,d,e the call (2, 5) puts e before b and gives a,e,b,c,d. The order of the
// arguments does not matter: (4, 3) then moves c in front of b.
TEST(XmlDocument, SwapChildrenMovesTheLaterInFrontOfTheEarlier) {
    auto doc = docOf("<r><a/><b/><c/><d/><e/></r>");
    auto root = doc->Root();
    root->SwapChildren(2, 5);
    EXPECT_EQ(childNames(*root), "a,e,b,c,d");
    root->SwapChildren(4, 3);
    EXPECT_EQ(childNames(*root), "a,e,c,b,d");
    root->SwapChildren(1, 9); // past the end: nothing
    EXPECT_EQ(childNames(*root), "a,e,c,b,d");
}

// Two children are called CHAN, at 1 and 3. A lookup by name gives the last, 3, and it minds case,
// so "chan" gives 0 and removes nothing. Removing "CHAN" takes the one with n='2' and leaves
// n='1'.
TEST(XmlDocument, RemoveChildAndChildIndexTakeTheLastExactMatch) {
    auto doc = docOf("<r><CHAN n='1'/><X/><CHAN n='2'/><Y/></r>");
    auto root = doc->Root();
    EXPECT_EQ(root->ChildIndex("CHAN"), 3);
    EXPECT_EQ(root->ChildIndex("chan"), 0);
    root->RemoveChild(text("chan"));
    EXPECT_EQ(root->NumChildren(), 4);
    root->RemoveChild(text("CHAN"));
    EXPECT_EQ(childNames(*root), "CHAN,X,Y");
    EXPECT_EQ(root->Child(1)->AttributeValue(text("n")), "1");
    // Number 0 matches no child and is ignored. Number 2 then removes X from CHAN,X,Y.
    root->RemoveChild(Variant(int32_t(0)));
    root->RemoveChild(Variant(int32_t(2)));
    EXPECT_EQ(childNames(*root), "CHAN,Y");
}

TEST(XmlDocument, HeldWrappersStayOnTheirNodes) {
    auto doc = docOf("<r><a/><b/></r>");
    auto first = doc->SelectedNode("a");
    // Makes and drops 1500 wrappers of another node while the first is still held. If wrappers
    // were reused by count, the held one would end up on b.
    for (int i = 0; i < 1500; ++i)
        doc->SelectedNode("b");
    EXPECT_EQ(first->NodeName(), "a");
    auto root = doc->Root();
    auto one = root->Child(1), two = root->Child(2);
    // Two children asked for in one statement must get wrappers of their own, not one that moves
    // on to the second.
    EXPECT_NE(one, two);
    EXPECT_EQ(one->NodeName(), "a");
    EXPECT_EQ(two->NodeName(), "b");
}

// A wrapper can outlive its node. Removing a takes its child inner along, and the wrapper of inner
// then turns invalid: reading gives an empty name and no children, while writing throws.
TEST(XmlDocument, WrappersOfRemovedOrReloadedNodesPointNowhere) {
    auto doc = docOf("<r><a><inner/></a><b/></r>");
    auto inner = doc->SelectedNode("a/inner");
    ASSERT_TRUE(inner);
    doc->Root()->RemoveChild(text("a"));
    EXPECT_FALSE(inner->valid());
    EXPECT_EQ(inner->NodeName(), "");
    EXPECT_EQ(inner->NumChildren(), 0);
    EXPECT_THROW(inner->SetAttribute("k", "v"), vb::Error);

    auto b = doc->SelectedNode("b");
    // A successful load replaces the whole tree, so wrappers from the earlier one turn invalid
    // too.
    ASSERT_TRUE(doc->LoadXML("<other/>"));
    EXPECT_FALSE(b->valid());
    EXPECT_EQ(doc->Root()->NodeName(), "other");
}

TEST(XmlDocument, ChildPastTheEndIsHarmless) {
    auto doc = docOf("<r><a/></r>");
    // A number past the end gives an invalid wrapper and not a null pointer, so calls can be
    // chained on it. SelectedNode differs: it returns null when it finds nothing.
    auto none = doc->Root()->Child(5);
    EXPECT_FALSE(none->valid());
    EXPECT_EQ(none->AttributeValue(text("x")), "");
    EXPECT_FALSE(none->Child(1)->valid());
    EXPECT_THROW(none->AppendChild(*doc->NewNode("z")), vb::Error);
}

// An empty text, an unclosed element, a repeated attribute and a missing file each make the load
// return false. The tree is replaced only when the load succeeds, so the earlier root is still
// there after each failure.
TEST(XmlDocument, LoadXmlFailuresKeepTheRoot) {
    auto doc = docOf("<r/>");
    EXPECT_FALSE(doc->LoadXML(""));
    EXPECT_FALSE(doc->LoadXML("<unclosed>"));
    EXPECT_FALSE(doc->LoadXML("<r a='1' a='2'/>"));
    EXPECT_EQ(doc->Root()->NodeName(), "r");
    EXPECT_FALSE(doc->Load("/no/such/file.xml"));
    EXPECT_EQ(doc->Root()->NodeName(), "r");
}

TEST(XmlDocument, AttributesByNameAndNumber) {
    auto doc = docOf("<r k1='v1' k2='a&amp;b'>text</r>");
    auto root = doc->Root();
    EXPECT_EQ(root->NumAttributes(), 2);
    EXPECT_EQ(root->AttributeKey(2), "k2");
    // Asking for the key of a number past the end throws, whereas the value of an unknown name is
    // just an empty string.
    EXPECT_THROW(root->AttributeKey(3), vb::Error);
    EXPECT_EQ(root->AttributeValue(Variant(int32_t(2))), "a&b");
    EXPECT_EQ(root->AttributeValue(text("k1")), "v1");
    EXPECT_EQ(root->AttributeValue(text("none")), "");
    // One line per attribute: key, tab, value, CR LF. Values appear decoded, so a&amp;b reads a&b.
    EXPECT_EQ(root->AttributeTable(), "k1\tv1\r\nk2\ta&b\r\n");
    root->SetAttributeValue(text("k1"), "new");
    // SetAttributeValue changes only attributes that exist and throws for others. SetAttribute is
    // the call that adds one, at the end, which makes k3 number 3.
    EXPECT_THROW(root->SetAttributeValue(text("missing"), "x"), vb::Error);
    root->SetAttribute("k3", "3");
    EXPECT_EQ(root->AttributeValue(Variant(int32_t(3))), "3");
    EXPECT_EQ(root->NumChildren(), 1); // the text node
    root->ClearAttributes();
    EXPECT_EQ(root->NumAttributes(), 0);
}

TEST(XmlDocument, NewAndClonedNodesJoinTheTree) {
    auto doc = docOf("<r><a/><c/></r>");
    auto other = docOf("<o><sec k='v'><x/></sec></o>");
    auto root = doc->Root();

    auto b = doc->NewNode("b");
    // The second argument is the node to insert before. Child 2 is c at this point, so b lands
    // between a and c.
    root->InsertChild(*b, *root->Child(2));
    EXPECT_EQ(childNames(*root), "a,b,c");
    b->SetAttribute("added", "yes"); // the wrapper follows its node into the tree
    EXPECT_EQ(root->Child(2)->AttributeValue(text("added")), "yes");

    // A node of another document is copied first; appending the copy leaves the source document
    // with its own sec.
    auto copy = doc->CloneNode(*other->SelectedNode("sec"));
    root->AppendChild(*copy);
    EXPECT_EQ(childNames(*root), "a,b,c,sec");
    EXPECT_EQ(doc->SelectedNode("sec")->AttributeValue(text("k")), "v");
    EXPECT_EQ(other->Root()->NumChildren(), 1); // the source stays

    // Moving a node of the same document moves it.
    root->AppendChild(*root->Child(1));
    EXPECT_EQ(childNames(*root), "b,c,sec,a");
    // The root cannot go below its own child, as that would close the tree into a ring.
    EXPECT_THROW(root->Child(1)->AppendChild(*root), vb::Error);
}

// NewNode and SetAttribute take the names XML allows an element or an
// attribute and refuse any other with an error naming it, so that Save never
// writes a document that cannot be read again.
TEST(XmlDocument, NamesThatAreNoXmlNamesAreRefused) {
    auto doc = docOf("<r/>");
    // These cover a leading underscore, digits, dots and dashes after the first character, and
    // letters of more than one byte in UTF-8.
    const char* good[] = {"b", "_x", "a-1.2", "Ma\xC3\x9F", "\xE6\xB8\xAC\xE5\xAE\x9A"};
    for (const char* name : good) {
        doc->Root()->AppendChild(*doc->NewNode(name));
        doc->Root()->SetAttribute(name, "1");
    }
    // In turn: markup characters, spaces and slashes, a digit, dash or dot in front, broken UTF-8,
    // a control character, and colons that are doubled or have no proper name on both sides, as in
    // "a:1b".
    for (const char* name : {"x<y", "a b", "um/m", "1a", "-a", ".a", "a&b", "a\"", "\xC3", "a\xC3(",
                             "\xC0\x80", "a\x01", "a:b:c", ":a", "a:", "a:1b"}) {
        // Paired with the method name because the error has to begin with it. The lambdas hold
        // references to the loop's name, so they are called within the same round.
        const std::pair<const char*, std::function<void()>> calls[] = {
            {"NewNode", [&] { doc->NewNode(name); }},
            {"SetAttribute", [&] { doc->Root()->SetAttribute(name, "v"); }}};
        for (const auto& [method, call] : calls) {
            try {
                call();
                // Reached only if the call did not throw, which means a bad name was accepted.
                ADD_FAILURE() << method << " took " << name;
            } catch (const vb::Error& e) {
                EXPECT_NE(e.description().find(std::string(method) + ": \"" + name +
                                               "\" is no XML name"),
                          std::string::npos)
                    << e.description();
            }
        }
    }
    // The refused names must have left no trace: what is saved and read back holds the five good
    // elements and the five good attributes and nothing else.
    const std::string file = ::testing::TempDir() + "new_nodes.xml";
    doc->Save(file);
    XMLDoc again;
    ASSERT_TRUE(again.Load(file)) << again.lastError();
    EXPECT_EQ(childNames(*again.Root()), childNames(*doc->Root()));
    EXPECT_EQ(again.Root()->AttributeTable(), doc->Root()->AttributeTable());
    EXPECT_EQ(again.Root()->NumAttributes(), int32_t(std::size(good)));
    std::remove(file.c_str());
}

// What an XML 1.0 reader that knows namespaces refuses is never saved: a
// prefix no xmlns declares, a character XML 1.0 cannot hold (refused as it
// is given where it can be), with error 5 and words that name it; the file
// saved before stays as it was.
TEST(XmlDocument, ASavedDocumentIsOneThatXmlReadersRead) {
    const std::string file = ::testing::TempDir() + "readers.xml";
    // The build function starts from an empty <r/>. The refused text need only occur somewhere in
    // the error, so a case can give just its telling part.
    struct Case {
        const char* what;
        std::function<void(XMLDoc&)> build;
        const char* refused; // in the words of the error; null: saved
    };
    const Case cases[] = {
        {"an element of an unbound prefix",
         [](XMLDoc& d) { d.Root()->AppendChild(*d.NewNode("ns:n")); },
         "the element \"ns:n\" uses the prefix \"ns\", which no xmlns:ns declares"},
        {"an attribute of an unbound prefix", [](XMLDoc& d) { d.Root()->SetAttribute("a:b", "1"); },
         "the attribute \"a:b\" of the element \"r\" uses the prefix \"a\""},
        {"a prefix declared on an ancestor",
         [](XMLDoc& d) {
             // A declaration on the root covers the child, the child's own attribute and a
             // grandchild added later.
             d.Root()->SetAttribute("xmlns:ns", "urn:tz");
             auto n = d.NewNode("ns:n");
             n->SetAttribute("ns:unit", "mV");
             d.Root()->AppendChild(*n);
             d.Root()->Child(1)->AppendChild(*d.NewNode("ns:inner"));
         },
         nullptr},
        {"a prefix declared on the element itself, after its use",
         [](XMLDoc& d) {
             // The prefix is used before it is declared. This is accepted because prefixes are
             // checked at the save and not when a name is given, so a script may build in either
             // order.
             auto n = d.NewNode("ns:n");
             d.Root()->AppendChild(*n);
             n->SetAttribute("xmlns:ns", "urn:tz");
         },
         nullptr},
        {"a prefix declared for no namespace",
         [](XMLDoc& d) {
             d.Root()->SetAttribute("xmlns:ns", "");
             d.Root()->AppendChild(*d.NewNode("ns:n"));
         },
         "the attribute \"xmlns:ns\" of the element \"r\" declares its prefix for no namespace"},
        {"a prefix declared only on a sibling",
         [](XMLDoc& d) {
             // A declaration holds for its own element and what is inside it. The element ns:n
             // stands beside a and not within it, so its prefix stays undeclared.
             auto a = d.NewNode("a");
             a->SetAttribute("xmlns:ns", "urn:tz");
             d.Root()->AppendChild(*a);
             d.Root()->AppendChild(*d.NewNode("ns:n"));
         },
         "the element \"ns:n\" uses the prefix \"ns\""},
        {"xml:lang", [](XMLDoc& d) { d.Root()->SetAttribute("xml:lang", "de"); }, nullptr},
        {"a character reference XML 1.0 forbids, loaded",
         [](XMLDoc& d) { ASSERT_TRUE(d.LoadXML("<r a='x&#1;y'/>")); },
         "the value of the attribute \"a\" of the element \"r\" holds Chr(1) at character 2"},
        {"a text holding ChrW(&HFFFF), loaded",
         [](XMLDoc& d) { ASSERT_TRUE(d.LoadXML("<r><t>a&#xFFFF;</t></r>")); },
         "a text of the element \"t\" holds ChrW(&HFFFF) at character 2"},
        {"tabs, line ends and every other character",
         [](XMLDoc& d) {
             // Covers characters of up to four bytes. The last one is U+FFFD, directly below
             // U+FFFE, which the values further down show to be refused.
             d.Root()->SetAttribute("v", "a\tb\r\nc \xC2\xB5 \xF0\x9F\x98\x80 \xEF\xBF\xBD");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        // Puts a known file in place first, so that a refused save can be shown to leave it as it
        // was.
        XMLDoc saved;
        ASSERT_TRUE(saved.LoadXML("<old/>"));
        saved.Save(file);
        auto doc = docOf("<r/>");
        c.build(*doc);
        if (c.refused == nullptr) {
            EXPECT_NO_THROW(doc->Save(file)) << c.what;
            XMLDoc again;
            EXPECT_TRUE(again.Load(file)) << c.what;
            // An accepted document has replaced the old file, so the checks below apply to
            // refusals only.
            continue;
        }
        try {
            doc->Save(file);
            ADD_FAILURE() << c.what << ": saved";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 5) << c.what;
            EXPECT_NE(e.description().find(c.refused), std::string::npos)
                << c.what << ": " << e.description();
            EXPECT_NE(e.description().find("is not written"), std::string::npos) << c.what;
        }
        XMLDoc again;
        // The old root must still be there: a refusal may neither empty the file nor leave it half
        // written.
        ASSERT_TRUE(again.Load(file)) << c.what;
        EXPECT_EQ(again.Root()->NodeName(), "old") << c.what;
    }
    std::remove(file.c_str());

    // Characters XML 1.0 cannot hold are refused as they are given: a NUL
    // would cut the value, the others make the file unreadable.
    auto doc = docOf("<r a='1'/>");
    // Positions count characters, not bytes: in the last value the first character takes two
    // bytes, so the byte E4 stands at character 2. The first value needs its length of 5, or the
    // string would end at the NUL.
    const struct {
        std::string value;
        const char* said;
    } values[] = {
        {std::string("ab\0cd", 5), "holds Chr(0) at character 3"},
        {"x\x01", "holds Chr(1) at character 2"},
        {"\x1F", "holds Chr(31) at character 1"},
        {"\xEF\xBF\xBE", "holds ChrW(&HFFFE) at character 1"},
        {"\xC3\xA4\xE4", "holds the byte E4 at character 2, which begins no UTF-8 character"},
    };
    for (const auto& v : values) {
        // Tries a new attribute, an existing one, and the call that only changes existing ones.
        // The error of SetAttributeValue begins with "AttributeValue", so that is the name listed
        // here.
        const std::pair<const char*, std::function<void()>> calls[] = {
            {"SetAttribute", [&] { doc->Root()->SetAttribute("b", v.value); }},
            {"SetAttribute", [&] { doc->Root()->SetAttribute("a", v.value); }},
            {"AttributeValue", [&] { doc->Root()->SetAttributeValue(text("a"), v.value); }}};
        for (const auto& [method, call] : calls) {
            try {
                call();
                ADD_FAILURE() << method << " took " << v.said;
            } catch (const vb::Error& e) {
                EXPECT_EQ(e.number(), 5);
                EXPECT_NE(e.description().find(std::string(method) + ": the value of"),
                          std::string::npos)
                    << e.description();
                EXPECT_NE(e.description().find(v.said), std::string::npos) << e.description();
            }
        }
        // Neither call may leave something behind: b was not added and a still has its old value,
        // so the value is checked before the attribute is touched.
        EXPECT_EQ(doc->Root()->AttributeTable(), "a\t1\r\n");
    }
}

// Queries start at the document element, so "Main" finds its child without naming TCNSetup. No
// match, a malformed query and a document with no root all return null and do not throw.
TEST(XmlDocument, SelectedNodeFindsChildrenOfTheDocumentElement) {
    auto doc = docOf("<TCNSetup><Main a='1'/><NODEs><NODE/></NODEs></TCNSetup>");
    EXPECT_EQ(doc->SelectedNode("Main")->AttributeValue(text("a")), "1");
    EXPECT_EQ(doc->SelectedNode("NODEs")->NumChildren(), 1);
    EXPECT_EQ(doc->SelectedNode("Nothing"), nullptr);
    EXPECT_EQ(doc->SelectedNode("[[bad query"), nullptr);
    XMLDoc empty;
    EXPECT_EQ(empty.SelectedNode("Main"), nullptr);
}

// The items form a flat list with each parent ahead of its children. Texts and comments take a
// number as well, which is why b is 0:2 and not 0:1.
TEST(XmlBrowserModel, TreeTagsNameTheirNodes) {
    auto doc = docOf("<r><a k='1'><x/>text</a><!--note--><b/></r>");
    std::vector<XmlTreeItem> items = BuildXmlTree(doc->dom()->tree());
    std::vector<std::string> shown;
    for (const XmlTreeItem& i : items)
        shown.push_back(i.text + "=" + i.tag);
    EXPECT_EQ(shown, (std::vector<std::string>{"r=0", "a=0:0", "x=0:0:0", "#text=0:0:1",
                                               "#comment=0:1", "b=0:2"}));
    // The parent is a position in this list: x at 2 belongs to a at 1.
    EXPECT_EQ(items[2].parent, 1);
    pugi::xml_node element = doc->documentElement();
    EXPECT_EQ(std::string(NodeFromTag(element, "0:0:0").name()), "x");
    EXPECT_EQ(std::string(NodeFromTag(element, "0").name()), "r");
    // A path that leads to no child gives an empty node, which tests as false.
    EXPECT_FALSE(NodeFromTag(element, "0:7"));
    auto rows = AttributeRows(NodeFromTag(element, "0:0"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"k", "1"}));
    EXPECT_TRUE(AttributeRows(NodeFromTag(element, "0:1")).empty());
}

namespace {

// For 2 levels this gives <n><n></n></n>.
std::string nested(int levels) {
    std::string xml;
    for (int i = 0; i < levels; ++i)
        xml += "<n>";
    for (int i = 0; i < levels; ++i)
        xml += "</n>";
    return xml;
}

// Read in binary so that the comparison sees the line ends exactly as they were saved.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Each level is indented once more on a save: a document nested without end
// is refused with words at its load, and one built deeper by a script is
// written without indentation, so a save stays in proportion to the document.
TEST(XmlDocument, NestingIsBoundedAtLoadAndASaveStaysInProportion) {
    auto doc = std::make_shared<XMLDoc>();
    // Checks both sides of the limit: exactly kMostNestedLevels loads, one level more does not.
    EXPECT_TRUE(doc->LoadXML(nested(kMostNestedLevels))) << doc->lastError();
    EXPECT_FALSE(doc->LoadXML(nested(kMostNestedLevels + 1)));
    EXPECT_EQ(doc->lastError(), "elements are nested more than " +
                                    std::to_string(kMostNestedLevels) + " levels deep");
    EXPECT_FALSE(doc->LoadXML(nested(300000)));
    EXPECT_EQ(doc->Root()->NodeName(), "n"); // the document before stays

    const std::string path = ::testing::TempDir() + "tz_nested.xml";
    // A plain document keeps its tab indentation.
    auto plain = docOf("<r><a k='1'><b/></a></r>");
    plain->Save(path);
    EXPECT_EQ(readAll(path),
              "<?xml version=\"1.0\"?>\n<r>\n\t<a k=\"1\">\n\t\t<b />\n\t</a>\n</r>\n");

    // Built 20,000 deep by appending: written as held, about 8 bytes a level.
    // A save that indented it again would write 200 MB: a limit on file
    // sizes keeps such a fault from filling the disk (the write fails).
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    // The soft limit becomes 16 MiB, or stays lower if it already was; min keeps it from being
    // raised.
    limited.rlim_cur = std::min<rlim_t>(before.rlim_cur, 16u << 20);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // By default this signal ends the process. When it is ignored, a write past the limit fails
    // with an error that the test can report. The handler and the limit are both put back right
    // after the save.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    auto deep = docOf("<n/>");
    std::shared_ptr<XMLNode> at = deep->Root();
    // Each round appends one child and steps down into it, so the document ends with 20,001
    // elements, one inside the other.
    for (int i = 0; i < 20000; ++i) {
        auto child = deep->NewNode("n");
        at->AppendChild(*child);
        at = at->Child(1);
    }
    EXPECT_NO_THROW(deep->Save(path));
    std::signal(SIGXFSZ, oldHandler);
    ::setrlimit(RLIMIT_FSIZE, &before);
    const std::string written = readAll(path);
    // An element without indentation takes 7 bytes, <n> and </n>. The bound allows 8 for each plus
    // 64 for the declaration, 160,072 bytes in all, so even one tab per level on average would
    // exceed it many times over at this depth if it grew with the level.
    EXPECT_LT(written.size(), 20001u * 8 + 64);
    auto back = std::make_shared<XMLDoc>();
    EXPECT_FALSE(back->Load(path)); // deeper than a load takes, and said so
    EXPECT_NE(back->lastError().find("nested more than"), std::string::npos);
    std::remove(path.c_str());
}
