// The hardware and calibration texts of each module, and trigger texts.
#include "module_texts.h"
#include "ovix_writer.h"

#include <gtest/gtest.h>

namespace ovix_test {
namespace {

// A details record of length bytes with fields put at their offsets.
class Details {
  public:
    // The record gets its full length here, filled with zeros. The setters below write in place
    // and never grow it, so an offset plus its field must fit within length. Each setter returns
    // the object so that fields can be chained.
    explicit Details(size_t length) { record.data.assign(length, 0); }
    Details& u8(size_t at, uint8_t v) {
        record.data[at] = v;
        return *this;
    }
    Details& u16(size_t at, uint16_t v) {
        record.data[at] = uint8_t(v);
        record.data[at + 1] = uint8_t(v >> 8);
        return *this;
    }
    // Occupies six bytes from at on.
    Details& real6(size_t at, double v) {
        Bytes b;
        putReal6(b, v);
        std::copy(b.begin(), b.end(), record.data.begin() + long(at));
        return *this;
    }
    // The length byte goes to at and the characters follow from at + 1, without padding.
    Details& text(size_t at, const std::string& t) {
        record.data[at] = uint8_t(t.size());
        std::copy(t.begin(), t.end(), record.data.begin() + long(at) + 1);
        return *this;
    }
    ovix::Record record;
};

TEST(ModuleTexts, OneRowPerModule) {
    struct Case {
        const char* what;
        int type;
        Details details;
        const char* hardware;
        const char* calibration;
    };
    // Each row sets just the fields its texts depend on; the rest stay zero. In the analog rows
    // the word at 0 picks the second calibration value: 1 takes the scale factor at 14, 2 the span
    // at 35. Values appear right-aligned in seven characters, so 0.5 reads "    0.5". The two
    // pulse rows pin the ends of a reversed scale: a stored 0 shows as 100 and 255 as 0.
    Case cases[] = {
        {"analog", 2, Details(41).u16(0, 1).real6(2, 0.5).real6(14, 2), "None",
         "RefZero=    0.5 : ScaleFactor=      2"},
        {"analog, external span", 2, Details(41).u16(0, 2).real6(2, -1.25).real6(35, 10), "None",
         "RefZero=  -1.25 : ExtRefSpan=     10"},
        {"strain", 1,
         Details(44).u8(0, 1).real6(1, 0).real6(7, 1000).u8(27, 3).u8(28, 2).real6(30, 100).real6(
             36, 100),
         "Half      Bridge :   50.00K Shunt", "RefZero=      0 : IntRefSpan=   1000"},
        {"strain, no shunts", 1, Details(44).u8(27, 3).u8(28, 0), "Quarter Bridge : No GoodK Shunt",
         ""},
        {"pulse, smoothing 0", 5,
         Details(34).real6(2, 1).real6(20, 3).u8(26, 1).u8(27, 2).u16(28, 0),
         "Frequency/TTL/Switch/Smoothing=100", "RefZero=      1 : ScaleFactor=      3"},
        {"pulse, smoothing 255", 5, Details(34).u8(26, 2).u8(27, 1).u16(28, 255),
         "Pulse Width/AC Volts/Smoothing=  0", "RefZero=      0 : ScaleFactor=      0"},
        {"differential", 8, Details(43).u16(0, 1).real6(14, 4).u8(34, 2).u8(35, 3).u8(36, 1),
         "LoZ / 1.0  to .05 volts / Exc = ~5.0 volts", "RefZero=      0 : ScaleFactor=      4"},
        {"demonstration", 10, Details(78).u8(0, 2).real6(29, 3).u8(27, 5).text(35, "wave.dat"),
         "Waveform = 8 bit from (wave.dat)", "RefZero=      0 : ExtRefSpan=      3"},
        {"encoder", 11, Details(28).real6(2, 0.25).real6(20, 8), "",
         "RefZero=   0.25 : ScaleFactor=      8"},
        {"high-speed DSC", 13,
         Details(75).u16(0, 1).real6(2, 1).real6(20, 2).real6(63, 5).u8(46, 1).u8(47, 4).u8(48, 2),
         "HiZ / +/- 2V    to  30.0mV, 1gain=1 / Exc = +5V approx.",
         "RefP=      1 RefV=      5 SF=      2"},
        {"unknown module", 99, Details(4), "", ""},
    };
    // c.what names the failing row, since all rows share the same two checks.
    for (const Case& c : cases) {
        ovix::ModuleTexts texts = ovix::moduleTexts(c.type, c.details.record);
        EXPECT_EQ(texts.hardware, c.hardware) << c.what;
        EXPECT_EQ(texts.calibration, c.calibration) << c.what;
    }
}

TEST(ModuleTexts, MultiplexerAndArithmeticChannels) {
    // The hardware text is the string stored at 40, taken as it stands, while the calibration is
    // built from the numbers at 4 and 16.
    Details mux(81);
    mux.u16(0, 1).real6(4, 2).real6(16, 0.5).text(40, "Bridge module");
    ovix::ModuleTexts m = ovix::multiplexerTexts(mux.record);
    EXPECT_EQ(m.hardware, "Bridge module");
    EXPECT_EQ(m.calibration, "RefZero=      2 : ScaleFactor=    0.5");

    ovix::Record expression;
    // The control bytes and the zero fill behind the expression must shrink to the single space
    // after "A+B".
    std::string text = "A+B\x01\x02\x03";
    expression.data.assign(text.begin(), text.end());
    expression.data.resize(256, 0);
    EXPECT_EQ(ovix::arithmeticTexts(expression).calibration, "A+B ");
}

// GATE is padded to the seven letters of TRIGGER and ONESHOT so that the conditions line up. Mode
// 4 leaves the condition out, and an unknown mode gives an empty text.
TEST(ModuleTexts, TriggerTexts) {
    EXPECT_EQ(ovix::triggerText(1, "Ch3 > 5"), "   GATE if condition met: Ch3 > 5");
    EXPECT_EQ(ovix::triggerText(2, "x"), "TRIGGER if condition met: x");
    EXPECT_EQ(ovix::triggerText(3, "x"), "ONESHOT if condition met: x");
    EXPECT_EQ(ovix::triggerText(4, "x"), "ALWAYS ON ");
    EXPECT_EQ(ovix::triggerText(9, "x"), "");
}

} // namespace
} // namespace ovix_test
