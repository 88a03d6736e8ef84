// The typed getters and setters against a real kernel object: the subtype
// table of the setters, clearing by the Byte subtype and the empty text, and
// the defaults of failed reads.
#include "objects/kelo_api.h"
#include "scripted_shell.h"
#include "vbrt/conversions.h"

using namespace objects;
using namespace objects::modKELOapi;
using vb::Variant;

namespace {

// Each test works on a live KELO::TestThing made under the kernel's root. The setters and getters
// under test go through the wrapper functions, while seeding and checking call the kernel
// directly, so a fault in a getter cannot hide one in a setter. Tests call seed() first wherever
// they need known values, then compare the returned code with the text that stored() reads back.
class TypedAccess : public objects_test::ObjectsTest {
  protected:
    // The base fixture is set up first and torn down last. A fatal failure here skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        ObjectsTest::SetUp();
        thing = keloObjectNew(root(), "KELO::TestThing");
        ASSERT_NE(thing, 0u);
    }
    void TearDown() override {
        keloObjectDelete(thing);
        ObjectsTest::TearDown();
    }
    // The stored value as text, or "<none>" when the property reads as absent.
    std::string stored(const char* prop) {
        char buffer[64] = {};
        // A return of 0 counts as absent. The size query after it tells an existing empty value
        // from a text.
        if (keloObjectGetString(thing, prop, nullptr, -1, buffer, sizeof buffer) == 0)
            return "<none>";
        int32_t size = -1;
        keloObjectGetSize(thing, prop, nullptr, -1, &size);
        return size == 0 ? "<empty>" : buffer;
    }
    // The boolean is seeded as -1, the stored form of true, which reads back as "-1".
    void seed() {
        keloObjectSetLong(thing, "Count", nullptr, -1, 77);
        keloObjectSetDouble(thing, "Gain", nullptr, -1, 7.5);
        keloObjectSetBool(thing, "Enabled", nullptr, -1, -1);
    }
    KeloHandle thing = 0;
};

TEST_F(TypedAccess, SettersFollowTheSubtypeTable) {
    struct Case {
        Variant value;
        int32_t longResult;
        std::string longStored;
        int32_t doubleResult;
        std::string doubleStored;
        int32_t boolResult;
        std::string boolStored;
    };
    // "77", "7.5" and "-1" are the seeded values: a -1 result changed nothing.
    const std::string asSeeded = "seeded";
    // Halves round to the even neighbour for the long: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    // The bool setter takes an int32_t of 0 or 1 only, yet stores false for every floating value,
    // even 2.5. 1e12 exceeds 32 bits, so only the long setter refuses it.
    Case cases[] = {
        {int16_t(3), 1, "3", 1, "3", -1, asSeeded},
        {int32_t(1), 1, "1", 1, "1", 1, "-1"},
        {int32_t(0), 1, "0", 1, "0", 1, "0"},
        {int32_t(2), 1, "2", 1, "2", -1, asSeeded},
        {2.5, 1, "2", 1, "2.5", 1, "0"},
        {3.5, 1, "4", 1, "3.5", 1, "0"},
        {-2.5f, 1, "-2", 1, "-2.5", 1, "0"},
        {"12", 1, "12", 1, "12", -1, asSeeded},
        {"2.5", 1, "2", 1, "2.5", -1, asSeeded},
        {"abc", -1, asSeeded, -1, asSeeded, -1, asSeeded},
        {"TRUE", -1, asSeeded, -1, asSeeded, 1, "-1"},
        {"false", -1, asSeeded, -1, asSeeded, 1, "0"},
        {"tRuE", -1, asSeeded, -1, asSeeded, 1, "-1"},
        {true, -1, asSeeded, -1, asSeeded, 1, "-1"},
        {false, -1, asSeeded, -1, asSeeded, 1, "0"},
        {Variant(), -1, asSeeded, -1, asSeeded, 1, "0"},
        {vb::Date{40000}, -1, asSeeded, -1, asSeeded, 1, "0"},
        {vb::Currency{10000}, -1, asSeeded, -1, asSeeded, 1, "0"},
        {1e12, -1, asSeeded, 1, "1000000000000", 1, "0"},
    };
    for (const Case& c : cases) {
        // Only text cases show their value in the trace; others show just the subtype.
        SCOPED_TRACE(vb::typeName(c.value) + " " +
                     (c.value.isString() ? c.value.get<std::string>() : ""));
        // Seeding again for each case keeps the previous row's values from passing as unchanged
        // ones.
        seed();
        EXPECT_EQ(SetPropLong(thing, "Count", "", -1, c.value), c.longResult);
        EXPECT_EQ(stored("Count"), c.longStored == asSeeded ? "77" : c.longStored);
        EXPECT_EQ(SetPropDouble(thing, "Gain", "", -1, c.value), c.doubleResult);
        EXPECT_EQ(stored("Gain"), c.doubleStored == asSeeded ? "7.5" : c.doubleStored);
        // A stored true looks the same as the seed, "-1", so here the result code alone tells a
        // write from a refusal.
        EXPECT_EQ(SetPropBool(thing, "Enabled", "", -1, c.value), c.boolResult);
        EXPECT_EQ(stored("Enabled"), c.boolStored == asSeeded ? "-1" : c.boolStored);
    }
}

