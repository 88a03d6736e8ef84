// Late-bound calls through the registry: members by name in any case, optional
// and by-reference arguments, default members, enumeration, enums, records,
// events and the errors a script sees.
#include <gtest/gtest.h>

#include "automation/class_builder.h"
#include "automation/record.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

#include "../../vbrt/tests/error_of.h"

using namespace automation;
using vb::Variant;

namespace {

// A small class of the kind the program registers.
class Counter : public vb::Object {
  public:
    std::string className() const override { return "Counter"; }
    // The one piece of state: Value reads and writes it, Step adds to it, Swap exchanges it, and
    // the enumerator counts up to it.
    int32_t value = 0;
};

// Each test builds its own library and its own Counter, so values never carry over from one test
// to the next. The braces after a parameter's name give its type, then whether it is optional,
// then whether it is by reference.
TypeLibrary makeLibrary() {
    TypeLibrary library;
    ClassBuilder<Counter>("Counter", "Counts.")
        .creatable()
        .property(
            "Value", {}, [](Counter& c, Arguments&) { return Variant(c.value); },
            [](Counter& c, Arguments& a) {
                // The assigned value arrives apart from the arguments, through assigned(), and is
                // converted to a Long before it is stored.
                c.value = vb::CLng(a.assigned());
                return Variant();
            })
        .method("Step", {{"By", vb::VarType::Long, true}},
                [](Counter& c, Arguments& a) {
                    // has(0) tells an argument left out from one that was passed; without one the
                    // step is 1, so a value of 5 becomes 6.
                    c.value += a.has(0) ? a.asLong(0) : 1;
                    return Variant(c.value);
                })
        .method("Swap", {{"Other", vb::VarType::Long, false, true}},
                [](Counter& c, Arguments& a) {
                    // The old value has to be kept before value is overwritten, because it goes
                    // back to the caller through a[0]. With value 16 and an argument of 3, value
                    // ends as 3 and the caller's slot as 16.
                    int32_t old = c.value;
                    c.value = a.asLong(0);
                    a[0] = old;
                    return Variant();
                })
        .method("Fail", {},
                [](Counter&, Arguments&) -> Variant {
                    // The lambda spells out its return type because its body has no return
                    // statement; the deduced type would be void, not the Variant a handler gives.
                    raiseError(objectErrorBase + 1, "Counter", "It broke.");
                })
        .defaultMember("Value")
        .enumerator([](Counter& c) {
            // The items are gathered before the first one is handed out, so a change of value
            // during a loop does not alter that loop. A value of 0 or less gives an empty list.
            std::vector<Variant> items;
            for (int32_t i = 1; i <= c.value; ++i)
                items.push_back(i);
            return std::make_shared<ListEnumerator>(items);
        })
        .event("Changed", {{"NewValue", vb::VarType::Long}})
        .registerIn(library);
    library.add(EnumInfo{"tzThings", {{"thOne", 1}, {"thTwo", 2}}});
    library.add(RecordInfo{"Pair", {{"Left", vb::VarType::Long}, {"Name", vb::VarType::String}}});
    return library;
}

TEST(TypeLibrary, PropertiesMethodsAndDefaultMember) {
    TypeLibrary lib = makeLibrary();
    Variant counter = lib.create("counter");
    Variant five = 5;
    // An assignment passes its value by pointer as the last argument, apart from the argument
    // list, which stays empty for a property without parameters. The spelling VALUE also checks
    // that case does not matter.
    lib.invoke(counter, "VALUE", InvokeKind::PropertyLet, {}, &five);
    EXPECT_EQ(lib.invoke(counter, "Value", InvokeKind::PropertyGet, {}), Variant(5));
    EXPECT_EQ(lib.invoke(counter, "step", InvokeKind::Method, {}), Variant(6))
        << "optional left out";
    // A string for a parameter declared Long: asLong turns "10" into 10, and 6 + 10 gives 16.
    std::vector<Variant> by = {Variant("10")};
    EXPECT_EQ(lib.invoke(counter, "Step", InvokeKind::Method, by), Variant(16));
    // An empty name stands for the default member, which makeLibrary set to Value.
    EXPECT_EQ(lib.invoke(counter, "", InvokeKind::PropertyGet, {}), Variant(16)) << "default";

    // The vector must be a named one, since the call writes the result into its element and the
    // test reads it afterwards.
    std::vector<Variant> slot = {Variant(3)};
    lib.invoke(counter, "Swap", InvokeKind::Method, slot);
    EXPECT_EQ(slot[0], Variant(16)) << "by-reference argument written back";
    // Looks at the object itself and not through the library. A missing object gives 0, which
    // fails the comparison instead of dereferencing null.
    EXPECT_EQ(counter.object() ? static_cast<Counter&>(*counter.object()).value : 0, 3);
}

TEST(TypeLibrary, ErrorsThatReachTheScript) {
    TypeLibrary lib = makeLibrary();
    Variant counter = lib.create("Counter");
    // Step declares one parameter, so two arguments are one too many even though that parameter is
    // optional.
    std::vector<Variant> tooMany = {1, 2};
    EXPECT_EQ(errorOf([&] { lib.invoke(counter, "Nope", InvokeKind::Method, {}); }),
              vb::errNoSuchMember);
    EXPECT_EQ(errorOf([&] { lib.invoke(counter, "Step", InvokeKind::Method, tooMany); }),
              vb::errWrongArguments);
    EXPECT_EQ(errorOf([&] { lib.invoke(counter, "Swap", InvokeKind::Method, {}); }),
              vb::errArgumentNotOptional);
    // makeLibrary registers Counter as its single class, so this name cannot be created.
    EXPECT_EQ(errorOf([&] { lib.create("Enumerator"); }), errCannotCreateObject);
    // The Variant holds an object reference that refers to nothing. The call has to raise an error
    // before it looks for the member.
    EXPECT_EQ(errorOf([&] {
                  lib.invoke(Variant(vb::ObjectRef()), "Value", InvokeKind::PropertyGet, {});
              }),
              vb::errObjectRequired);
    // Caught by hand, because the source and the description must reach the caller unchanged along
    // with the number.
    try {
        lib.invoke(counter, "Fail", InvokeKind::Method, {});
        FAIL() << "no error raised";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), objectErrorBase + 1);
        EXPECT_EQ(e.source(), "Counter");
        EXPECT_EQ(e.description(), "It broke.");
    }
}

