// The characters of a text: a valid UTF-8 sequence is one, every other byte
// is one. The block-wise counting must agree with a walk one character at a
// time on texts that mix both, with characters across the 64-byte blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "characters.h"
#include "vbrt/code_page.h"

namespace {

namespace chars = basic::characters;

TEST(Characters, SequencesThatAreUtf8AndThoseThatAreNot) {
    struct Case {
        std::string bytes;
        std::size_t length;
    } cases[] = {
        {"a", 1},
        {"\xC3\xBC", 2},         // ü
        {"\xE2\x82\xAC", 3},     // €
        {"\xF0\x9F\x98\x80", 4}, // an emoji
        {"\xED\x9F\xBF", 3},     // U+D7FF, the last before the surrogates
        {"\xF4\x8F\xBF\xBF", 4}, // U+10FFFF
        {"\xB0", 1},             // ° of Windows-1252: a lone continuation byte
        {"\xC3", 1},             // a lead at the end
        {"\xC3"
         "A",
         1}, // a lead without its continuation
        {"\xE2\x82"
         "A",
         1},                     // cut short
        {"\xC0\x80", 1},         // overlong
        {"\xC1\xBF", 1},         // overlong
        {"\xE0\x80\x80", 1},     // overlong
        {"\xED\xA0\x80", 1},     // a surrogate
        {"\xF0\x80\x80\x80", 1}, // overlong
        {"\xF4\x90\x80\x80", 1}, // past U+10FFFF
        {"\xF5\x80\x80\x80", 1},
        {"\xFF", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vb::characterLength(c.bytes, 0), c.length) << c.bytes;
}

TEST(Characters, BlocksAgreeWithAWalkOfEachCharacter) {
    const std::vector<std::string> pieces = {"a",
                                             "xyz",
                                             "\xC3\xBC",
                                             "\xC2\xB5",
                                             "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80",
                                             "\xED\x9F\xBF",
                                             "\xE0\xA4\x85",
                                             "\xB0",
                                             "\x80",
                                             "\xC3",
                                             "\xE2\x82",
                                             "\xF0\x9F",
                                             "\xC0\x80",
                                             "\xFF",
                                             "\xE9",
                                             "\xED\xA0\x80"};
    std::vector<std::string> texts;
    // Each piece at each place around the end of the first two blocks.
    for (const std::string& filler : {std::string("a"), std::string("\xC3\xBC")})
        for (const std::string& piece : pieces)
            for (std::size_t at = 118; at < 134; ++at) {
                std::string text;
                while (text.size() < at)
                    text += filler;
                texts.push_back(text.substr(0, at) + piece + "A" + std::string(80, 'x'));
            }
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // Mostly UTF-8, with the other bytes now and then, or often.
        int rareEvery = round % 3 == 0 ? 2 : round % 3 == 1 ? 40 : 1000;
        std::size_t size = random() % 600;
        while (text.size() < size) {
            std::size_t pick = random() % rareEvery == 0 ? random() % pieces.size() : random() % 5;
            text += pieces[pick];
        }
        texts.push_back(text);
    }
    for (std::size_t round = 0; round < texts.size(); ++round) {
        const std::string& text = texts[round];
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < text.size(); at += vb::characterLength(text, at))
            starts.push_back(at);
        ASSERT_EQ(chars::count(text), starts.size()) << round;
        for (std::size_t i = 0; i < starts.size(); ++i)
            ASSERT_EQ(chars::offsetOf(text, i), starts[i]) << round << " " << i;
        EXPECT_EQ(chars::offsetOf(text, starts.size()), text.size());
        std::size_t n = random() % (starts.size() + 1);
        EXPECT_EQ(chars::lastCharacters(text, n).size(),
                  text.size() - (n == 0 ? text.size() : starts[starts.size() - n]))
            << round;
        std::size_t next = 0;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            bool boundary = at == text.size() || (next < starts.size() && starts[next] == at);
            if (boundary && at < text.size())
                ++next;
            ASSERT_EQ(chars::isBoundary(text, at), boundary) << round << " " << at;
        }
    }
}

TEST(Characters, BytesThatAreNotUtf8ShowAsWindows1252) {
    EXPECT_EQ(chars::withCodePageCharacters("Temp\xB0"
                                            "C \x80 \xC3\xBC \x81"),
              "Temp°C € ü \xC2\x81");
    std::size_t at = 0;
    EXPECT_EQ(chars::decode("\x80", at), U'\u20AC');
    EXPECT_EQ(chars::upper("gr\xFC\xDF"
                           "e"),
              "GR\xDC\xDF"
              "E"); // ü to Ü, ß stays
    EXPECT_EQ(vb::toSystemCodePage("Gr\xC3\xBC\xC3\x9F"
                                   "e \xE2\x82\xAC \xCE\xA9 \xB0"),
              "Gr\xFC\xDF"
              "e \x80 ? \xB0");
    for (int byte = 0; byte < 256; ++byte) {
        std::string one(1, char(byte));
        EXPECT_EQ(vb::toSystemCodePage(vb::fromSystemCodePage(one)), one) << byte;
    }
}

} // namespace
