// The characters of a text: a valid UTF-8 sequence is one, a marked
// character (three bytes, U+DC80 to U+DCFF) is one, every other byte is one.
// The block-wise counting must agree with a walk one character at a time on
// texts that mix them, with characters across the 64-byte blocks. Then the
// ways a String meets bytes: byte statements, text files and names, the
// program.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "characters.h"
#include "text_exchange.h"
#include "vbrt/array.h"
#include "vbrt/code_page.h"

namespace {

namespace chars = basic::characters;
namespace exchange = basic::exchange;

// A String holds surrogates (marked characters, halves of pairs ChrW made)
// as three bytes each; read from outside they are no UTF-8 but stray bytes.
TEST(Characters, SequencesThatAreUtf8AndThoseThatAreNot) {
    struct Case {
        std::string bytes;
        std::size_t length;
        std::size_t fromOutside = length;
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
        {"\xED\xA0\x80", 3, 1},  // a high surrogate
        {"\xED\xB2\x80", 3, 1},  // marked 0x80
        {"\xED\xB3\xBF", 3, 1},  // marked 0xFF
        {"\xED\xB1\xBF", 3, 1},  // U+DC7F: a low surrogate, no byte's mark
        {"\xED\xB4\x80", 3, 1},  // U+DD00
        {"\xED\xB2", 1},         // a mark cut short
        {"\xF0\x80\x80\x80", 1}, // overlong
        {"\xF4\x90\x80\x80", 1}, // past U+10FFFF
        {"\xF5\x80\x80\x80", 1},
        {"\xFF", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb::characterLength(c.bytes, 0), c.length) << c.bytes;
        EXPECT_EQ(vb::validLength(c.bytes, 0), c.fromOutside) << c.bytes;
    }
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
                                             "\xED\xA0\x80",
                                             "\xED\xB2\xB0",
                                             "\xED\xB3\xBF",
                                             "\xED\xB1\xBF",
                                             "\xED\xB4\x80",
                                             "\xED\xB2"};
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

// The index a String keeps beside it answers as a walk of its characters
// does (and knows when a marked character may be there), built once, as the text grows at its end (also where bytes added join
// the last ones into one character) and as characters are replaced in place
// by others of the same or another width.
TEST(Characters, PositionsKeptBesideAStringAgreeWithAWalkAsItChanges) {
    const std::vector<std::string> pieces = {
        "a", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xB2\xB0", "\xED\xA0\xBD",
        "xyz", "\xB0", "\xC3", "\xE2\x82", "\x82", "\xAC"};
    auto agree = [](const vb::Variant& v, const std::string& where) {
        const std::string& text = v.get<std::string>();
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < text.size(); at += vb::characterLength(text, at))
            starts.push_back(at);
        chars::Positions p(&v);
        ASSERT_EQ(p.count(), starts.size()) << where;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            ASSERT_EQ(p.offsetOf(i), starts[i]) << where << " " << i;
            ASSERT_EQ(p.charactersBefore(starts[i]), i) << where << " " << i;
        }
        ASSERT_EQ(p.offsetOf(starts.size()), text.size()) << where;
        ASSERT_NE(v.textIndex(), nullptr);
        if (vb::holdsMarked(text)) {
            ASSERT_TRUE(p.mayHoldMarked()) << where;
        }
    };
    std::mt19937 random(99);
    auto some = [&](std::size_t characters, bool ascii) {
        std::string out;
        for (std::size_t i = 0; i < characters; ++i)
            out += ascii ? std::string(1, char('a' + random() % 26))
                         : pieces[random() % 6]; // one character each
        return out;
    };
    for (int round = 0; round < 60; ++round) {
        const bool ascii = round % 3 == 0;
        vb::Variant v(some(random() % 700, ascii));
        agree(v, "made " + std::to_string(round));
        for (int step = 0; step < 20; ++step) {
            std::string& text = v.textToExtend();
            text += ascii && step < 10 ? some(random() % 90, true)
                                       : pieces[random() % pieces.size()];
            agree(v, "grown " + std::to_string(round) + "." + std::to_string(step));
        }
        for (int step = 0; step < 20; ++step) {
            std::size_t count = chars::count(v.get<std::string>());
            if (count == 0)
                break;
            std::size_t first = random() % count, n = 1 + random() % std::min<std::size_t>(150, count - first);
            chars::Positions p(&v);
            std::size_t from = p.offsetOf(first), old = p.offsetOf(first + n) - from;
            std::string with = some(n, ascii || step % 2 == 0);
            v.textToExtend().replace(from, old, with);
            chars::replacedInPlace(v, first, n, old, with.size());
            agree(v, "replaced " + std::to_string(round) + "." + std::to_string(step));
        }
        // A copy starts without it; a change through get drops it.
        vb::Variant copy = v;
        EXPECT_EQ(copy.textIndex(), nullptr);
        v.get<std::string>() += "x";
        EXPECT_EQ(v.textIndex(), nullptr);
    }
}

