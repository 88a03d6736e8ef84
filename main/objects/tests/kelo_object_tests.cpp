// keloObject over real kernel objects: typed value and display text, LIST
// limits against display choices, the "A.2|B" path, Load and Delete.
#include "automation/type_library.h"
#include "objects/kelo_api.h"
#include "objects/kelo_object.h"
#include "scripted_shell.h"
#include "vbrt/error.h"

using namespace objects;
using vb::Variant;

namespace {

// Every test starts with a new TestThing that the fixture's wrapper owns, so properties set in one
// test are not there in the next. The base set-up comes first because it installs the shell and
// the folder the tests use, and tear-down runs in the opposite order. Tests that make further
// owned objects delete them themselves, since only `thing` is looked after here.
class KeloObjectTest : public objects_test::ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        ASSERT_TRUE(thing.Create("TestThing"));
    }
    void TearDown() override {
        // A second Delete raises, so a wrapper that no longer owns an object must be passed over.
        if (thing.owned())
            thing.Delete();
        ObjectsTest::TearDown();
    }
    keloObject thing;
};

TEST_F(KeloObjectTest, ValueIsTypedByTheTypeAttribute) {
    // Index -1 addresses the property itself and not an element. The let converts to the declared
    // type: "3.5" into the LONG gives 4, 1 into the BOOL gives true and 12 into the STRING gives
    // "12".
    thing.setValue("Gain", -1, 2.5);
    thing.setValue("Count", -1, "3.5");
    thing.setValue("Enabled", -1, int32_t(1));
    thing.setValue("Title", -1, 12);
    EXPECT_EQ(thing.value("Gain"), Variant(2.5));
    EXPECT_EQ(thing.value("Count"), Variant(4)) << "half to even";
    EXPECT_EQ(thing.value("Enabled"), Variant(true));
    EXPECT_EQ(thing.value("Title"), Variant("12"));
    EXPECT_EQ(thing.etype("Gain"), "DOUBLE");
    EXPECT_EQ(thing.label("Title"), "Title");
    EXPECT_EQ(thing.Description("Title"), "What it is");
    EXPECT_EQ(thing.ObjectType(), "TestThing");

    // The empty text and the marker clear; a property without a type is empty.
    thing.setValue("Gain", -1, "");
    // A cleared number reads as the marker and not as 0, which keeps it apart from a stored zero.
    // Empty is a different answer, given for a property without a type.
    EXPECT_TRUE(vb::isNoValueMarker(thing.value("Gain")));
    thing.setValue("Count", -1, vb::noValueMarker());
    EXPECT_TRUE(vb::isNoValueMarker(thing.value("Count")));
    EXPECT_TRUE(thing.value("NoSuchProperty").isEmpty());
    thing.setValue("NoSuchProperty", -1, 5);
    EXPECT_EQ(thing.size("NoSuchProperty"), 0) << "let on an untyped property does nothing";

    // Elements of a list.
    thing.setValue("Values", 0, 1.5);
    // Writing element 2 while only element 0 exists stretches the list to three elements, because
    // indexes start at 0.
    thing.setValue("Values", 2, 3.5);
    EXPECT_EQ(thing.size("Values"), 3);
    EXPECT_EQ(thing.value("Values", 2), Variant(3.5));
}

