// Every class of the object layer through the type library only, the way the
// Basic interpreter will call it: by name, with Variant arguments.
#include <filesystem>

#include "automation/class_builder.h"
#include "objects/sample_filters.h"
#include "scripted_shell.h"
#include "vbrt/array.h"
#include "vbrt/error.h"

using automation::InvokeKind;
using vb::Variant;

namespace {

// Reaches objects only through the shared type library, which the environment filled before the
// first test. The helpers wrap its three kinds of call, so each test reads like a script: create
// an object by class name, then get, let or call members on it.
class Registry : public objects_test::ObjectsTest {
  protected:
    automation::TypeLibrary& lib = automation::typeLibrary();
    // The arguments are taken by value, so whatever a member writes back into them is lost. Tests
    // that need such results call lib.invoke with a vector of their own.
    Variant get(const Variant& o, const char* member, std::vector<Variant> args = {}) {
        return lib.invoke(o, member, InvokeKind::PropertyGet, args);
    }
    Variant call(const Variant& o, const char* member, std::vector<Variant> args = {}) {
        return lib.invoke(o, member, InvokeKind::Method, args);
    }
    // The new value travels apart from the arguments, which carry only the index or property name.
    void let(const Variant& o, const char* member, Variant value, std::vector<Variant> args = {}) {
        lib.invoke(o, member, InvokeKind::PropertyLet, args, &value);
    }
};

TEST_F(Registry, ChannelsAndCollectionsByName) {
    std::string file = path("one.quf");
    objects_test::writeQuf(file,
                           {{"Load", "TIMHIS", 2, {1, 2, 3, 4}}, {"Angle", "TIMHIS", 2, {5, 6}}});
    Variant list = lib.create("ChannelsCollection");
    EXPECT_EQ(call(list, "Init"), Variant(true));
    call(list, "AddFile", {file});
    EXPECT_EQ(get(list, "Count"), Variant(2));
    // An empty member name stands for the default member. Positions count from 1, so 2 is the
    // second channel written, "Angle".
    Variant channel = get(list, "", {2}); // the default member
    // Member names are found whatever their letter case, as Basic expects.
    EXPECT_EQ(get(channel, "channame"), Variant("Angle"));
    // The text is converted to the member's type, so it reads back as the number 512.
    let(channel, "SampleRate", "512");
    EXPECT_EQ(get(channel, "SampleRate"), Variant(512.0));
    let(channel, "Units", "deg", {2});
    EXPECT_EQ(get(channel, "Units", {2}), Variant("deg"));
    // Units 2 is kept under "AxisUnits Dim 1": the metadata name counts from 0 where the member's
    // argument counts from 1.
    EXPECT_EQ(get(channel, "MetaDataValue", {"AxisUnits Dim 1"}), Variant("deg"));

    // A by-reference buffer comes back filled.
    std::vector<Variant> args = {vb::Array::vector(vb::VarType::Single, 0, 3), 4};
    call(get(list, "Item", {"1"}), "SetPosition", {0});
    // The text "1" picks the first channel, "Load", with the samples 1, 2, 3, 4. The result is the
    // number of samples read, and the last element of the buffer is 4.
    EXPECT_EQ(lib.invoke(get(list, "Item", {"1"}), "GetScaledBuffer", InvokeKind::Method, args),
              Variant(4));
    EXPECT_EQ(args[0].array().get(3), Variant(4.0f));

    std::vector<Variant> seen;
    // Enumeration hands out the channels in the order of the file, and next returns false after
    // the last one.
    auto e = lib.enumerate(*list.object());
    for (Variant item; e->next(item);)
        seen.push_back(get(item, "ChanName"));
    EXPECT_EQ(seen, (std::vector<Variant>{"Load", "Angle"}));

    // A file that cannot be read adds nothing and raises nothing; the kernel
    // says why, once.
    const std::string cut = path("cut.quf");
    std::filesystem::copy_file(file, cut);
    // This second bad file exists but is resized to 200 bytes, so it covers a failure after the
    // file was found and not only a missing one.
    std::filesystem::resize_file(cut, 200);
    for (const std::string& bad : {path("missing.quf"), cut}) {
        // Made anew for each file, so a line reported for the first cannot satisfy the check for
        // the second.
        objects_test::CallbackLines callback;
        EXPECT_NO_THROW(call(list, "AddFile", {bad})) << bad;
        EXPECT_EQ(get(list, "Count"), Variant(2));
        // Must stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(callback.lines.empty()) << bad;
        EXPECT_NE(callback.lines.back().find("Cannot open the data file '" + bad + "'"),
                  std::string::npos)
            << callback.lines.back();
    }

    call(list, "Remove", {"1"});
    EXPECT_EQ(get(list, "Count"), Variant(1));
    // Constants are looked up by name in the same library, so a script can use them without
    // knowing the numbers.
    EXPECT_EQ(lib.constant("chanHistogram"), 1);
    EXPECT_EQ(lib.constant("whAppend"), 1);
    EXPECT_EQ(lib.constant("W32F_Problem_seeking"), 45604);
}

TEST_F(Registry, KeloObjectsCollectionsRandomAndErrors) {
    Variant thing = lib.create("keloObject");
    EXPECT_EQ(call(thing, "Create", {"TestThing"}), Variant(true));
    // The property name is an argument of the member `value`, with the new value passed
    // separately.
    let(thing, "value", 2.5, {"Gain"});
    EXPECT_EQ(get(thing, "value", {"Gain"}), Variant(2.5));
    let(thing, "StrValue", "On", {"Mode"});
    EXPECT_EQ(get(thing, "value", {"Mode"}), Variant("1"));
    EXPECT_EQ(get(thing, "ObjectType"), Variant("TestThing"));

    Variant items = lib.create("keloCollection");
    // Binds the collection to the list property A of the thing; Add then takes a class name and
    // makes the element itself.
    call(items, "Init", {thing, "A"});
    call(items, "Add", {"TestThing"});
    EXPECT_EQ(get(items, "Count"), Variant(1));
    // Items count from 1 here, whereas the element numbers in a path such as "A.2|B" count from 0.
    EXPECT_EQ(get(get(items, "", {1}), "ObjectType"), Variant("TestThing"));

    Variant file = lib.create("Random");
    call(file, "OpenFile", {path("r.bin")});
    call(file, "WriteString", {"hi"});
    EXPECT_EQ(get(file, "IsOpen"), Variant(true));
    call(file, "CloseFile");
    try {
        // The error comes through invoke with its number, source and text intact, which is what a
        // script's error handler gets to see.
        call(file, "CloseFile");
        FAIL() << "no automation error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 45603);
        EXPECT_EQ(e.source(), "Win32File Object");
        EXPECT_EQ(e.description(), "There is no open file.");
    }
    call(thing, "Delete");
    // A member that exists raises because its object was deleted; the line after raises because
    // the name is unknown.
    EXPECT_THROW(get(thing, "ObjectType"), vb::Error);
    EXPECT_THROW(get(thing, "NoSuchMember"), vb::Error);
}

// The filters belong to Application, which a later part of the program
// registers; a host class of this test carries them the same way.
class FilterHost : public vb::Object {
  public:
    // The same name as the one the class is registered under below.
    std::string className() const override { return "FilterHostForTest"; }
};

TEST_F(Registry, SampleFiltersThroughAHostClass) {
    // A library of its own keeps the host class out of the shared one that the other tests use.
    automation::TypeLibrary local;
    automation::ClassInfo host;
    host.name = "FilterHostForTest";
    host.create = [] { return std::make_shared<FilterHost>(); };
    objects::filters::addSampleFilterMembers(host);
    local.add(host);
    Variant h = local.create("FilterHostForTest");
    vb::Array y = vb::Array::vector(vb::VarType::Single, 0, 3);
    for (int i = 0; i < 4; ++i)
        y.set(i, float(i * 10));
    // Samples 0, 10, 20, 30 with upper bound 25 and lower bound 5 become 5, 10, 20, 25. The two
    // empty Variants are there to receive the counts, one sample clipped at each bound.
    std::vector<Variant> args = {y, 4, 25, 5, Variant(), Variant()};
    local.invoke(h, "ClipChannel", InvokeKind::Method, args);
    EXPECT_EQ(args[4], Variant(1));
    EXPECT_EQ(args[5], Variant(1));
    EXPECT_EQ(args[0].array().get(3), Variant(25.0f));
    // Averages the clipped buffer: 60 / 4 is 15. Clipping moved one sample up by 5 and another
    // down by 5, so the mean is the same as before.
    std::vector<Variant> avg = {args[0], 4};
    EXPECT_EQ(local.invoke(h, "Avg", InvokeKind::Method, avg), Variant(15.0f));
}

} // namespace

