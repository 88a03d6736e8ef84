// Generated setups: every section, key and value must come back from the
// XML form, byte for byte for canonical text, and messy spellings of the
// same setup (LF only, extra blank lines) must give the same canonical text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "testcontrol/ini_xml.h"
#include "testcontrol/xml_document.h"

using namespace testcontrol;

namespace {

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // A name: letters mostly, with the characters XML names cannot hold.
    std::string name(bool mayHoldUnderscore) {
        static const std::string alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 #:-.%\xb5\xe9";
        std::string n;
        int length = 1 + int(rng_() % 10);
        for (int i = 0; i < length; ++i) {
            char c = alphabet[rng_() % alphabet.size()];
            n += c;
        }
        if (mayHoldUnderscore && rng_() % 4 == 0)
            n += "_x" + std::to_string(rng_() % 3) + "Z";
        return n;
    }
    // Any byte but the line end.
    std::string value() {
        std::string v;
        int length = int(rng_() % 16);
        for (int i = 0; i < length; ++i) {
            char c = char(1 + rng_() % 255);
            if (c == '\n' || c == '\r')
                c = '"';
            v += c;
        }
        return v;
    }
    unsigned pick(unsigned n) { return unsigned(rng_() % n); }

  private:
    std::mt19937 rng_;
};

struct Section {
    std::string header;
    std::vector<std::pair<std::string, std::string>> keys;
};

std::vector<Section> generate(Generator& g) {
    std::vector<Section> sections;
    std::set<std::string> bases;
    int groups = 1 + int(g.pick(6));
    for (int s = 0; s < groups; ++s) {
        bool numbered = g.pick(2) == 0;
        std::string base = g.name(false);
        // A plain name must not read as numbered, and bases stay distinct.
        if (base.find('_') != std::string::npos || !bases.insert(base).second)
            continue;
        int count = numbered ? 1 + int(g.pick(4)) : 1;
        for (int k = 1; k <= count; ++k) {
            Section section;
            section.header = numbered ? base + "_" + std::to_string(k) : base;
            std::set<std::string> keys;
            int n = int(g.pick(6));
            for (int i = 0; i < n; ++i) {
                std::string key = g.name(true);
                if (key.find('=') == std::string::npos && keys.insert(key).second)
                    section.keys.emplace_back(key, g.value());
            }
            sections.push_back(section);
        }
    }
    return sections;
}

std::string canonical(const std::vector<Section>& sections) {
    std::string text;
    for (const Section& s : sections) {
        text += "[" + s.header + "]\r\n";
        for (const auto& [k, v] : s.keys)
            text += k + "=" + v + "\r\n";
        text += "\r\n";
    }
    return text;
}

// The same setup with LF line ends, blank lines after headers and between keys.
std::string messy(const std::vector<Section>& sections, Generator& g) {
    std::string text;
    for (const Section& s : sections) {
        text += "[" + s.header + "]\n";
        for (const auto& [k, v] : s.keys) {
            if (g.pick(3) == 0)
                text += "\n";
            text += k + "=" + v + (g.pick(2) ? "\r\n" : "\n");
        }
    }
    return text;
}

} // namespace

TEST(IniXmlProperty, GeneratedSetupsComeBackWhole) {
    // TZ_PROPERTY_CASES runs more cases by hand.
    const char* more = std::getenv("TZ_PROPERTY_CASES");
    const int cases = more ? std::atoi(more) : 3000;
    int faults = 0;
    std::size_t sectionCount = 0, keyCount = 0;
    for (int c = 0; c < cases; ++c) {
        Generator g(unsigned(c) * 7919u + 1);
        std::vector<Section> sections = generate(g);
        sectionCount += sections.size();
        for (const Section& s : sections)
            keyCount += s.keys.size();
        std::string ini = canonical(sections);
        XMLDoc doc;
        if (!doc.LoadXML(ConvertINIToXML("TCNSetup", ini))) {
            ADD_FAILURE() << "case " << c << ": " << doc.lastError() << "\n" << ini;
            ++faults;
            continue;
        }
        std::string back = ConvertXMLToINI(doc);
        if (back != ini) {
            ADD_FAILURE() << "case " << c << " changed:\n" << ini << "\n---\n" << back;
            ++faults;
        }
        XMLDoc messyDoc;
        ASSERT_TRUE(messyDoc.LoadXML(ConvertINIToXML("TCNSetup", messy(sections, g)))) << c;
        EXPECT_EQ(ConvertXMLToINI(messyDoc), ini) << "case " << c;
        if (faults > 5)
            break;
    }
    EXPECT_EQ(faults, 0);
    EXPECT_GT(keyCount, std::size_t(cases)); // the generator does make setups
    RecordProperty("sections", int(sectionCount));
    RecordProperty("keys", int(keyCount));
}
