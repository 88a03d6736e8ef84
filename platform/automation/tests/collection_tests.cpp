// The run time's Collection through the registry.
#include <gtest/gtest.h>

#include "automation/collection.h"
#include "automation/keyed_list.h"
#include "vbrt/error.h"

#include "../../vbrt/tests/error_of.h"

using namespace automation;
using vb::Variant;

namespace {

// Drives a Collection through the type library as a script would, so name look-up, padding and the
// default member are exercised along with the list itself.
TEST(Collection, AddItemRemoveByPositionAndKey) {
    TypeLibrary& lib = typeLibrary();
    Variant c = lib.create("Collection");
    // args is a by-value vector, which gives invoke a writable span to work on.
    auto add = [&](std::vector<Variant> args) { lib.invoke(c, "Add", InvokeKind::Method, args); };
    add({"a", "k1"});
    add({"c"});
    // After 1 becomes before 2, so the order is now a, b, c.
    add({"b", "K2", Variant::missing(), 1}); // after position 1
    EXPECT_EQ(lib.invoke(c, "Count", InvokeKind::PropertyGet, {}), Variant(3));
    std::vector<Variant> two = {2};
    // The empty name reaches Item, the default member, with position 2.
    EXPECT_EQ(lib.invoke(c, "", InvokeKind::PropertyGet, two), Variant("b"));
    std::vector<Variant> key = {"k2"};
    EXPECT_EQ(lib.invoke(c, "Item", InvokeKind::PropertyGet, key), Variant("b"))
        << "keys ignore case";

    // K1 folds to k1, which the first member already holds.
    EXPECT_EQ(errorOf([&] { add({"x", "K1"}); }), errDuplicateKey);
    // Positions start at 1, so 0 is out of range, while an unknown text key raises a different
    // error.
    std::vector<Variant> zero = {0}, missingKey = {"nope"};
    EXPECT_EQ(errorOf([&] { lib.invoke(c, "Item", InvokeKind::PropertyGet, zero); }),
              vb::errSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { lib.invoke(c, "Item", InvokeKind::PropertyGet, missingKey); }),
              vb::errInvalidProcedureCall);

    // Removing by key takes out a and leaves b and c for the enumerator below.
    std::vector<Variant> k1 = {"K1"};
    lib.invoke(c, "Remove", InvokeKind::Method, k1);
    auto e = lib.enumerate(*c.object());
    std::vector<Variant> seen;
    for (Variant item; e->next(item);)
        seen.push_back(item);
    EXPECT_EQ(seen, (std::vector<Variant>{"b", "c"}));
}

// The collections' Move swaps two members; each keeps its key, so a look-up
// by key still finds the member after the move.
TEST(KeyedList, AMovedMemberKeepsItsKey) {
    KeyedList<int> list;
    list.add(1, "first");
    list.add(2);
    list.add(3, "third");
    // Whole entries change places, key and item together, so the key first now leads to position
    // 3, where the item is still 1.
    list.swap(1, 3);
    EXPECT_EQ(list.items(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.at(list.positionOf(Variant("first"))), 1);
    EXPECT_EQ(list.at(list.positionOf(Variant("THIRD"))), 3);
    EXPECT_EQ(errorOf([&] { list.swap(0, 1); }), vb::errSubscriptOutOfRange);
}

} // namespace