TEST_F(KeloObjectTest, ListLimitsAgainstDisplayChoices) {
    Variant on = "On", off = "Off", bogus = "Maybe";
    // Choices and limits pair up by position: "On" is the second choice, so the second limit, "1",
    // goes into the property. The Variant must be a variable because the call writes the limit
    // back into it.
    thing.setStrValue("Mode", -1, on);
    EXPECT_EQ(thing.value("Mode"), Variant("1")) << "the limit is stored";
    EXPECT_EQ(thing.StrValue("Mode"), Variant("On"));
    thing.setStrValue("Mode", -1, off);
    EXPECT_EQ(thing.value("Mode"), Variant("0"));
    EXPECT_EQ(off, Variant("0")) << "the caller's variable receives the limit";
    EXPECT_EQ(thing.DisplayChoices("Mode"), 2);
    EXPECT_EQ(thing.Limits("Mode"), 2);
    EXPECT_EQ(thing.DisplayChoice("Mode", 2), "On");
    // Positions count from 1, which leaves 0 free to mean that no limit matches.
    EXPECT_EQ(thing.IndexFromLimits("Mode", "1"), 2);
    EXPECT_EQ(thing.IndexFromLimits("Mode", "7"), 0);
    EXPECT_EQ(thing.DisplayChoiceFromLimits("Mode", "7"), "NA") << "no matching limit";
    EXPECT_EQ(thing.LimitsFromDisplayChoice("Mode", "on"), "NA") << "letter case counts";
    // A choice that is not in the list raises nothing; the caller learns of it only from "NA" in
    // its own variable.
    thing.setStrValue("Mode", -1, bogus);
    EXPECT_EQ(bogus, Variant("NA"));
    // Without display choices: the limit stands in for the choice, both ways.
    EXPECT_EQ(thing.DisplayChoice("Sizes", 2), "M");
    // Sizes has limits S, M and L but no choices, so position 2 gives "M" and the limit "L" comes
    // back as its own display text.
    EXPECT_EQ(thing.DisplayChoiceFromLimits("Sizes", "L"), "L");
}

TEST_F(KeloObjectTest, StrValueOfBooleansAndNumbers) {
    // A BOOL that was never set displays as "False" and not as the marker or an empty text.
    EXPECT_EQ(thing.StrValue("Enabled"), Variant("False")) << "absent";
    Variant lower = "true", proper = "True", blank = "";
    thing.setStrValue("Enabled", -1, proper);
    EXPECT_EQ(thing.StrValue("Enabled"), Variant("True"));
    // The property holds True from the step before, so this shows that "true" really stores false
    // and is not merely ignored.
    thing.setStrValue("Enabled", -1, lower);
    EXPECT_EQ(thing.StrValue("Enabled"), Variant("False")) << "only \"True\" is true here";
    Variant number = "2.25";
    thing.setStrValue("Gain", -1, number);
    // The blank leaves 2.25 in place, whereas setValue with an empty text clears the same
    // property.
    thing.setStrValue("Gain", -1, blank);
    EXPECT_EQ(thing.StrValue("Gain"), Variant("2.25")) << "StrValue never clears";
}

TEST_F(KeloObjectTest, PropertyPathReachesIntoAListOfObjects) {
    // A holds three things; the path "A.2|B" is B of the thing in element 2.
    std::vector<KeloHandle> parts;
    // B becomes 10, 11 and 12 in elements 0, 1 and 2, so the number read back tells which element
    // a path reached.
    for (int i = 0; i < 3; ++i) {
        KeloHandle part = keloObjectNew(root(), "KELO::TestThing");
        keloObjectSetDouble(part, "B", nullptr, -1, 10.0 + i);
        ASSERT_EQ(keloObjectSetObject(thing.Handle(), "A", nullptr, i, part), 1);
        // The handle from keloObjectNew is given up here; the reads below reach the parts through
        // the list alone.
        keloObjectDelete(part);
    }
    EXPECT_EQ(thing.StrValue("A.2|B"), Variant("12"));
    Variant v = "42.5";
    thing.setStrValue("A.2|B", -1, v);
    // Read back through the kernel interface, since `thing` has a B of its own that a wrongly
    // resolved path could have changed instead.
    KeloHandle second = modKELOapi::GetPropObject(thing.Handle(), "A", "", 2, 0);
    EXPECT_EQ(modKELOapi::GetPropDouble(second, "B", "", -1, 0), Variant(42.5));
    EXPECT_EQ(thing.StrValue("A.0|B"), Variant("10"));
    // "B.3" is element 3 of this object's own list-like path.
    thing.setValue("Values", 3, 9.5);
    EXPECT_EQ(thing.StrValue("Values.3"), Variant("9.5"));
    // The path's index is a leading number taken to the nearest whole number.
    std::string prop = "A.1.6xyz|B";
    int32_t index = -1;
    // The leading number 1.6 goes to 2, the rest of that segment is dropped, and the call returns
    // the handle of element 2. `prop` is passed by reference and comes back as "B", the part that
    // is left to apply to that handle.
    EXPECT_EQ(thing.ResolvePropertyPath(prop, index),
              modKELOapi::GetPropObject(thing.Handle(), "A", "", 2, 0));
    EXPECT_EQ(prop, "B");
}

