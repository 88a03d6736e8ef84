/*
 * Implements the script language's conversion, arithmetic, random number, inspection and date
 * functions, and finds a built-in function or constant by name. Each function takes the
 * interpreter and the argument list, reads its arguments through small helpers that convert them,
 * and returns a Variant or raises a script error. The date functions go through a plain count of
 * seconds from day 0 or a count of months, so that dates before day 0 compute like later ones.
 * findBuiltin joins the table here with those of the other groups and expects lower-case names.
 * Rnd and Randomize share one seed that lasts as long as the process.
 */
#include "builtins.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "automation/type_library.h"
#include "basic/errors.h"
#include "characters.h"
#include "interpreter.h"
#include "vbrt/array.h"
#include "vbrt/code_page.h"
#include "vbrt/conversions.h"
#include "vbrt/dates.h"
#include "vbrt/format.h"
#include "vbrt/number_format.h"

namespace basic {

using vb::Variant;
using Args = BuiltinArguments;

// An argument past the end, or left out in the middle (a null pointer), reads as the Missing
// value, so a function may index an optional argument without checking the count. That value is
// static because the result is a reference, which must outlive the call.
const Variant& BuiltinArguments::operator[](std::size_t i) const {
    static const Variant missing = Variant::missing();
    if (i >= values.size() || !values[i])
        return missing;
    return *values[i];
}

// Gives the declaration behind an argument, which its value alone cannot show. The result is null
// when no call expression is at hand or the index is past its arguments, so callers must test it.
const VariableInfo* BuiltinArguments::declared(Interpreter& in, std::size_t i) const {
    if (!call || i >= call->args.size())
        return nullptr;
    return in.declaredVariable(*call->args[i]);
}

// Null is refused here, before the conversion, so a function that reads its text this way raises
// the script's "invalid use of Null" error. Functions that answer Null with Null must test for it
// before they call this.
std::string textArgument(const Args& a, std::size_t i) {
    if (a[i].isNull())
        raiseError(errInvalidUseOfNull);
    return vb::CStr(a[i]);
}

namespace {

std::string text(const Args& a, std::size_t i) {
    return textArgument(a, i);
}
int32_t whole(const Args& a, std::size_t i) {
    return vb::CLng(a[i]);
}
double real(const Args& a, std::size_t i) {
    return vb::CDbl(a[i]);
}

std::string lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // above 127 have where char is signed.
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Hex and Oct write an Integer (and a negative number that fits one, unless
// it is a Long) in 16 bits: Oct(-1) is "177777", Hex(-1&) "FFFFFFFF".
Variant radixText(const Args& a, const char* format) {
    if (a[0].isNull())
        return a[0];
    // The longest text is a 32-bit number in octal, 11 digits and the closing zero, so 16 bytes
    // are enough.
    char buf[16];
    int32_t v = whole(a, 0);
    // A negative value of another type than Long is cut to 16 bits only if it fits an Integer: a
    // Double of -1 gives "FFFF", while -40000 keeps 32 bits and gives "FFFF63C0".
    if (a[0].type() == vb::VarType::Integer ||
        (v >= -32768 && v < 0 && a[0].type() != vb::VarType::Long))
        std::snprintf(buf, sizeof buf, format, unsigned(uint16_t(v)));
    else
        std::snprintf(buf, sizeof buf, format, unsigned(v));
    return Variant(std::string(buf));
}
Variant fHex(Interpreter&, const Args& a) {
    return radixText(a, "%X");
}
Variant fOct(Interpreter&, const Args& a) {
    return radixText(a, "%o");
}
Variant fStr(Interpreter&, const Args& a) {
    if (a[0].isNull())
        return a[0];
    std::string s = vb::CStr(a[0]);
    // A number that is not negative gets a space where the minus sign would stand: 5 gives " 5"
    // and -5 gives "-5".
    return Variant(s[0] == '-' ? s : " " + s);
}
Variant fVal(Interpreter&, const Args& a) {
    return Variant(vb::Val(text(a, 0)));
}
// Format's < and > change the case of every letter, ü and µ as well as a.
std::string changeCase(std::string_view text, bool upper) {
    return upper ? characters::upper(text) : characters::lower(text);
}

Variant fFormat(Interpreter&, const Args& a) {
    // Without a second argument the format is an empty text. changeCase goes along as a callback,
    // so the case rules of `characters` apply inside vb::Format.
    return Variant(vb::Format(a[0], a.has(1) ? text(a, 1) : std::string(), changeCase));
}

Variant fCStr(Interpreter&, const Args& a) {
    return Variant(text(a, 0));
}
// Shared by CInt to CDate: Null raises an error here, and every other value is left to convertTo,
// with its own errors for what does not fit.
Variant convertArgument(const Args& a, vb::VarType t) {
    if (a[0].isNull())
        raiseError(errInvalidUseOfNull);
    return vb::convertTo(a[0], t);
}
Variant fCInt(Interpreter&, const Args& a) {
    return convertArgument(a, vb::VarType::Integer);
}
Variant fCLng(Interpreter&, const Args& a) {
    return convertArgument(a, vb::VarType::Long);
}
Variant fCSng(Interpreter&, const Args& a) {
    return convertArgument(a, vb::VarType::Single);
}
Variant fCDbl(Interpreter&, const Args& a) {
    return convertArgument(a, vb::VarType::Double);
}
Variant fCBool(Interpreter&, const Args& a) {
    return convertArgument(a, vb::VarType::Boolean);
}
Variant fCByte(Interpreter&, const Args& a) {
    return convertArgument(a, vb::VarType::Byte);
}
Variant fCCur(Interpreter&, const Args& a) {
    return convertArgument(a, vb::VarType::Currency);
}
Variant fCDate(Interpreter&, const Args& a) {
    return convertArgument(a, vb::VarType::Date);
}
// Null passes through here, unlike in the other conversions, because a Variant can hold it.
Variant fCVar(Interpreter&, const Args& a) {
    return a[0];
}

// Int and Fix keep the subtype of their argument.
Variant rounded(const Variant& v, double (*how)(double)) {
    if (v.isNull())
        return v;
    // The rounding function decides what happens below zero: -2.5 becomes -3 with Int (floor) and
    // -2 with Fix (trunc).
    double d = how(vb::CDbl(v));
    switch (v.type()) {
    case vb::VarType::Integer:
    case vb::VarType::Long:
    case vb::VarType::Byte:
        // Whole types have nothing to round, so the argument itself goes back with its type
        // unchanged.
        return v;
    case vb::VarType::Boolean:
        // A Boolean comes back as an Integer: Int(True) is -1.
        return Variant(int16_t(d));
    case vb::VarType::Single:
        return Variant(float(d));
    case vb::VarType::Currency:
        // Currency needs a conversion, since a Variant built straight from the double would be a
        // Double.
        return vb::convertTo(Variant(d), vb::VarType::Currency);
    default:
        return Variant(d);
    }
}
Variant fInt(Interpreter&, const Args& a) {
    return rounded(a[0], [](double d) { return std::floor(d); });
}
Variant fFix(Interpreter&, const Args& a) {
    return rounded(a[0], [](double d) { return std::trunc(d); });
}
Variant fAbs(Interpreter&, const Args& a) {
    const Variant& v = a[0];
    switch (v.type()) {
    case vb::VarType::Null:
        return v;
    case vb::VarType::Integer:
        // -32768 has no positive counterpart in an Integer, so the result widens to a Long of
        // 32768.
        return v.get<int16_t>() == -32768 ? Variant(int32_t(32768))
                                          : Variant(int16_t(std::abs(v.get<int16_t>())));
    case vb::VarType::Long:
        // The lowest Long is handled apart for the same reason: std::abs of it would overflow, so
        // the result becomes the Double 2147483648.
        return v.get<int32_t>() == INT32_MIN ? Variant(2147483648.0)
                                             : Variant(int32_t(std::abs(v.get<int32_t>())));
    case vb::VarType::Single:
        return Variant(std::fabs(v.get<float>()));
    default:
        return Variant(std::fabs(vb::CDbl(v)));
    }
}
Variant fSgn(Interpreter&, const Args& a) {
    double d = real(a, 0);
    return Variant(int16_t(d > 0 ? 1 : d < 0 ? -1 : 0));
}
Variant fSqr(Interpreter&, const Args& a) {
    double d = real(a, 0);
    if (d < 0)
        raiseError(vb::errInvalidProcedureCall);
    return Variant(std::sqrt(d));
}
Variant fExp(Interpreter&, const Args& a) {
    double r = std::exp(real(a, 0));
    // A result beyond the range of a double comes back from std::exp as infinity, for example for
    // 710; the script gets an Overflow error and never sees the infinity.
    if (!std::isfinite(r))
        raiseError(vb::errOverflow);
    return Variant(r);
}
Variant fLog(Interpreter&, const Args& a) {
    double d = real(a, 0);
    // Zero is refused along with negative numbers, as its logarithm is not finite.
    if (d <= 0)
        raiseError(vb::errInvalidProcedureCall);
    return Variant(std::log(d));
}
Variant fSin(Interpreter&, const Args& a) {
    return Variant(std::sin(real(a, 0)));
}
Variant fCos(Interpreter&, const Args& a) {
    return Variant(std::cos(real(a, 0)));
}
Variant fTan(Interpreter&, const Args& a) {
    return Variant(std::tan(real(a, 0)));
}
Variant fAtn(Interpreter&, const Args& a) {
    return Variant(std::atan(real(a, 0)));
}
// Seconds since local midnight with their fraction.
float secondsSinceMidnight() {
    // The clock is read once, and both the whole seconds and the fraction come from that reading.
    // Two readings could fall on either side of a second and give a time almost a second off.
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
    double fraction = double(micros.count() % 1000000) / 1e6;
    // A float keeps 24 significant bits, so late in the day (above 65536 seconds) the result moves
    // in steps of 1/128 second.
    return float(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction);
}
// The run time's generator: a 24-bit linear congruence, so Rnd is k / 2^24,
// never 1, and a script that seeds it gets the same numbers on every run.
uint32_t& rndSeed() {
    // There is one seed for the whole process, shared by every interpreter in it. A script that
    // draws first and never calls Randomize starts from this fixed value, and its first Rnd is
    // about 0.7055.
    static uint32_t seed = 0x50000;
    return seed;
}
uint32_t singleBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
// Rnd(n): n < 0 seeds from n's bits and draws, n = 0 repeats the last number.
Variant fRnd(Interpreter&, const Args& a) {
    uint32_t& seed = rndSeed();
    if (a.has(0)) {
        float n = vb::CSng(a[0]);
        // The seed already holds the last number drawn, so dividing it again repeats that number
        // without moving the sequence on.
        if (n == 0)
            return Variant(float(seed) / 16777216.0f);
        if (n < 0) {
            uint32_t bits = singleBits(n);
            // Adding the top byte brings the sign and most of the exponent into the 24 bits that
            // the mask keeps. For -1 the bits are BF800000, the top byte BF, and the seed becomes
            // 8000BF. The draw below then starts from it.
            seed = (bits + (bits >> 24)) & 0xFFFFFF;
        }
    }
    // The product may wrap at 32 bits without harm: the arithmetic is unsigned, and the low 24
    // bits, which alone are kept, come out the same.
    seed = (seed * 1140671485u + 12820163u) & 0xFFFFFF;
    // A float holds every whole number below 2^24 exactly, so the largest seed does not round up
    // and the result stays below 1.
    return Variant(float(seed) / 16777216.0f);
}
// Randomize n mixes n into the middle of the seed (Timer without n), so a
// Randomize n after Rnd(-1) repeats the same sequence.
Variant fRandomize(Interpreter&, const Args& a) {
    double n = a.has(0) ? real(a, 0) : double(secondsSinceMidnight());
    uint64_t bits;
    std::memcpy(&bits, &n, sizeof bits);
    // Only the upper half of the double takes part: sign, exponent and the leading digits. Its two
    // 16-bit halves are folded together and moved to bits 8 to 23. For n = 1 the upper half is
    // 3FF00000, which folds to 3FF0 and gives 3FF000.
    uint32_t high = uint32_t(bits >> 32);
    uint32_t mixed = ((high ^ (high >> 16)) & 0xFFFF) << 8;
    // The low byte of the old seed survives, so the sequence after Randomize n also depends on
    // what was drawn before. Rnd with a negative number first fixes that byte too.
    rndSeed() = (rndSeed() & 0xFF) | mixed;
    return {};
}
Variant fRound(Interpreter&, const Args& a) {
    if (a[0].isNull())
        return a[0];
    int32_t digits = a.has(1) ? whole(a, 1) : 0;
    // This check comes before the shortcut for whole types, so a negative digit count is an error
    // for an Integer as well.
    if (digits < 0)
        raiseError(vb::errInvalidProcedureCall);
    double scale = std::pow(10.0, digits);
    // Halves go to the even neighbour: Round(2.5) is 2, Round(3.5) is 4, and Round(0.125, 2) goes
    // through 12.5 and 12 to 0.12.
    double r = vb::roundHalfEven(real(a, 0) * scale) / scale;
    if (a[0].type() == vb::VarType::Integer || a[0].type() == vb::VarType::Long)
        return a[0];
    if (a[0].type() == vb::VarType::Single)
        return Variant(float(r));
    return Variant(r);
}

// A text too large for any number (&H1FFFFFFFF) is no number.
Variant fIsNumeric(Interpreter&, const Args& a) {
    try {
        return Variant(vb::IsNumeric(a[0]));
    } catch (const vb::Error&) {
        return Variant(false);
    }
}
Variant fIsArray(Interpreter&, const Args& a) {
    return Variant(a[0].isArray());
}
Variant fIsEmpty(Interpreter&, const Args& a) {
    return Variant(a[0].isEmpty());
}
Variant fIsNull(Interpreter&, const Args& a) {
    return Variant(a[0].isNull());
}
Variant fIsObject(Interpreter&, const Args& a) {
    return Variant(a[0].isObject());
}
Variant fIsMissing(Interpreter&, const Args& a) {
    return Variant(a[0].isMissing());
}
// A date, or a text that reads as one; numbers are not dates.
Variant fIsDate(Interpreter&, const Args& a) {
    // The text is only tried as a date: parseDate answers with an empty optional, so an unreadable
    // text gives False and raises no error.
    if (a[0].isString())
        return Variant(vb::parseDate(a[0].get<std::string>()).has_value());
    return Variant(a[0].type() == vb::VarType::Date);
}
// DateValue and TimeValue: the day and the time of day of a date or its text.
Variant fDateValue(Interpreter&, const Args& a) {
    if (a[0].isNull())
        return a[0];
    // trunc and not floor, because a date before day 0 stores its time as a fraction away from
    // zero: -1.25 is day -1 at 06:00, and floor would give day -2.
    return Variant(vb::Date{std::trunc(vb::CDate(a[0]).value)});
}
Variant fTimeValue(Interpreter&, const Args& a) {
    if (a[0].isNull())
        return a[0];
    double value = vb::CDate(a[0]).value;
    // The size of the fraction is the time on both sides of day 0: for -1.25 it is 0.25, which is
    // 06:00.
    return Variant(vb::Date{std::fabs(value - std::trunc(value))});
}
Variant fVarType(Interpreter&, const Args& a) {
    // An array reports 8192 (vbArray) plus the type of its elements, so an array of Longs gives
    // 8195. This counts on the numbers of vb::VarType being those of the script constants.
    if (a[0].isArray())
        return Variant(int16_t(8192 + int(a[0].array().elementType())));
    return Variant(int16_t(a[0].type()));
}
Variant fTypeName(Interpreter&, const Args& a) {
    if (a[0].isObject()) {
        // An object variable may hold no object, so the reference is tested before className is
        // called on it; the answer is then "Nothing".
        vb::ObjectRef o = a[0].object();
        return Variant(o ? o->className() : std::string("Nothing"));
    }
    return Variant(vb::typeName(a[0]));
}
// A dynamic array not yet dimensioned has no bounds: 9, as for a
// dimension it lacks; anything but an array is a type mismatch.
const vb::Array& arrayOf(Interpreter& in, const Args& a) {
    if (!a[0].isArray()) {
        // The value of an array without bounds does not show as an array, so the declaration of
        // the variable is asked instead. Only a name declared as an array gets the subscript
        // error; anything else goes on to array() below.
        const VariableInfo* info = a.declared(in, 0);
        if (info && info->isArray)
            raiseError(vb::errSubscriptOutOfRange);
    }
    return a[0].array();
}
Variant fLBound(Interpreter& in, const Args& a) {
    return Variant(arrayOf(in, a).lbound(a.has(1) ? whole(a, 1) : 1));
}
Variant fUBound(Interpreter& in, const Args& a) {
    return Variant(arrayOf(in, a).ubound(a.has(1) ? whole(a, 1) : 1));
}
// Array follows Option Base, as the module's Dim does.
Variant fArray(Interpreter& in, const Args& a) {
    const int32_t base = in.optionBase();
    // The upper bound is the base plus the count less one: three values with base 1 run from 1 to
    // 3. Without arguments it lies one below the base, as in 0 To -1, which stands for an empty
    // array.
    vb::Array out = vb::Array::vector(vb::VarType::Variant, base, base + int32_t(a.size()) - 1);
    for (std::size_t i = 0; i < a.size(); ++i)
        out.set(base + int32_t(i), a[i]);
    return Variant(std::move(out));
}
Variant fIIf(Interpreter&, const Args& a) {
    // A Null condition picks the third argument, as False does, and is never passed to CBool.
    return !a[0].isNull() && vb::CBool(a[0]) ? a[1] : a[2];
}
Variant fErl(Interpreter& in, const Args&) {
    return Variant(int32_t(in.err().line));
}
Variant fNow(Interpreter&, const Args&) {
    return Variant(vb::Now());
}
Variant fDate(Interpreter&, const Args&) {
    return Variant(vb::Today());
}
// Date$ and Time$ are texts: "mm-dd-yyyy" and "hh:mm:ss".
Variant fDateText(Interpreter&, const Args&) {
    return Variant(vb::Format(Variant(vb::Today()), "mm-dd-yyyy"));
}
Variant fTimeText(Interpreter&, const Args&) {
    // In a format "n" stands for minutes, as "m" is the month.
    return Variant(vb::Format(Variant(vb::Now()), "hh:nn:ss"));
}
Variant fTime(Interpreter&, const Args&) {
    // The clock is read once, so the day taken off belongs to the same moment as the time that
    // stays.
    double n = vb::Now().value;
    return Variant(vb::Date{n - std::floor(n)});
}
// Seconds since local midnight with their fraction, so scripts can time themselves.
Variant fTimer(Interpreter&, const Args&) {
    return Variant(secondsSinceMidnight());
}

// Dates before day 0 keep their time counting forward from midnight; date
// arithmetic works on the plain count of seconds from day 0 instead.
int64_t linearSeconds(vb::Date d) {
    double whole = std::trunc(d.value);
    // Before day 0 the fraction is turned round so that time runs forward: -1.25 (day -1, 06:00)
    // becomes -0.75 days, or -64800 seconds. llround then removes the small error of the double by
    // going to the nearest second.
    double linear = d.value >= 0 ? d.value : whole - (d.value - whole);
    return std::llround(linear * 86400.0);
}
// The way back from linearSeconds. Every result of second-based date arithmetic passes here, so a
// date out of range becomes a script error. The upper limit is the first day that is no longer
// allowed.
vb::Date fromLinearSeconds(int64_t seconds) {
    // The range of dates: 100-01-01 to 9999-12-31 23:59:59.
    if (seconds < int64_t(-657434) * 86400 || seconds >= int64_t(2958466) * 86400)
        raiseError(vb::errInvalidProcedureCall);
    // floor finds the day, also below zero, and the time is then always counted from midnight:
    // -64800 seconds give day -1 and 0.25, put together again as -1.25.
    double days = std::floor(double(seconds) / 86400.0);
    double time = double(seconds - int64_t(days) * 86400) / 86400.0;
    return vb::Date{days >= 0 ? days + time : days - time};
}
int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division cuts toward zero, which would put the last second before day 0 into day 0. One
    // is taken off when there is a remainder and the signs differ: -1 second over 86400 gives -1
    // and not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The interval texts of DateAdd and DateDiff.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };
Interval intervalOf(const Args& a) {
    static const std::map<std::string, Interval> names = {
        {"yyyy", Interval::Year},   {"q", Interval::Quarter}, {"m", Interval::Month},
        {"y", Interval::DayOfYear}, {"d", Interval::Day},     {"w", Interval::Weekday},
        {"ww", Interval::Week},     {"h", Interval::Hour},    {"n", Interval::Minute},
        {"s", Interval::Second}};
    // The interval may be written in any case. Minutes are "n", since "m" means months; an unknown
    // word is an invalid call, and Null is refused by text().
    auto it = names.find(lower(text(a, 0)));
    if (it == names.end())
        raiseError(vb::errInvalidProcedureCall);
    return it->second;
}
// Zero marks a unit that is counted in seconds, and callers use it as their test. The month-based
// units must be handled first, since secondsPer would take them for days.
int64_t monthsPer(Interval i) {
    return i == Interval::Year ? 12 : i == Interval::Quarter ? 3 : i == Interval::Month ? 1 : 0;
}
int64_t secondsPer(Interval i) {
    switch (i) {
    case Interval::Week:
        return 7 * 86400;
    case Interval::Hour:
        return 3600;
    case Interval::Minute:
        return 60;
    case Interval::Second:
        return 1;
    default:
        // Day, day of year and weekday are all one day long here, so DateAdd with "w" adds days,
        // not weeks.
        return 86400;
    }
}

// DateAdd(interval, number, date): months and years keep the day, or take
// the last day of a shorter month.
Variant fDateAdd(Interpreter&, const Args& a) {
    Interval unit = intervalOf(a);
    if (a[1].isNull() || a[2].isNull())
        return Variant(vb::Null{});
    double count = vb::roundHalfEven(real(a, 1)); // a fraction rounds, as CLng does
    vb::Date date = vb::CDate(a[2]);
    // The limit keeps the arithmetic below within 64 bits: even 1e12 weeks are about 6e17 seconds.
    // Without it, turning a huge count into an int64_t would be undefined.
    if (std::fabs(count) > 1e12)
        raiseError(vb::errInvalidProcedureCall);
    if (int64_t months = monthsPer(unit)) {
        vb::DateParts p = vb::dateParts(date);
        // Months are counted from year 0 with January as 0, so carrying over years is one
        // division. 31 January 2023 plus one month is 24277, that is year 2023 and month 2; the
        // day then drops from 31 to 28.
        int64_t total = int64_t(p.year) * 12 + (p.month - 1) + int64_t(count) * months;
        int64_t year = floorDiv(total, 12);
        if (year < 100 || year > 9999)
            raiseError(vb::errInvalidProcedureCall);
        p.year = int(year);
        p.month = int(total - year * 12 + 1);
        // The length of the month is the distance between two firsts of the month. For December
        // this passes month 13 and counts on DateSerial to carry it into the next year.
        int last = int(vb::DateSerial(p.year, p.month + 1, 1).value -
                       vb::DateSerial(p.year, p.month, 1).value);
        p.day = std::min(p.day, last);
        // Only year, month and day were changed in the parts, so the time of day of the date
        // stays.
        return Variant(vb::fromParts(p));
    }
    return Variant(fromLinearSeconds(linearSeconds(date) + int64_t(count) * secondsPer(unit)));
}

// The day on which the week holding `day` starts (days counted from day 0,
// a Saturday), weeks starting on `firstDay` (1 = Sunday).
int64_t weekStartOf(int64_t day, int32_t firstDay) {
    // Day 0 gives 7 (Saturday) and day 1 gives 1 (Sunday). The second "+ 7) % 7" is for days
    // before day 0, where % gives a negative remainder: day -1 gives 6, a Friday.
    int64_t weekday = ((day + 6) % 7 + 7) % 7 + 1;
    // Steps back to the last first day of a week, or stays on it. With weeks from Monday (2), day
    // 4, a Wednesday, goes back (4 - 2 + 7) % 7 = 2 days to day 2.
    return day - ((weekday - firstDay + 7) % 7);
}

// The first day of the week, an argument of 0 to 7 (0: the system's, Sunday).
int32_t firstDayArgument(const Args& a, std::size_t i) {
    int32_t firstDay = a.has(i) ? whole(a, i) : 1;
    if (firstDay < 0 || firstDay > 7)
        raiseError(vb::errInvalidProcedureCall);
    return firstDay == 0 ? 1 : firstDay;
}

// DateDiff(interval, date1, date2[, firstdayofweek[, firstweekofyear]]):
// the boundaries of the interval crossed from date1 to date2; "w" counts
// whole weeks, "ww" the first days of weeks.
Variant fDateDiff(Interpreter&, const Args& a) {
    Interval unit = intervalOf(a);
    // Interval and first day are checked before the dates are tested for Null, so a wrong one is
    // an error even when the answer would be Null.
    int32_t firstDay = firstDayArgument(a, 3);
    if (a[1].isNull() || a[2].isNull())
        return Variant(vb::Null{});
    vb::Date d1 = vb::CDate(a[1]), d2 = vb::CDate(a[2]);
    int64_t result = 0;
    if (int64_t months = monthsPer(unit)) {
        vb::DateParts p1 = vb::dateParts(d1), p2 = vb::dateParts(d2);
        int64_t m1 = int64_t(p1.year) * 12 + p1.month - 1,
                m2 = int64_t(p2.year) * 12 + p2.month - 1;
        // Each date is first reduced to its year, quarter or month and only then subtracted, so
        // boundaries count and not elapsed time: 31 December to 1 January is one year with "yyyy".
        result = floorDiv(m2, months) - floorDiv(m1, months);
    } else {
        int64_t s1 = linearSeconds(d1), s2 = linearSeconds(d2);
        int64_t day1 = floorDiv(s1, 86400), day2 = floorDiv(s2, 86400);
        switch (unit) {
        case Interval::Weekday:
            // This division cuts toward zero, so 13 days are one week, and 8 days backwards are
            // -1.
            result = (day2 - day1) / 7;
            break;
        case Interval::Week:
            // From a Saturday to the next day the result is 1 with weeks from Sunday, though only
            // a day has passed: the week starts are day -6 and day 1 for days 0 and 1.
            result = (weekStartOf(day2, firstDay) - weekStartOf(day1, firstDay)) / 7;
            break;
        case Interval::Day:
        case Interval::DayOfYear:
            result = day2 - day1;
            break;
        default:
            // From 10:59:59 to 11:00:00 this gives 1 for "h", since each time is cut to its hour
            // first.
            result = floorDiv(s2, secondsPer(unit)) - floorDiv(s1, secondsPer(unit));
        }
    }
    // A Long holds about 68 years in seconds, so "s" between distant dates ends here with
    // Overflow.
    if (result > INT32_MAX || result < INT32_MIN)
        raiseError(vb::errOverflow);
    return Variant(int32_t(result));
}

// DatePart(interval, date[, firstdayofweek[, firstweekofyear]]): "ww"
// counts from the week of 1 January (1), the first week with four days of
// the year (2) or the first whole week (3); a day before that week belongs
// to the last week of the year before.
Variant fDatePart(Interpreter&, const Args& a) {
    Interval unit = intervalOf(a);
    int32_t firstDay = firstDayArgument(a, 2);
    int32_t firstWeek = a.has(3) ? whole(a, 3) : 1;
    if (firstWeek < 0 || firstWeek > 3)
        raiseError(vb::errInvalidProcedureCall);
    if (a[1].isNull())
        return a[1];
    vb::Date date = vb::CDate(a[1]);
    vb::DateParts p = vb::dateParts(date);
    // The day number comes from the linear count, so a time of day before day 0 does not move the
    // date to another day.
    int64_t day = floorDiv(linearSeconds(date), 86400);
    auto newYear = [](int year) { return int64_t(vb::DateSerial(year, 1, 1).value); };
    // Gives the day on which week 1 of a year starts, which may lie in the December before. A
    // firstWeek of 0 counts like 1.
    auto weekOne = [&](int year) {
        int64_t first = newYear(year);
        // The week with at least four days in the new year is the one that holds 4 January,
        // whatever day weeks start on.
        if (firstWeek == 2)
            return weekStartOf(first + 3, firstDay);
        int64_t start = weekStartOf(first, firstDay);
        // The week of 1 January is whole only if it starts on that very day; otherwise the first
        // whole week is the next one. For 2021, whose 1 January is a Friday, weeks from Sunday
        // start at 27 December here for rule 1 and at 3 January for rule 3.
        return firstWeek == 3 && start != first ? start + 7 : start;
    };
    int64_t part = 0;
    switch (unit) {
    case Interval::Year:
        part = p.year;
        break;
    case Interval::Quarter:
        part = (p.month - 1) / 3 + 1;
        break;
    case Interval::Month:
        part = p.month;
        break;
    case Interval::DayOfYear:
        part = day - newYear(p.year) + 1;
        break;
    case Interval::Day:
        part = p.day;
        break;
    case Interval::Weekday:
        // The weekday is numbered from the chosen first day: with weeks from Monday (2), a
        // Wednesday (4) gives 3.
        part = (vb::weekdayOf(date) - firstDay + 7) % 7 + 1;
        break;
    case Interval::Week: {
        int64_t start = weekOne(p.year);
        // With rule 2 and weeks from Sunday, 1 January 2021 lies before week 1, which starts on 3
        // January. Counting from week 1 of 2020, which starts on 29 December 2019, gives 364 / 7 +
        // 1 = 53.
        if (day < start)
            start = weekOne(p.year - 1);
        part = (weekStartOf(day, firstDay) - start) / 7 + 1;
        break;
    }
    case Interval::Hour:
        part = p.hour;
        break;
    case Interval::Minute:
        part = p.minute;
        break;
    case Interval::Second:
        part = p.second;
        break;
    }
    return Variant(int16_t(part));
}

// Choose(index, choice1, ...): Null for an index outside the choices; a
// fractional index rounds to the nearest whole number.
Variant fChoose(Interpreter&, const Args& a) {
    if (a[0].isNull())
        raiseError(errInvalidUseOfNull);
    double at = vb::roundHalfEven(real(a, 0));
    // The range is tested on the double, before the cast, so a huge index cannot overflow. The
    // subtraction needs at least one argument; the table asks for two.
    if (at < 1 || at > double(a.size() - 1))
        return Variant(vb::Null{});
    // Argument 0 is the index itself, so choice n stands at position n. An index of 1.5 rounds to
    // 2 and takes the second choice.
    return a[std::size_t(at)];
}
Variant fDateSerial(Interpreter&, const Args& a) {
    return Variant(vb::DateSerial(whole(a, 0), whole(a, 1), whole(a, 2)));
}
Variant fTimeSerial(Interpreter&, const Args& a) {
    return Variant(vb::TimeSerial(whole(a, 0), whole(a, 1), whole(a, 2)));
}
// Year, Month ... of Null are Null.
Variant partOf(const Args& a, int vb::DateParts::*part) {
    if (a[0].isNull())
        return a[0];
    // The member pointer picks one field, so the six functions below share the handling of Null
    // and the conversion.
    return Variant(int16_t(vb::dateParts(vb::CDate(a[0])).*part));
}
Variant fYear(Interpreter&, const Args& a) {
    return partOf(a, &vb::DateParts::year);
}
Variant fMonth(Interpreter&, const Args& a) {
    return partOf(a, &vb::DateParts::month);
}
Variant fDay(Interpreter&, const Args& a) {
    return partOf(a, &vb::DateParts::day);
}
Variant fHour(Interpreter&, const Args& a) {
    return partOf(a, &vb::DateParts::hour);
}
Variant fMinute(Interpreter&, const Args& a) {
    return partOf(a, &vb::DateParts::minute);
}
Variant fSecond(Interpreter&, const Args& a) {
    return partOf(a, &vb::DateParts::second);
}
Variant fWeekday(Interpreter&, const Args& a) {
    // 1 = Sunday; day 0 (1899-12-30) was a Saturday. The second argument
    // names the first day of the week (0: the system's, Sunday).
    int32_t first = firstDayArgument(a, 1);
    if (a[0].isNull())
        return a[0];
    int sundayBased = vb::weekdayOf(vb::CDate(a[0])) - 1;
    // Counts from the chosen first day: with weeks from Monday a Sunday is (0 - 1 + 7) % 7 + 1 =
    // 7. Adding 7 keeps the left side of % from going negative.
    return Variant(int16_t((sundayBased - (first - 1) + 7) % 7 + 1));
}
Variant fCreateObject(Interpreter&, const Args& a) {
    return Variant(automation::typeLibrary().create(text(a, 0)));
}
Variant fRGB(Interpreter&, const Args& a) {
    // Red is the lowest byte, then green, then blue: RGB(255, 128, 0) is 33023. Only the low byte
    // of each part is used, so 256 counts as 0 and cannot spill into the next colour.
    return Variant(
        int32_t((whole(a, 0) & 0xFF) | ((whole(a, 1) & 0xFF) << 8) | ((whole(a, 2) & 0xFF) << 16)));
}

Variant fEOF(Interpreter& in, const Args& a) {
    return Variant(in.files().AtEnd(whole(a, 0)));
}

// FreeFile(1) gives a number from 256 to 511, the range meant for shared code.
Variant fFreeFile(Interpreter& in, const Args& a) {
    int32_t range = a.has(0) ? whole(a, 0) : 0;
    if (range != 0 && range != 1)
        raiseError(vb::errInvalidProcedureCall);
    return Variant(int16_t(in.files().FreeFile(range == 1)));
}

// Each entry holds the name, the fewest and the most arguments (-1: no upper limit) and the
// function. Names must be lower case, as findBuiltin compares them exactly. Functions here index
// their required arguments without checking, so the counts must match what they read.
const Builtin builtins[] = {
    {"hex", 1, 1, fHex},
    {"oct", 1, 1, fOct},
    {"str", 1, 1, fStr},
    {"val", 1, 1, fVal},
    {"format", 1, 2, fFormat},
    {"cstr", 1, 1, fCStr},
    {"cint", 1, 1, fCInt},
    {"clng", 1, 1, fCLng},
    {"csng", 1, 1, fCSng},
    {"cdbl", 1, 1, fCDbl},
    {"cbool", 1, 1, fCBool},
    {"cbyte", 1, 1, fCByte},
    {"ccur", 1, 1, fCCur},
    {"cdate", 1, 1, fCDate},
    {"cvar", 1, 1, fCVar},
    {"int", 1, 1, fInt},
    {"fix", 1, 1, fFix},
    {"abs", 1, 1, fAbs},
    {"sgn", 1, 1, fSgn},
    {"sqr", 1, 1, fSqr},
    {"exp", 1, 1, fExp},
    {"log", 1, 1, fLog},
    {"sin", 1, 1, fSin},
    {"cos", 1, 1, fCos},
    {"tan", 1, 1, fTan},
    {"atn", 1, 1, fAtn},
    {"rnd", 0, 1, fRnd},
    {"randomize", 0, 1, fRandomize},
    {"round", 1, 2, fRound},
    {"isnumeric", 1, 1, fIsNumeric},
    {"isarray", 1, 1, fIsArray},
    {"isempty", 1, 1, fIsEmpty},
    {"isnull", 1, 1, fIsNull},
    {"isobject", 1, 1, fIsObject},
    {"ismissing", 1, 1, fIsMissing},
    {"isdate", 1, 1, fIsDate},
    {"datevalue", 1, 1, fDateValue},
    {"timevalue", 1, 1, fTimeValue},
    {"vartype", 1, 1, fVarType},
    {"typename", 1, 1, fTypeName},
    {"lbound", 1, 2, fLBound},
    {"ubound", 1, 2, fUBound},
    {"array", 0, -1, fArray},
    {"iif", 3, 3, fIIf},
    {"erl", 0, 0, fErl},
    {"now", 0, 0, fNow},
    {"date", 0, 0, fDate},
    {"time", 0, 0, fTime},
    {"date$", 0, 0, fDateText},
    {"time$", 0, 0, fTimeText},
    {"timer", 0, 0, fTimer},
    {"dateadd", 3, 3, fDateAdd},
    {"datediff", 3, 5, fDateDiff},
    {"datepart", 2, 4, fDatePart},
    {"choose", 2, -1, fChoose},
    {"dateserial", 3, 3, fDateSerial},
    {"timeserial", 3, 3, fTimeSerial},
    {"year", 1, 1, fYear},
    {"month", 1, 1, fMonth},
    {"day", 1, 1, fDay},
    {"hour", 1, 1, fHour},
    {"minute", 1, 1, fMinute},
    {"second", 1, 1, fSecond},
    {"weekday", 1, 2, fWeekday},
    {"createobject", 1, 2, fCreateObject},
    {"rgb", 3, 3, fRGB},
    {"eof", 1, 1, fEOF},
    {"freefile", 0, 1, fFreeFile},
};

} // namespace

const Builtin* findBuiltin(std::string_view name) {
    // The map is built on the first call and keeps pointers into the tables, so these must last as
    // long as the process. std::less<> lets a string_view be looked up without making a string.
    static const std::map<std::string, const Builtin*, std::less<>> byName = [] {
        std::map<std::string, const Builtin*, std::less<>> m;
        for (const Builtin& b : builtins)
            m[b.name] = &b;
        // A later table replaces an earlier entry of the same name, so the order of these loops
        // decides which function wins.
        for (const Builtin& b : textBuiltins())
            m[b.name] = &b;
        for (const Builtin& b : languageBuiltins())
            m[b.name] = &b;
        for (const Builtin& b : formatBuiltins())
            m[b.name] = &b;
        for (const Builtin& b : hostBuiltins())
            m[b.name] = &b;
        for (const Builtin& b : fileBuiltins())
            m[b.name] = &b;
        for (const Builtin& b : systemBuiltins())
            m[b.name] = &b;
        for (const Builtin& b : dialogBuiltins())
            m[b.name] = &b;
        return m;
    }();
    auto it = byName.find(name);
    // Null tells the caller that the name is no built-in function; constants are looked up apart,
    // in builtinConstant.
    return it == byName.end() ? nullptr : it->second;
}

std::optional<Variant> builtinConstant(std::string_view name) {
    // Keys are lower case and compared exactly. The text of vbNullChar is built with a length,
    // because a plain "\0" literal would end at once and give an empty text. Button, icon and
    // default values are meant to be added, as vbYesNo + vbQuestion = 36, so their numbers must
    // not overlap.
    static const std::map<std::string, Variant, std::less<>> constants = {
        {"vbcrlf", Variant("\r\n")},
        {"vbnewline", Variant("\r\n")},
        {"vbcr", Variant("\r")},
        {"vblf", Variant("\n")},
        {"vbtab", Variant("\t")},
        {"vbnullstring", Variant("")},
        {"vbnullchar", Variant(std::string(1, '\0'))},
        {"vbtrue", Variant(int16_t(-1))},
        {"vbfalse", Variant(int16_t(0))},
        {"vbbinarycompare", Variant(int16_t(0))},
        {"vbtextcompare", Variant(int16_t(1))},
        {"vbempty", Variant(int16_t(0))},
        {"vbnull", Variant(int16_t(1))},
        {"vbinteger", Variant(int16_t(2))},
        {"vblong", Variant(int16_t(3))},
        {"vbsingle", Variant(int16_t(4))},
        {"vbdouble", Variant(int16_t(5))},
        {"vbcurrency", Variant(int16_t(6))},
        {"vbdate", Variant(int16_t(7))},
        {"vbstring", Variant(int16_t(8))},
        {"vbobject", Variant(int16_t(9))},
        {"vberror", Variant(int16_t(10))},
        {"vbboolean", Variant(int16_t(11))},
        {"vbvariant", Variant(int16_t(12))},
        {"vbbyte", Variant(int16_t(17))},
        {"vbarray", Variant(int16_t(8192))},
        {"vbobjecterror", Variant(automation::objectErrorBase)},
        // StrConv's conversions, FormatDateTime's formats, the tristate default
        {"vbuppercase", Variant(int16_t(1))},
        {"vblowercase", Variant(int16_t(2))},
        {"vbpropercase", Variant(int16_t(3))},
        {"vbwide", Variant(int16_t(4))},
        {"vbnarrow", Variant(int16_t(8))},
        {"vbkatakana", Variant(int16_t(16))},
        {"vbhiragana", Variant(int16_t(32))},
        {"vbunicode", Variant(int16_t(64))},
        {"vbfromunicode", Variant(int16_t(128))},
        {"vbgeneraldate", Variant(int16_t(0))},
        {"vblongdate", Variant(int16_t(1))},
        {"vbshortdate", Variant(int16_t(2))},
        {"vblongtime", Variant(int16_t(3))},
        {"vbshorttime", Variant(int16_t(4))},
        {"vbusedefault", Variant(int16_t(-2))},
        // MsgBox buttons and icons, and its answers
        {"vbokonly", Variant(int16_t(0))},
        {"vbokcancel", Variant(int16_t(1))},
        {"vbabortretryignore", Variant(int16_t(2))},
        {"vbyesnocancel", Variant(int16_t(3))},
        {"vbyesno", Variant(int16_t(4))},
        {"vbretrycancel", Variant(int16_t(5))},
        {"vbcritical", Variant(int16_t(16))},
        {"vbquestion", Variant(int16_t(32))},
        {"vbexclamation", Variant(int16_t(48))},
        {"vbinformation", Variant(int16_t(64))},
        {"vbdefaultbutton1", Variant(int16_t(0))},
        {"vbdefaultbutton2", Variant(int16_t(256))},
        {"vbdefaultbutton3", Variant(int16_t(512))},
        {"vbdefaultbutton4", Variant(int16_t(768))},
        {"vbapplicationmodal", Variant(int16_t(0))},
        {"vbsystemmodal", Variant(int16_t(4096))},
        {"vbok", Variant(int16_t(1))},
        {"vbcancel", Variant(int16_t(2))},
        {"vbabort", Variant(int16_t(3))},
        {"vbretry", Variant(int16_t(4))},
        {"vbignore", Variant(int16_t(5))},
        {"vbyes", Variant(int16_t(6))},
        {"vbno", Variant(int16_t(7))},
        // Days of the week (DateDiff, Weekday) and weeks of the year
        {"vbusesystemdayofweek", Variant(int16_t(0))},
        {"vbsunday", Variant(int16_t(1))},
        {"vbmonday", Variant(int16_t(2))},
        {"vbtuesday", Variant(int16_t(3))},
        {"vbwednesday", Variant(int16_t(4))},
        {"vbthursday", Variant(int16_t(5))},
        {"vbfriday", Variant(int16_t(6))},
        {"vbsaturday", Variant(int16_t(7))},
        {"vbusesystem", Variant(int16_t(0))},
        {"vbfirstjan1", Variant(int16_t(1))},
        {"vbfirstfourdays", Variant(int16_t(2))},
        {"vbfirstfullweek", Variant(int16_t(3))},
        // Shell's window styles
        {"vbhide", Variant(int16_t(0))},
        {"vbnormalfocus", Variant(int16_t(1))},
        {"vbminimizedfocus", Variant(int16_t(2))},
        {"vbmaximizedfocus", Variant(int16_t(3))},
        {"vbnormalnofocus", Variant(int16_t(4))},
        {"vbminimizednofocus", Variant(int16_t(6))},
        // Dir's attributes
        {"vbnormal", Variant(int16_t(0))},
        {"vbreadonly", Variant(int16_t(1))},
        {"vbhidden", Variant(int16_t(2))},
        {"vbsystem", Variant(int16_t(4))},
        {"vbvolume", Variant(int16_t(8))},
        {"vbdirectory", Variant(int16_t(16))},
        {"vbarchive", Variant(int16_t(32))},
    };
    auto it = constants.find(name);
    // An empty optional, not an Empty Variant, means that the name is unknown, so the caller can
    // tell it from a constant with any value.
    if (it == constants.end())
        return std::nullopt;
    return it->second;
}

} // namespace basic