TEST_F(TypedAccess, ByteSubtypeAndEmptyTextClear) {
    // Clearing also returns -1, as a refusal does, so only the stored text shows the difference.
    // The byte's value 5 is not stored.
    for (Variant clearing : {vb::noValueMarker(), Variant(uint8_t(5)), Variant("")}) {
        seed();
        EXPECT_EQ(SetPropLong(thing, "Count", "", -1, clearing), -1);
        EXPECT_EQ(SetPropDouble(thing, "Gain", "", -1, clearing), -1);
        EXPECT_EQ(stored("Count"), "<none>") << "cleared";
        EXPECT_EQ(stored("Gain"), "<none>");
    }
    // The bool setter clears and then sets false for the marker.
    seed();
    EXPECT_EQ(SetPropBool(thing, "Enabled", "", -1, vb::noValueMarker()), 1);
    EXPECT_EQ(stored("Enabled"), "0");

    // The marker a failed read gives clears another property.
    seed();
    // The default 0 is passed, but the marker comes back.
    Variant absent = GetPropLong(thing, "NoSuchProperty", "", -1, 0);
    EXPECT_TRUE(vb::isNoValueMarker(absent));
    SetPropLong(thing, "Count", "", -1, absent);
    EXPECT_EQ(stored("Count"), "<none>");
}

TEST_F(TypedAccess, FailedReadsGiveTheirDefaults) {
    seed();
    EXPECT_EQ(GetPropLong(thing, "Count", "", -1, 0), Variant(77));
    EXPECT_EQ(GetPropDouble(thing, "Gain", "", -1, 0), Variant(7.5));
    EXPECT_EQ(GetPropBool(thing, "Enabled", "", -1, false), Variant(true));
    EXPECT_EQ(GetPropString(thing, "Count", "", -1, "NA"), "77");

    // On a live object the long, double and bool getters ignore the caller's default when the
    // property is absent; the string and object getters return it.
    EXPECT_EQ(GetPropLong(thing, "Nope", "", -1, 5), vb::noValueMarker());
    EXPECT_EQ(GetPropDouble(thing, "Nope", "", -1, 5), vb::noValueMarker());
    EXPECT_EQ(GetPropBool(thing, "Nope", "", -1, true), vb::noValueMarker());
    EXPECT_EQ(GetPropString(thing, "Nope", "", -1, "NA"), "NA");
    EXPECT_EQ(GetPropObject(thing, "Nope", "", -1, 9), 9u);
    EXPECT_EQ(GetPropSize(thing, "Nope", "", -1), 0);

    // An empty stored text gives the default, too.
    keloObjectSetCString(thing, "Title", nullptr, -1, "");
    EXPECT_EQ(GetPropString(thing, "Title", "", -1, "NA"), "NA");
    keloObjectSetCString(thing, "Title", nullptr, -1, "Gauge 7");
    EXPECT_EQ(GetPropString(thing, "Title", "", -1, "NA"), "Gauge 7");
    // The third argument selects an attribute of the property, here its label, instead of its
    // value.
    EXPECT_EQ(GetPropString(thing, "Title", "Label", -1, ""), "Title") << "an attribute";

    // Handle 0: the default, not the marker.
    EXPECT_EQ(GetPropLong(0, "Count", "", -1, 5), Variant(5));
    EXPECT_EQ(GetPropBool(0, "Enabled", "", -1, true), Variant(true));
    EXPECT_EQ(GetPropString(0, "Title", "", -1, "x"), "x");
}

TEST_F(TypedAccess, RestoreOfAMissingFileMakesNoCall) {
    EXPECT_EQ(RestoreObject(root(), path("missing.cfg")), 0u);
    // A saved object comes back; the call runs with the progress display open.
    std::string file = path("thing.obj");
    keloObjectSetCString(thing, "Title", nullptr, -1, "Saved");
    ASSERT_EQ(keloObjectSave(thing, file.c_str()), 1);
    KeloHandle back = RestoreObject(root(), file);
    ASSERT_NE(back, 0u);
    EXPECT_EQ(GetPropString(back, "Title", "", -1, ""), "Saved");
    // The restored object is separate from the fixture's, and TearDown deletes only the latter.
    DeleteObject(back);
    EXPECT_FALSE(NewTmpFileName().empty());
    EXPECT_FALSE(WindowsUserName().empty());
}

} // namespace