TEST_F(KeloObjectTest, LoadCreateAndDeleteKeepOwnershipStraight) {
    std::string file = path("thing.obj");
    thing.setValue("Title", -1, "From file");
    thing.Save(file);
    // Kept to tell a replaced object from a kept one: a successful Load changes the handle, a
    // failed one does not.
    KeloHandle first = thing.Handle();

    EXPECT_FALSE(thing.Load(path("missing.obj")));
    EXPECT_EQ(thing.Handle(), first) << "a failed Load keeps the handle";

    ASSERT_TRUE(thing.Load(file));
    EXPECT_NE(thing.Handle(), first);
    EXPECT_EQ(thing.value("Title"), Variant("From file"));
    // The former owned object is gone: keloapi refuses its handle.
    EXPECT_TRUE(vb::isNoValueMarker(modKELOapi::GetPropLong(first, "Count", "", -1, 0)));

    // Load over a borrowed handle leaves the borrowed object alone.
    keloObject borrowed;
    // setHandle only borrows, so the object still belongs to `thing`; Load must drop the borrowed
    // handle without deleting what it refers to.
    borrowed.setHandle(thing.Handle());
    ASSERT_TRUE(borrowed.Load(file));
    EXPECT_EQ(thing.value("Title"), Variant("From file")) << "still alive";
    // After its Load this wrapper holds a separate object, which the fixture's tear-down does not
    // reach.
    borrowed.Delete();

    // Delete makes the wrapper raise instead of following a dead handle.
    KeloHandle h = thing.Handle();
    thing.Delete();
    // The number of the handle survives Delete, so comparing handles cannot show that an object is
    // gone; the error raised on the next access does.
    EXPECT_EQ(thing.Handle(), h);
    try {
        thing.value("Title");
        FAIL() << "no error after Delete";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), keloErrObjectDeleted);
        EXPECT_EQ(e.source(), "keloObject");
    }
    EXPECT_THROW(thing.Delete(), vb::Error) << "a second Delete";
    // Create also gives the fixture's tear-down an owned object again. A STRING that was never set
    // reads as empty text, so nothing of the loaded title is carried over.
    ASSERT_TRUE(thing.Create("TestThing")) << "a new object makes it usable again";
    EXPECT_EQ(thing.value("Title"), Variant(""));
}

TEST_F(KeloObjectTest, CloneCallSubAndAttach) {
    thing.setValue("Title", -1, "Original");
    // Changing the copy's title must leave the original's alone. The copy is an owned object of
    // its own and needs its own Delete.
    auto copy = thing.Clone();
    ASSERT_NE(copy->Handle(), 0u);
    copy->setValue("Title", -1, "Copy");
    EXPECT_EQ(thing.value("Title"), Variant("Original"));
    copy->Delete();

    // A missing sub is reported by the result and not by an error. Progress is begun even so, and
    // the base tear-down checks that it was ended as well.
    EXPECT_FALSE(thing.CallSub("NoSuchSub"));
    EXPECT_EQ(objects_test::scriptedShell().begun, 1) << "progress around the sub";

    keloObject workspace;
    workspace.setHandle(context().workspace);
    keloObject attached;
    // An unknown property and an unknown class both answer false instead of raising.
    EXPECT_FALSE(attached.AttachProperty(context().root, "NoSuchObject"));
    EXPECT_FALSE(keloObject().Create("NoSuchClass"));
}

} // namespace