TEST(TypeLibrary, EnumerationEnumsRecordsAndEvents) {
    TypeLibrary lib = makeLibrary();
    Variant counter = lib.create("Counter");
    Variant three = 3;
    lib.invoke(counter, "Value", InvokeKind::PropertyLet, {}, &three);
    auto e = lib.enumerate(*counter.object());
    std::vector<Variant> seen;
    // next fills item and returns whether there was one, so the loop body never sees an item past
    // the end. With value 3 it runs three times.
    for (Variant item; e->next(item);)
        seen.push_back(item);
    EXPECT_EQ(seen, (std::vector<Variant>{1, 2, 3}));

    // Constants are found by their own name without naming the enum, again in any case; an unknown
    // name gives an empty optional and no error.
    EXPECT_EQ(lib.constant("THTWO"), 2);
    EXPECT_FALSE(lib.constant("thThree").has_value());
    EXPECT_EQ(lib.findEnum("tzThings")->values.size(), 2u);

    // A new record's fields start with the empty value of their declared type, here "" for a
    // String. Its fields are then read and assigned by the same invoke as an object's properties.
    Variant pair = lib.newRecord("pair");
    EXPECT_EQ(lib.invoke(pair, "Name", InvokeKind::PropertyGet, {}), Variant(""));
    Variant seven = 7;
    lib.invoke(pair, "left", InvokeKind::PropertyLet, {}, &seven);
    EXPECT_EQ(lib.invoke(pair, "Left", InvokeKind::PropertyGet, {}), Variant(7));
    // A record has just the fields it was declared with; reading another is the same error as an
    // unknown member of an object.
    EXPECT_EQ(errorOf([&] { lib.invoke(pair, "Right", InvokeKind::PropertyGet, {}); }),
              vb::errNoSuchMember);

    ASSERT_EQ(lib.findClass("Counter")->events.size(), 1u);
    EXPECT_EQ(lib.findClass("Counter")->events[0].name, "Changed");
}

// Which member takes a file or folder name is said where it is declared, for
// a parameter or for the value a property is assigned, whatever its name; a
// mark that names nothing is refused when the class is built.
TEST(TypeLibrary, FileNameMarksAreDeclaredWithTheMember) {
    struct Disk : vb::Object {
        std::string className() const override { return "Disk"; }
    };
    auto none = [](Disk&, Arguments&) { return Variant(); };
    TypeLibrary lib;
    // fileName applies to the member declared just before it. With a name it marks that parameter,
    // in any case ("target" finds Target); without one it marks the value the property is
    // assigned.
    ClassBuilder<Disk>("Disk", "Files.")
        .method("Write", {{"Channels"}, {"Target"}, {"Mode", vb::VarType::Long, true}}, none)
        .fileName("target")
        .property("Output", {}, none, none)
        .fileName()
        .property("FileKeyword", {{"KeyName"}}, none, none)
        .method("Load", {{"filename"}}, none)
        .registerIn(lib);
    const ClassInfo& disk = *lib.findClass("Disk");
    const Member& write = *disk.find("Write");
    EXPECT_FALSE(write.parameters[0].fileName);
    EXPECT_TRUE(write.parameters[1].fileName);
    EXPECT_FALSE(write.parameters[2].fileName);
    EXPECT_FALSE(write.assignsFileName);
    EXPECT_TRUE(disk.find("Output")->assignsFileName);
    // takesFileName covers both kinds of mark, so Write is listed for its parameter and Output for
    // its assigned value, in the order of declaration.
    std::vector<std::string> marked;
    for (const Member& m : disk.members)
        if (m.takesFileName())
            marked.push_back(m.name);
    EXPECT_EQ(marked, (std::vector<std::string>{"Write", "Output"}))
        << "a name that looks like a file's marks nothing";

    // Runs one declaration on a fresh builder and returns the text of the logic_error it raises,
    // or an empty string when it is accepted. The builder is never registered, so a refused class
    // leaves nothing behind in lib.
    auto refused = [&](auto declare) {
        ClassBuilder<Disk> b("Disk", "Files.");
        try {
            declare(b);
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refused([&](auto& b) { b.method("Load", {{"filename"}}, none).fileName("file"); }),
              "Load of Disk has no parameter file");
    // Where has a getter and no setter, so there is no assigned value to mark.
    EXPECT_EQ(refused([&](auto& b) { b.property("Where", {}, none).fileName(); }),
              "Where of Disk assigns no value");
    EXPECT_EQ(refused([](auto& b) { b.fileName(); }), "fileName before any member of Disk");
}

} // namespace
