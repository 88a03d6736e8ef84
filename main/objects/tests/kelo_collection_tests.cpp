// keloCollection keeps member i on element i-1 of the bound Kelo list through
// Init, Add, InsertAt, Remove, Move and Clear.
#include "objects/kelo_api.h"
#include "objects/kelo_collection.h"
#include "scripted_shell.h"
#include "vbrt/error.h"

using namespace objects;
using vb::Variant;

namespace {

class KeloCollectionTest : public objects_test::ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        owner = std::make_shared<keloObject>();
        ASSERT_TRUE(owner->Create("TestThing"));
    }
    void TearDown() override {
        owner->Delete();
        ObjectsTest::TearDown();
    }
    // Adds a thing whose "Title" names it.
    void addNamed(keloCollection& c, const std::string& title) {
        auto item = std::make_shared<keloObject>();
        ASSERT_TRUE(item->Create("TestThing"));
        item->setValue("Title", -1, title);
        c.Add(Variant(item));
    }
    // Titles of the Kelo list's elements, and of the members, in order.
    std::vector<std::string> elementTitles() {
        std::vector<std::string> t;
        int32_t n = owner->size("A");
        for (int32_t i = 0; i < n; ++i)
            t.push_back(modKELOapi::GetPropString(
                modKELOapi::GetPropObject(owner->Handle(), "A", "", i, 0), "Title", "", -1, "?"));
        return t;
    }
    std::vector<std::string> memberTitles(keloCollection& c) {
        std::vector<std::string> t;
        for (auto& m : c.members())
            t.push_back(vb::CStr(m->value("Title")));
        return t;
    }
    std::shared_ptr<keloObject> owner;
};

TEST_F(KeloCollectionTest, MembersStayOnTheirElements) {
    keloCollection c;
    c.Init(owner, "A");
    EXPECT_EQ(c.Count(), 0);
    for (auto t : {"a", "b", "c", "d"})
        addNamed(c, t);
    EXPECT_EQ(elementTitles(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(memberTitles(c), elementTitles());
    // The member wraps the list's reference, not the object it was created with.
    EXPECT_EQ(c.Item(1)->Handle(), modKELOapi::GetPropObject(owner->Handle(), "A", "", 0, 0));

    c.Remove(2);
    EXPECT_EQ(elementTitles(), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(memberTitles(c), elementTitles());

    auto held = c.Item(3); // "d", held by a script
    c.Move(3, -1);
    EXPECT_EQ(elementTitles(), (std::vector<std::string>{"a", "d", "c"})) << "Kelo elements move";
    EXPECT_EQ(memberTitles(c), elementTitles());
    EXPECT_EQ(c.Item(2), held) << "the wrapper moved with its object";
    c.Move(1, -1);
    c.Move(3, 1);
    c.Move(2, 5);
    EXPECT_EQ(elementTitles(), (std::vector<std::string>{"a", "d", "c"})) << "no move at the ends";

    auto inserted = std::make_shared<keloObject>();
    ASSERT_TRUE(inserted->Create("TestThing"));
    inserted->setValue("Title", -1, "x");
    c.InsertAt(inserted, 2);
    EXPECT_EQ(elementTitles(), (std::vector<std::string>{"a", "x", "d", "c"}));
    EXPECT_EQ(memberTitles(c), elementTitles());

    c.AddClone(c.Item(1)->Handle());
    EXPECT_EQ(memberTitles(c), (std::vector<std::string>{"a", "x", "d", "c", "a"}));

    // A second collection bound by Init sees the same list, member i on element i-1.
    keloCollection again;
    again.Init(owner, "A");
    EXPECT_EQ(again.Count(), 5);
    EXPECT_EQ(again.Item(2)->Handle(), c.Item(2)->Handle());
    EXPECT_EQ(memberTitles(again), elementTitles());

    EXPECT_THROW(c.Item(0), vb::Error);
    EXPECT_THROW(c.Remove(6), vb::Error);
    EXPECT_THROW(c.Item("1"), vb::Error) << "members have no keys";

    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(owner->size("A"), 0) << "Clear empties the Kelo list";
}

TEST_F(KeloCollectionTest, AddByClassNameAndReleaseLeavesTheList) {
    {
        keloCollection c;
        c.Init(owner, "A");
        c.Add("TestThing");
        c.Add("NoSuchClass");
        EXPECT_EQ(c.Count(), 1) << "an unknown class adds nothing";
        EXPECT_EQ(c.Item(1)->ObjectType(), "TestThing");
    }
    EXPECT_EQ(owner->size("A"), 1) << "releasing the collection leaves the list";
}

} // namespace