// Text read from outside: each UTF-8 sequence its character, every other
// byte past ASCII a marked character (in a line that is not UTF-8
// throughout, two bytes only for U+00A0 to U+017F); it goes back out as it
// came, and each other way out gives what the reader expects.
TEST(Characters, TextFromOutsideIsUtf8OrACharacterAByte) {
    struct Case {
        std::string bytes;      // as a file holds them
        std::size_t characters; // as the language counts them
        std::string shown;      // as the user reads it
    } cases[] = {
        {"Temp\xB0"
         "C",
         6, "Temp°C"},
        // A Windows-1252 line whose D8 B2 and DC BB would be UTF-8 alone.
        {"\x84Ma\xDF\x93 \xD8\xB2 \xDC\xBB stra\xDF"
         "e",
         18, "„Maß“ Ø² Ü» straße"},
        {"\xD8\xB2", 1, "\xD8\xB2"}, // alone it is UTF-8: one Arabic letter
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         5, "Grüße"},
        // The bytes a marked character is held as, read from a file: no
        // UTF-8, so three characters that write back as the three bytes.
        {"\xED\xB2\x80", 3, "í²€"},
        // UTF-8 beside a lone Windows-1252 byte: each reads as its character.
        {"\xC3\xA9 \xE9", 3, "é é"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e;Temp\xB0"
         "C",
         12, "Größe;Temp°C"},
        {"Gr\xC3\xB6\xC3", 4, "GröÃ"},        // cut inside a character
        {"\xE2\x82\xAC \xE9\xD8\xB2", 5, "€ éØ²"}, // three bytes are UTF-8, D8 B2 here not
        {"\xC2\x80\xB0", 3, "Â€°"},            // U+0080 in such a line is no character
        {"\xF0\x9F\x98\x80\xFF", 2, "😀ÿ"},
        {"\x81\x8D\x8F\x90\x9D", 5, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    };
    for (const auto& c : cases) {
        const std::string text = exchange::fromText(c.bytes);
        EXPECT_EQ(chars::count(text), c.characters) << c.bytes;
        EXPECT_EQ(exchange::toText(text), c.bytes) << c.bytes;
        EXPECT_EQ(exchange::shown(text), c.shown) << c.bytes;
        EXPECT_TRUE(exchange::isUtf8(exchange::shown(text))) << c.bytes;
        // It compares as the characters it shows, typed or read.
        EXPECT_EQ(vb::compareCharacters(text, c.shown), 0) << c.bytes;
    }
    // Every byte value, in one line that is no UTF-8, goes out as it came.
    std::string every;
    for (int byte = 1; byte < 256; ++byte)
        every += char(byte);
    EXPECT_EQ(chars::count(exchange::fromText(every)), every.size());
    EXPECT_EQ(exchange::toText(exchange::fromText(every)), every);
    // Random bytes, in pieces of a line that is or is not UTF-8: as they came.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        for (std::size_t n = random() % 300; n > 0; --n)
            bytes += char(random() % 4 == 0 ? random() % 128 : 0x80 + random() % 128);
        for (bool lineIsUtf8 : {false, true})
            ASSERT_EQ(exchange::toText(exchange::fromText(bytes, lineIsUtf8)), bytes) << round;
    }
}

