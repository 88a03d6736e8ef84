/*
 * Checks the conversion between INI text and XML in both directions. Several tests send INI text
 * through ConvertINIToXML, load the result into an XMLDoc and write it back with ConvertXMLToINI,
 * the path roundTrip wraps. Others stop halfway to look at the XML text, the loaded nodes or a
 * refused load, and the last two call the name encoder and the header parser directly. Text that
 * comes back has CRLF line ends and one blank line after each section, so expected strings are
 * written in that form.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "testcontrol/ini_xml.h"
#include "testcontrol/module_services.h"
#include "testcontrol/xml_document.h"

using namespace testcontrol;

namespace {

const std::filesystem::path kCorpusFolder =
    std::filesystem::path(TZ_SOURCE_DIR) / "main/testcontrol/tests/corpus";

// A failed load is recorded with EXPECT_TRUE because ASSERT_TRUE needs a function that returns
// void. The conversion back therefore still runs, and the caller's comparison may report a second
// failure for the same text.
std::string roundTrip(const std::string& ini, XMLDoc& doc) {
    EXPECT_TRUE(doc.LoadXML(ConvertINIToXML("TCNSetup", ini))) << doc.lastError();
    return ConvertXMLToINI(doc);
}

} // namespace

TEST(IniXml, CorpusSetupsComeBackByteForByte) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpusFolder)) {
        std::string ini = ReadTextFile(entry.path().string());
        ASSERT_FALSE(ini.empty()) << entry.path();
        XMLDoc doc;
        EXPECT_EQ(roundTrip(ini, doc), ini) << entry.path();
        ++files;
    }
    // Without this count an empty corpus folder would pass, since the loop would compare nothing.
    EXPECT_GE(files, 3);
}

TEST(IniXml, ElementTextHasTheAttributeForm) {
    // Both expected texts follow one pattern: the name and a blank, then a blank before each
    // attribute, then "/>". That gives two blanks after Main and one after Empty.
    std::string xml = ConvertINIToXML("R", "[Main]\r\nName=T1\r\nRate=100\r\n\r\n");
    EXPECT_EQ(xml, "<R>\r\n<Main  Name=\"T1\" Rate=\"100\"/>\r\n</R>\r\n\r\n");
    EXPECT_EQ(ConvertINIToXML("R", "[Empty]\n"), "<R>\r\n<Empty />\r\n</R>\r\n\r\n");
}

// Each INI text and the INI text the document gives back.
TEST(IniXml, ConversionKeepsWhatTheFileSays) {
    struct Case {
        const char* what;
        std::string ini, back;
    };
    // Members of a container get their number back from their place in it, not from the old
    // header. In the CHAN_2, CHAN_1, CHAN_3 case, CHAN_1 opens the container and CHAN_3 joins as
    // its second member, so it returns as CHAN_2, beside the first CHAN_2 that stayed outside.
    const Case cases[] = {
        {"quotes, ampersands and angle brackets", "[A]\nv=say \"x\" & <y>\n",
         "[A]\r\nv=say \"x\" & <y>\r\n\r\n"},
        {"'#' in a key", "[A]\nCh#1=5\n", "[A]\r\nCh#1=5\r\n\r\n"},
        {"a name whose number part is no number", "[Test_Info]\nk=1\n",
         "[Test_Info]\r\nk=1\r\n\r\n"},
        {"a section closes at the next header", "[A]\na=1\n[B]\nb=2\n",
         "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n\r\n"},
        {"a blank line after a header keeps the keys", "[A]\n\na=1\n\n\nb=2\n",
         "[A]\r\na=1\r\nb=2\r\n\r\n"},
        {"numbered sections gather in a container", "[CHAN_1]\nx=1\n[CHAN_2]\nx=2\n[CHAN_3]\nx=3\n",
         "[CHAN_1]\r\nx=1\r\n\r\n[CHAN_2]\r\nx=2\r\n\r\n[CHAN_3]\r\nx=3\r\n\r\n"},
        {"a numbered section before its first keeps its name",
         "[CHAN_2]\nx=2\n[CHAN_1]\nx=1\n[CHAN_3]\nx=3\n",
         "[CHAN_2]\r\nx=2\r\n\r\n[CHAN_1]\r\nx=1\r\n\r\n[CHAN_2]\r\nx=3\r\n\r\n"},
        {"later members join the container wherever they stand",
         "[N_1]\na=1\n[M]\nm=1\n[N_2]\na=2\n",
         "[N_1]\r\na=1\r\n\r\n[N_2]\r\na=2\r\n\r\n[M]\r\nm=1\r\n\r\n"},
        {"tabs and a stray CR inside a value", "[A]\nv=a\tb\rc\r\n", "[A]\r\nv=a\tb\rc\r\n\r\n"},
        {"keys and names that are no XML names", "[Gauge Table]\n2nd Gain=1\nk:x=2\n",
         "[Gauge Table]\r\n2nd Gain=1\r\nk:x=2\r\n\r\n"},
        {"text that looks like an escape", "[A]\n_x0041_=1\n", "[A]\r\n_x0041_=1\r\n\r\n"},
        {"no final line end", "[A]\na=1", "[A]\r\na=1\r\n\r\n"},
        {"'###' is an ordinary section", "[A]\na=1\n[###]\nb=2\n",
         "[A]\r\na=1\r\n\r\n[###]\r\nb=2\r\n\r\n"},
        {"comments and text before the first header are not kept", "stray\n[A]\n;note\na=1\n",
         "[A]\r\na=1\r\n\r\n"},
        {"a header with a blank after ']' is a key-less line", "[A]\na=1\n[B] \nb=2\n",
         "[A]\r\na=1\r\nb=2\r\n\r\n"},
        {"zero and leading-zero numbers keep their names", "[C_0]\na=1\n[C_01]\nb=2\n",
         "[C_0]\r\na=1\r\n\r\n[C_01]\r\nb=2\r\n\r\n"},
    };
    for (const Case& c : cases) {
        XMLDoc doc, again;
        EXPECT_EQ(roundTrip(c.ini, doc), c.back) << c.what;
        // The canonical text must be a fixed point: converting it again changes nothing, even
        // where the first pass renumbered sections.
        EXPECT_EQ(roundTrip(c.back, again), c.back) << c.what << ", a second time";
    }
}

// XML holds no NUL byte; a value cut at one would load as something the text
// does not say, so a text holding one has no XML form at all.
TEST(IniXml, ATextHoldingANulByteHasNoXmlForm) {
    // The lengths 17 and 9 count the NUL byte; without them std::string would stop at it and the
    // texts would hold none.
    for (const std::string text :
         {std::string("[A]\na=1\0tail\nb=2\n", 17), std::string("[A]\na=1\n\0", 9)}) {
        EXPECT_EQ(ConvertINIToXML("TCNSetup", text), "");
        XMLDoc doc;
        EXPECT_FALSE(doc.LoadXML(ConvertINIToXML("TCNSetup", text)));
    }
}

// Scripts' INI2XML writes a "#" of a key as "_" (the key comes back as
// "Ch_1"); setups keep theirs escaped, so that saving one keeps its keys.
TEST(IniXml, ScriptsSeeAHashInAKeyAsAnUnderscore) {
    const std::string ini = "[Main]\nCh#1=5\nA#B#C=x#y\n\n";
    EXPECT_EQ(ConvertINIToXML("R", ini, KeyHashes::Underscores),
              "<R>\r\n<Main  Ch_1=\"5\" A_B_C=\"x#y\"/>\r\n</R>\r\n\r\n");
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML(ConvertINIToXML("R", ini, KeyHashes::Underscores)));
    EXPECT_EQ(ConvertXMLToINI(doc), "[Main]\r\nCh_1=5\r\nA_B_C=x#y\r\n\r\n");
    XMLDoc setup;
    EXPECT_EQ(roundTrip(ini, setup), "[Main]\r\nCh#1=5\r\nA#B#C=x#y\r\n\r\n");
}

TEST(IniXml, ContainerHoldsTheSectionsAsElementsOfTheBaseName) {
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML(ConvertINIToXML("TCNSetup", "[CHAN_1]\nx=1\n[CHAN_2]\nx=2\n")));
    auto chans = doc.SelectedNode("CHANs");
    ASSERT_TRUE(chans);
    EXPECT_EQ(chans->NumChildren(), 2);
    // Child counts from 1, so this is the element made from [CHAN_2].
    EXPECT_EQ(chans->Child(2)->NodeName(), "CHAN");
    EXPECT_EQ(chans->Child(2)->AttributeValue(vb::Variant(std::string("x"))), "2");
}

TEST(IniXml, DuplicateKeysAreRefusedNotHalfKept) {
    XMLDoc doc;
    EXPECT_FALSE(doc.LoadXML(ConvertINIToXML("R", "[A]\nk=1\nk=2\n")));
    EXPECT_NE(doc.lastError().find("A/k"), std::string::npos);
}

TEST(IniXml, NamesEncodeAndDecode) {
    const char* names[] = {"Ch#1", "2nd", "a b", "_x0020_", "plain", "x-y.z", "-lead", "\xb5m"};
    // "_x0020_" is the trap here: left as it stands it would decode to a blank, so the encoder has
    // to escape text that already looks like an escape. Ordinary underscores, as in FS_Min_1
    // below, stay untouched.
    for (const char* n : names) {
        std::string encoded = EncodeXmlName(n);
        EXPECT_EQ(DecodeXmlName(encoded), n);
    }
    EXPECT_EQ(EncodeXmlName("Ch#1"), "Ch_x0023_1");
    EXPECT_EQ(EncodeXmlName("FS_Min_1"), "FS_Min_1");
}

TEST(IniXml, SectionHeaders) {
    struct Case {
        const char* line;
        const char* full;
        const char* base;
        int number;
    };
    // An empty fullName is the answer for a line that is no header, which includes text after the
    // closing bracket or a second "]". Number 0 means unnumbered, and the base is then the full
    // name; "[_1]" counts as such because nothing stands before its underscore.
    const Case cases[] = {{"[NODE_3]", "NODE_3", "NODE", 3},
                          {"[Main]", "Main", "Main", 0},
                          {"[Test_Info]", "Test_Info", "Test_Info", 0},
                          {"[]", "", "", 0},
                          {"[A] ", "", "", 0},
                          {"[A]b]", "", "", 0},
                          {"[_1]", "_1", "_1", 0}};
    for (const Case& c : cases) {
        SectionHeader h = ParseSectionHeader(c.line);
        EXPECT_EQ(h.fullName, c.full) << c.line;
        EXPECT_EQ(h.baseName, c.base) << c.line;
        EXPECT_EQ(h.number, c.number) << c.line;
    }
}