namespace {

// Each let converts to the type of the field, so what is read back can differ from what was given:
// 3.6 becomes the 16-bit 4, 200.4 the 32-bit 200 and the number 5 the text "5".
TEST_F(Registry, TheClassNamerHoldsTypedFieldsAndDoesNothingElse) {
    Variant namer = lib.create("AAAClassNamer");
    const struct {
        const char* field;
        Variant given, kept;
    } cases[] = {
        {"NumPoints", "12", Variant(int32_t(12))},
        {"filename", 5, Variant("5")},
        {"Element", 3.6, Variant(int16_t(4))},
        {"size", "7", Variant(int16_t(7))},
        {"value", 2.5, Variant(2.5)},
        {"UpperLimit", "1.5", Variant(1.5f)},
        {"Caption", "Plot", Variant("Plot")},
        {"Height", 200.4, Variant(int32_t(200))},
        {"BackColor", "255", Variant(int32_t(255))},
    };
    for (const auto& c : cases) {
        let(namer, c.field, c.given);
        EXPECT_EQ(get(namer, c.field), c.kept) << c.field;
    }
    // Fields that were never set read as the default of their type: empty text, zero, or an object
    // Variant that refers to no object.
    EXPECT_EQ(get(namer, "Keyword"), Variant(""));
    EXPECT_EQ(get(namer, "Width"), Variant(int32_t(0)));
    EXPECT_TRUE(get(namer, "obj").isObject() && !get(namer, "obj").object());
    // The methods take their arguments, do nothing and return Empty.
    EXPECT_EQ(call(namer, "Run"), Variant());
    EXPECT_EQ(call(namer, "SetAttribute", {"name", 1}), Variant());
    // Text that is not a number cannot be converted, so the let raises instead of storing 0.
    EXPECT_THROW(let(namer, "NumPoints", "many"), vb::Error);
}

} // namespace