// A byte statement reads each byte as a character that is Chr's of that
// byte and writes back as it, by Put or by Print #; it writes each character
// as its code page byte, whether it was typed, built or read, and one the
// code page lacks as its UTF-8 ("?" only where a character takes one byte).
TEST(Characters, ByteStatementsMoveAByteACharacter) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += char(byte);
    const std::string read = exchange::fromBytes(every);
    EXPECT_EQ(chars::count(read), 256u);
    EXPECT_EQ(exchange::toBytes(read), every);
    EXPECT_EQ(exchange::toText(read), every);
    for (int byte = 0; byte < 256; ++byte) {
        std::string chr;
        vb::appendCharacter(chr, vb::fromCodePageByte(static_cast<unsigned char>(byte)));
        ASSERT_EQ(vb::compareCharacters(chars::slice(read, std::size_t(byte), 1), chr), 0) << byte;
    }
    EXPECT_EQ(exchange::toBytes(exchange::fromText(every.substr(128))), every.substr(128));
    EXPECT_EQ(exchange::toBytes("é€µ Ω😀"), "\xE9\x80\xB5 \xCE\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(exchange::toBytes("é€µ Ω😀", true), "\xE9\x80\xB5 ??");
    EXPECT_EQ(exchange::toBytes(exchange::fromText("\xE9\x80")), "\xE9\x80");
    // Codes side by side that would form UTF-8 stay apart.
    EXPECT_EQ(chars::count(exchange::fromBytes("\xC3\xA9\xE2\x82\xAC")), 5u);
}

TEST(Characters, MarkedCharactersCompareAndChangeCaseAsTheirCharacters) {
    const std::string line = exchange::fromText("gr\xFC\xDF"
                                                "e \xFF \x80");
    EXPECT_EQ(vb::compareCharacters(line, "grüße ÿ €"), 0);
    EXPECT_LT(vb::compareCharacters(line, "grüße ÿ €x"), 0);
    EXPECT_GT(vb::compareCharacters(exchange::fromText("\x80"), "z"), 0); // € sorts past z
    EXPECT_EQ(chars::compareText(line, "GRÜSSE Ÿ €"), 1);                 // ß is no ss
    EXPECT_EQ(chars::compareText(line, "GRÜßE Ÿ €"), 0);
    // A marked letter stays marked in the other case (ÿ to Ÿ is 9F in the
    // code page), so the changed line writes back in its own code page.
    EXPECT_EQ(exchange::toText(chars::upper(line)), "GR\xDC\xDF"
                                                    "E \x9F \x80");
    EXPECT_EQ(exchange::toText(chars::lower(exchange::fromText("\xDC \x9F"))), "\xFC \xFF");
    std::size_t at = 0;
    EXPECT_EQ(chars::decode(exchange::fromText("\x93"), at), U'\u201C');
    EXPECT_TRUE(vb::holdsMarked(line));
    EXPECT_TRUE(vb::holdsMarked("stray \xB0"));
    EXPECT_FALSE(vb::holdsMarked("Grüße €"));
}

// The program takes a value's texts (also in an array) as UTF-8, a marked
// character as its character; a file name keeps a marked character's byte,
// so a name the disk gave finds its file. A text the program gives back that
// is no UTF-8 reads as a file's text does.
TEST(Characters, ValuesCrossToTheProgramAsUtf8AndFileNamesKeepTheirBytes) {
    vb::Array names = vb::Array::vector(vb::VarType::Variant, 0, 2);
    names.set(0, vb::Variant(exchange::fromText("Mess\xFC"
                                                "ng.quf")));
    names.set(1, vb::Variant(int32_t(7)));
    names.set(2, vb::Variant("T" + exchange::fromBytes("\xB0") + "C"));
    const vb::Variant sent = exchange::valueToProgram(vb::Variant(names));
    EXPECT_EQ(sent.array().get(0).get<std::string>(), "Messüng.quf");
    EXPECT_EQ(sent.array().get(1).get<int32_t>(), 7);
    EXPECT_EQ(sent.array().get(2).get<std::string>(), "T°C");
    const vb::Variant named = exchange::valueToProgram(vb::Variant(names), true);
    EXPECT_EQ(named.array().get(0).get<std::string>(), "Mess\xFC"
                                                       "ng.quf");
    // Half a pair alone is no UTF-8: the program takes U+FFFD.
    EXPECT_EQ(exchange::shown("a\xED\xA0\xBD"), "a\xEF\xBF\xBD");
    const vb::Variant back = exchange::valueFromProgram(vb::Variant(std::string("T\xB0"
                                                                                "C")));
    EXPECT_EQ(chars::count(back.get<std::string>()), 3u);
    EXPECT_EQ(exchange::toText(back.get<std::string>()), "T\xB0"
                                                         "C");
    EXPECT_EQ(exchange::shown(back.get<std::string>()), "T°C");
}

} // namespace
