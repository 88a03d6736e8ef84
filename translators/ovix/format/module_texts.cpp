/*
 * Turns the binary details of a channel into the hardware and calibration texts shown for it.
 * moduleTexts picks the record layout by module type; each layout reads numbers and choice codes
 * at fixed offsets, and the codes select the wording and which numbers appear. Calibration numbers
 * are written by sevenCharacters, so they take at least seven places. Multiplexer and arithmetic
 * channels have entry points of their own, since their records are laid out differently.
 */
#include "module_texts.h"

#include <cmath>

namespace ovix {

namespace {

std::string n7(double x) {
    return sevenCharacters(x);
}

// Callers read the mode at the width their record stores it in, one, two or four bytes, and the
// Real6 numbers follow directly after. A mode other than 1 or 2 drops the whole text, RefZero
// included.
std::string refZeroScaleOrSpan(int mode, double refZero, double scaleFactor, double span) {
    std::string text = "RefZero=" + n7(refZero);
    if (mode == 1)
        return text + " : ScaleFactor=" + n7(scaleFactor);
    if (mode == 2)
        return text + " : ExtRefSpan=" + n7(span);
    return "";
}

// Codes count from 1: value 1 gives the first text, while 0 or a value past the end gives
// otherwise.
const char* pick(int value, std::initializer_list<const char*> texts, const char* otherwise) {
    int i = 1;
    for (const char* t : texts) {
        if (i++ == value)
            return t;
    }
    return otherwise;
}

ModuleTexts strain(const Record& d) {
    ModuleTexts t;
    int mode = d.u8(0);
    double refZero = d.real6(1), span = d.real6(7);
    // Both modes show the same number as the span; the mode just decides whether it is labelled
    // internal or external.
    if (mode == 1 || mode == 2)
        t.calibration =
            "RefZero=" + n7(refZero) + (mode == 1 ? " : IntRefSpan=" : " : ExtRefSpan=") + n7(span);
    int bridge = d.u8(28);
    // Unlike the codes given to pick, the bridge code counts from 0 and indexes the array
    // directly.
    const char* bridges[] = {"Quarter", "3Wire Qtr", "Half     ", "Full     "};
    t.hardware = (bridge <= 3 ? bridges[bridge] : "None");
    t.hardware += " Bridge : ";
    double a = d.real6(30), b = d.real6(36);
    switch (d.u8(27)) {
    case 1:
        t.hardware += fixed(a, 7, 2);
        break;
    case 2:
        t.hardware += fixed(b, 7, 2);
        break;
    case 3:
        // Both resistors in parallel: 100 and 50 give "  33.33". Two zeros are caught first,
        // because they would divide 0 by 0.
        t.hardware += (a == 0 && b == 0) ? std::string("No Good") : fixed(a * b / (a + b), 7, 2);
        break;
    default:
        break;
    }
    t.hardware += "K Shunt";
    return t;
}

ModuleTexts pulse(const Record& d) {
    ModuleTexts t;
    t.calibration = "RefZero=" + n7(d.real6(2)) + " : ScaleFactor=" + n7(d.real6(20));
    int setting = d.u16(28);
    // The setting runs against the percentage: 255 is 0 % and 0 is 100 %. The half is added before
    // rounding to even, so 100 gives 100.5 and stays 100, while setting 127 gives 50.196, then
    // 50.696, and shows 51.
    double smoothing = roundHalfEven(roundToReal6((255.0 - setting) * 100.0 / 255.0) + 0.5);
    t.hardware = std::string(d.u8(26) == 1 ? "Frequency" : "Pulse Width") + "/" +
                 (d.u8(27) == 1 ? "AC Volts" : "TTL/Switch") + "/" +
                 "Smoothing=" + fixed(smoothing, 3, 0);
    return t;
}

ModuleTexts differential(const Record& d) {
    ModuleTexts t;
    t.calibration = refZeroScaleOrSpan(d.u16(0), d.real6(2), d.real6(14), d.real6(37));
    int range = d.u8(34), input = d.u8(36);
    // The excitation codes differ from those in highSpeed: 3 means "~5.0 volts" here and "1.0
    // milliamperes" there, so the two lists cannot be shared.
    std::string exc =
        pick(d.u8(35), {"2.5 volts", "+- 2.5 volts", "~5.0 volts", "1.0 milliamperes", "NONE"}, "");
    if (input == 1)
        t.hardware = std::string("LoZ / ") +
                     pick(range,
                          {"10.0 to .5 volts", "1.0  to .05 volts", ".1   to .005 volts",
                           ".01  to .0005 volts"},
                          "") +
                     " / Exc = " + exc;
    else if (input == 2)
        t.hardware = std::string("HiZ / ") +
                     pick(range,
                          {" 2.5  to .125 volts", ".25   to .0125 volts", ".025  to .00125 volts",
                           ".0025 to .000125 volts"},
                          "") +
                     " / Exc = " + exc;
    return t;
}

ModuleTexts highSpeed(const Record& d) {
    ModuleTexts t;
    int mode = d.i16(0);
    double refPoint = d.real6(2), scale = d.real6(20), span = d.real6(49), volts = d.real6(63);
    if (mode == 1)
        t.calibration = "RefP=" + n7(refPoint) + " RefV=" + n7(volts) + " SF=" + n7(scale);
    else if (mode == 2)
        t.calibration = "RefPoint=" + n7(refPoint) + " : ExtRefSpan=" + n7(span);
    int range = d.u8(46), input = d.u8(48);
    std::string exc = pick(
        d.u8(47), {"2.5 volts", "+- 2.5 volts", "1.0 milliamperes", "+5V approx.", "NONE"}, "");
    if (input == 1)
        t.hardware = std::string("LoZ / ") +
                     pick(range,
                          {"+/- 10V   to 150mV, 1gain=1", "+/- 1V    to  15mV, 1gain=10",
                           "+/- 100mV to 1.5mV, 1gain=100", "Use highest 1st Stage gain you can"},
                          "");
    else if (input == 2)
        t.hardware = std::string("HiZ / ") +
                     pick(range,
                          {"+/- 2V    to  30.0mV, 1gain=1", "+/- 200mV to  3.00mV, 1gain=10",
                           "+/- 20mV to 300.0uV, 1gain=100", "Use largest 1st Stage gain you can"},
                          "");
    // Added for any input code, so an unknown input still shows its excitation; differential
    // leaves the hardware text empty in that case.
    t.hardware += " / Exc = " + exc;
    return t;
}

ModuleTexts demonstration(const Record& d) {
    ModuleTexts t;
    t.calibration = refZeroScaleOrSpan(d.u8(0), d.real6(1), d.real6(7), d.real6(29));
    // Codes 1 to 4 name a built-in shape, 5 and 6 also show the file name from the record, and
    // other codes leave the hardware text empty.
    int waveform = d.u8(27);
    std::string file = d.text(35, 42);
    if (waveform >= 1 && waveform <= 4)
        t.hardware = std::string("Waveform = ") +
                     pick(waveform, {"Variable Amplitude", "Sine", "Cosine", "Ring Up/Down"}, "");
    else if (waveform == 5)
        t.hardware = "Waveform = 8 bit from (" + file + ")";
    else if (waveform == 6)
        t.hardware = "Waveform = 16 bit from (" + file + ")";
    return t;
}

} // namespace

// Covers the same types as moduleTexts, and a length must reach past the last field read there:
// for type 2 the six-byte number at 35 ends exactly at 41.
size_t moduleDetailsLength(int moduleType) {
    switch (moduleType) {
    case 1:
        return 44;
    case 2:
        return 41;
    case 5:
        return 34;
    case 8:
        return 43;
    case 10:
        return 78;
    case 11:
        return 28;
    case 13:
        return 75;
    default:
        return 0;
    }
}

ModuleTexts moduleTexts(int moduleType, const Record& d) {
    switch (moduleType) {
    case 1:
        return strain(d);
    case 2:
        return {"None", refZeroScaleOrSpan(d.u16(0), d.real6(2), d.real6(14), d.real6(35))};
    case 5:
        return pulse(d);
    case 8:
        return differential(d);
    case 10:
        return demonstration(d);
    case 11:
        // The calibration shows zero and scale without consulting a mode, as pulse does too.
        return {"", "RefZero=" + n7(d.real6(2)) + " : ScaleFactor=" + n7(d.real6(20))};
    case 13:
        return highSpeed(d);
    default:
        return {};
    }
}

ModuleTexts multiplexerTexts(const Record& d) {
    // The mode takes four bytes here, so the numbers start at offset 4.
    return {d.text(40, 40),
            refZeroScaleOrSpan(int(d.u32(0)), d.real6(4), d.real6(16), d.real6(34))};
}

ModuleTexts arithmeticTexts(const Record& d) {
    std::string text;
    for (uint8_t c : d.data) {
        if (c == 0)
            break;
        char shown = (c < 32 || c > 126) ? ' ' : char(c);
        // Compares the character after blanking, so a tab next to a space counts as one run: "A",
        // two tabs, "+ B" becomes "A + B". A run at the start is cut to one blank, not removed.
        if (shown == ' ' && !text.empty() && text.back() == ' ')
            continue;
        text += shown;
    }
    return {"", text};
}

std::string triggerText(uint8_t mode, const std::string& condition) {
    // GATE is padded to the length of TRIGGER so that the conditions line up. Mode 4 ignores the
    // condition, and an unknown mode gives an empty text.
    switch (mode) {
    case 1:
        return "   GATE if condition met: " + condition;
    case 2:
        return "TRIGGER if condition met: " + condition;
    case 3:
        return "ONESHOT if condition met: " + condition;
    case 4:
        return "ALWAYS ON ";
    default:
        return "";
    }
}

} // namespace ovix
