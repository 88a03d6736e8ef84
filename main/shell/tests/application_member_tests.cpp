// Application's own members that forward to no other window: SetXLimits on
// channels of the example recording, and Split.
#include <gtest/gtest.h>

#include "automation/arguments.h"
#include "automation/type_library.h"
#include "fakes.h"
#include "shell/application_members.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace {

using objects::ChannelsCollection;
using vb::Variant;

// Registers the script classes before start() and restores the session last, so that a test begins
// with a restored session whose members can be called by name.
class ApplicationMemberTest : public shell_test::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        shell_test::registerScriptClasses();
        start();
        session->RestoreSession("tester");
    }
    // Goes through the type library's invoke() rather than the C++ method, so a test also covers
    // finding the member by name and handing it Variant arguments.
    Variant call(const char* member, std::vector<Variant> args) {
        return automation::typeLibrary().invoke(*session->app, member,
                                                automation::InvokeKind::Method, args);
    }
};

// SetXLimits takes the limits from its second collection and gives them to the first one and to
// the channels in it. With 1.5 and 2.5 the target and both channels end at those values; with 0
// and 0 the target keeps 0 and 0 while its channels get a range of some width.
TEST_F(ApplicationMemberTest, SetXLimitsGivesTheCollectionAndEachChannelTheLimits) {
    auto& list = *session->app->ChannelsList;
    list.AddFile(shell_test::exampleFile());
    ASSERT_GE(list.Count(), 2);
    struct Case {
        double lower, upper;
        bool wholeChannel; // ZoomReset widens an empty range to the whole channel
    };
    for (const Case& c : {Case{1.5, 2.5, false}, Case{0, 0, true}}) {
        auto target = std::make_shared<ChannelsCollection>();
        target->Init();
        for (int32_t i = 1; i <= 2; ++i)
            target->Add(Variant(vb::ObjectRef(list.Item(Variant(i)))));
        auto old = std::make_shared<ChannelsCollection>();
        old->setXLower(c.lower);
        old->setXUpper(c.upper);
        call("SetXLimits", {Variant(vb::ObjectRef(target)), Variant(vb::ObjectRef(old))});
        EXPECT_EQ(target->XLower(), c.lower);
        EXPECT_EQ(target->XUpper(), c.upper);
        for (auto& channel : target->members()) {
            double lower = vb::CDbl(channel->property("XLower"));
            double upper = vb::CDbl(channel->property("XUpper"));
            if (c.wholeChannel) {
                // The full extent depends on the recording, so only the order of the two limits is
                // checked, not their values.
                EXPECT_GT(upper, lower);
            } else {
                EXPECT_EQ(lower, c.lower);
                EXPECT_EQ(upper, c.upper);
            }
        }
        target->Delete();
    }
    // An empty ObjectRef is Nothing. FAIL() returns from the test rather than throwing, so the
    // catch below sees only an error raised by the call.
    try {
        call("SetXLimits", {Variant(vb::ObjectRef()), Variant(vb::ObjectRef())});
        FAIL() << "Nothing was taken for a collection";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::errObjectRequired);
    }
}

TEST_F(ApplicationMemberTest, WebWindowChannelListAndFolderBrowserGoToTheirWindows) {
    call("ShowWeb", {Variant("https://example.invalid/page")});
    EXPECT_EQ(host.webPages, std::vector<std::string>{"https://example.invalid/page"});

    auto& library = automation::typeLibrary();
    // A property's new value travels by pointer, apart from the argument list, so it needs a
    // variable of its own.
    Variant hidden(false);
    library.invoke(*session->app, "ChanListVisible", automation::InvokeKind::PropertyLet, {},
                   &hidden);
    EXPECT_FALSE(host.chanList);
    EXPECT_FALSE(vb::CBool(
        library.invoke(*session->app, "ChanListVisible", automation::InvokeKind::PropertyGet, {})));

    // The scripted answers are used up in order, one for each call. The folder passed in is
    // recorded as the browser's start, also for the call that is cancelled.
    ui.folderAnswers = {"/data/out", ""};
    EXPECT_EQ(vb::CStr(call("GetDirPath", {Variant("/data")})), "/data/out");
    EXPECT_EQ(vb::CStr(call("GetDirPath", {Variant("/nowhere")})), ""); // cancelled
    EXPECT_EQ(ui.folderStarts, (std::vector<std::string>{"/data", "/nowhere"}));
}

// Empty pieces between neighbouring separators are kept, so a,b,,c gives four pieces. A separator
// may be longer than one character, and one at the end adds an empty last piece: one--two-- gives
// three.
TEST_F(ApplicationMemberTest, SplitAnswersThePiecesBetweenTheSeparators) {
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {"one--two--", "--", {"one", "two", ""}},
        {"whole", "", {"whole"}},
        {"", ",", {}},
    };
    for (const auto& [text, separator, pieces] : cases) {
        Variant result = call("Split", {Variant(text), Variant(separator)});
        ASSERT_TRUE(result.isArray());
        const vb::Array& array = result.array();
        EXPECT_EQ(array.lbound(), 0);
        std::vector<std::string> got;
        for (std::size_t i = 0; i < array.size(); ++i)
            got.push_back(vb::CStr(array.at(i)));
        EXPECT_EQ(got, pieces) << text;
    }
}

} // namespace

namespace {

TEST_F(ApplicationMemberTest, EveryMemberIsInTheTypeLibraryAndAMissingOneSaysWhich) {
    const automation::ClassInfo* info = automation::typeLibrary().findClass("Application");
    ASSERT_TRUE(info);
    for (const auto& name : shell::ApplicationMemberNames()) {
        const automation::Member* member = info->find(name.name);
        ASSERT_TRUE(member) << name.name << " is not a member of Application";
        EXPECT_EQ(member->isProperty(), name.property) << name.name;
    }
    // A member not built yet raises an error naming it.
    automation::ClassInfo bare;
    // Starts without members, so the count below is of what addPendingApplicationMembers() adds.
    bare.name = "Application";
    shell::addPendingApplicationMembers(bare);
    ASSERT_EQ(bare.members.size(), shell::ApplicationMemberNames().size());
    for (const char* name : {"Plots", "DoSinglePlot"}) {
        const automation::Member* member = bare.find(name);
        std::vector<Variant> values;
        automation::Arguments none(values, nullptr);
        // A member that has a getter is run through it, another one through call, so the same line
        // serves properties and methods. ADD_FAILURE() does not leave the test, so the next name
        // is still tried.
        try {
            (member->get ? member->get : member->call)(*session->app, none);
            ADD_FAILURE() << name << " answered";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.description(),
                      std::string("Application.") + name + " is not available in this build yet.");
        }
    }
}

} // namespace
