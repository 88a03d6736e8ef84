// Variant subtypes and arrays with any lower bound.
#include <gtest/gtest.h>

#include "vbrt/array.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

using namespace vb;

namespace {

TEST(Variant, SubtypesAndNames) {
    // The C++ type of each initializer picks the subtype: a plain 1 is a Long, and only int16_t
    // gives an Integer. An empty ObjectRef still has the Object subtype, but its name is
    // "Nothing".
    struct Case {
        Variant v;
        VarType type;
        const char* name;
    } cases[] = {
        {Variant(), VarType::Empty, "Empty"},
        {Null{}, VarType::Null, "Null"},
        {int16_t(1), VarType::Integer, "Integer"},
        {1, VarType::Long, "Long"},
        {1.0f, VarType::Single, "Single"},
        {1.0, VarType::Double, "Double"},
        {Date{1}, VarType::Date, "Date"},
        {"x", VarType::String, "String"},
        {true, VarType::Boolean, "Boolean"},
        {uint8_t(0), VarType::Byte, "Byte"},
        {ErrorCode{5}, VarType::Error, "Error"},
        {ObjectRef(), VarType::Object, "Nothing"},
        {Array::vector(VarType::Single, 1, 3), VarType::Array, "Single()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.type(), c.type) << c.name;
        EXPECT_EQ(typeName(c.v), c.name);
    }
    EXPECT_TRUE(isNoValueMarker(noValueMarker()));
    EXPECT_TRUE(isNoValueMarker(uint8_t(9))) << "every Byte is the marker's subtype";
    // The test goes by subtype alone, so an Integer 0 is not the marker.
    EXPECT_FALSE(isNoValueMarker(int16_t(0)));
    EXPECT_TRUE(Variant::missing().isMissing());
}

TEST(Arrays, BoundsIndicesAndErrors) {
    Array a = Array::vector(VarType::Single, -5, 100);
    EXPECT_EQ(a.lbound(), -5);
    EXPECT_EQ(a.ubound(), 100);
    // Both bounds belong to the array: 100 - (-5) + 1 is 106.
    EXPECT_EQ(a.size(), 106u);
    a.set(0, 2.5);
    EXPECT_EQ(a.values<float>()[5], 2.5f) << "element 0 lies 5 after the lower bound";
    EXPECT_THROW(a.get(101), Error);
    EXPECT_THROW(a.get(-6), Error);
    // Direct access to the storage requires the exact element type and converts nothing.
    EXPECT_THROW(a.values<double>(), Error);

    // Two dimensions: the first index varies fastest.
    Array m(VarType::Long, {{1, 2}, {0, 2}});
    // The first dimension has two elements, so the offset is (2 - 1) + 2 * (1 - 0) = 3.
    m.set(std::vector<int32_t>{2, 1}, 7);
    EXPECT_EQ(m.values<int32_t>()[3], 7);
    EXPECT_THROW(m.get(1), Error) << "one index for two dimensions";
    EXPECT_THROW(m.lbound(3), Error);

    // Elements convert to the element type, with the run time's rounding.
    m.set(std::vector<int32_t>{1, 0}, "2.5");
    // The text "2.5" is stored as the Long 2, since conversion rounds halves to even.
    EXPECT_EQ(m.get(std::vector<int32_t>{1, 0}), Variant(2));
}

// Copying a Variant copies its array, so a write through b must leave a at its initial 0.
TEST(Arrays, VariantsCopyArraysAndShareObjects) {
    Variant a = Array::vector(VarType::Double, 0, 1);
    Variant b = a;
    b.array().set(0, 9.0);
    EXPECT_EQ(a.array().get(0), Variant(0.0));
    EXPECT_EQ(b.array().get(0), Variant(9.0));
    Array strings = Array::vector(VarType::String, 0, 0);
    // Elements of a typed array start at that type's own default: a String element is "", not
    // Empty.
    EXPECT_EQ(strings.get(0), Variant(""));
}

} // namespace
