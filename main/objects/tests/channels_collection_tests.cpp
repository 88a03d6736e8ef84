// ChannelsCollection over two real Quf files: AddFile wraps only the new
// channels, member i wraps element i-1 after every change, keys are never
// reused, and the selection holds references.
#include "objects/channels_collection.h"

#include <filesystem>
#include <fstream>

#include "file_without_channels.h"
#include "objects/kelo_api.h"
#include "scripted_shell.h"
#include "tzwin32.h"
#include "vbrt/array.h"
#include "vbrt/error.h"

using namespace objects;
using vb::Variant;

namespace {

// Each test starts with the same two files: three channels a1 to a3 and four channels b1 to b4, so
// a name tells which file a channel came from. The helpers read one collection from two sides, the
// Kelo list and the wrappers, and comparing both results shows whether member i still sits on
// element i-1.
class Collections : public objects_test::ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        first = path("first.quf");
        second = path("second.quf");
        // Ten equal values per channel. Later tests lean on this: they read a buffer of 10, check
        // index 9 and expect a NumPoints of 10.
        std::vector<float> v(10, 1.0f);
        objects_test::writeQuf(
            first, {{"a1", "TIMHIS", 2, v}, {"a2", "TIMHIS", 2, v}, {"a3", "TIMHIS", 2, v}});
        objects_test::writeQuf(second, {{"b1", "TIMHIS", 2, v},
                                        {"b2", "TIMHIS", 2, v},
                                        {"b3", "TIMHIS", 2, v},
                                        {"b4", "TIMHIS", 2, v}});
    }
    // Names of the Kelo list's elements, and the members' names and keys.
    static std::vector<std::string> elements(const ChannelsCollection& c) {
        std::vector<std::string> names;
        // Goes to the Kelo list through the collection's handle, not through its members, so a
        // wrapper that is out of step can't hide the difference. Kelo indices start at 0, while
        // Item counts from 1.
        int32_t n = modKELOapi::GetPropSize(c.Handle(), "Channels", "", -1);
        for (int32_t i = 0; i < n; ++i)
            names.push_back(modKELOapi::GetPropString(
                modKELOapi::GetPropObject(c.Handle(), "Channels", "", i, 0), "ChanName", "", -1,
                "?"));
        return names;
    }
    static std::vector<std::string> members(const ChannelsCollection& c) {
        std::vector<std::string> names;
        for (auto& m : c.members())
            names.push_back(m->text("ChanName"));
        return names;
    }
    static std::vector<std::string> keys(const ChannelsCollection& c) {
        std::vector<std::string> k;
        for (auto& m : c.members())
            k.push_back(m->Key());
        return k;
    }
    std::string first, second;
};

using Names = std::vector<std::string>;

TEST_F(Collections, AddFileWrapsOnlyTheNewChannels) {
    ChannelsCollection c;
    ASSERT_TRUE(c.Init());
    c.AddFile(first);
    ASSERT_EQ(c.Count(), 3);
    // A copy of the member vector, which the second AddFile doesn't lengthen. The loop below
    // compares its three pointers with the first three members, so new wrappers of equal content
    // would fail.
    auto before = c.members();
    auto current = std::make_shared<Channel>();
    // This channel belongs to no collection, so if AddFile set the current channel at any point
    // and left it so, the comparison below would show it.
    context().currentChannel = current;
    c.AddFile(second);
    EXPECT_EQ(members(c), (Names{"a1", "a2", "a3", "b1", "b2", "b3", "b4"}));
    EXPECT_EQ(members(c), elements(c));
    EXPECT_EQ(keys(c), (Names{"1", "2", "3", "4", "5", "6", "7"}));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(c.members()[i], before[i]) << "the old wrappers stay";
    // Element counts from 0 within the channel's own file, not within the collection: member 5 is
    // b2, the second channel of its file, hence 1.
    EXPECT_EQ(c.Item(5)->property("Element"), Variant(1));
    EXPECT_EQ(context().currentChannel, current) << "AddFile leaves CurrentChannel";
    // A string is looked up as a key, a number as a position. Nothing has been removed yet, so
    // both agree here; RemoveAddAndKeysStayAligned has them drift apart.
    EXPECT_EQ(c.Item("6")->text("ChanName"), "b3");

    auto& shell = objects_test::scriptedShell();
    EXPECT_EQ(shell.reports.back(), "Loading " + second + " 1/1");
    EXPECT_EQ(shell.depth, 0);

    // A file the kernel cannot read adds nothing; the progress still closes.
    EXPECT_FALSE(c.AddFile(path("missing.quf")));
    EXPECT_EQ(c.Count(), 7);
    EXPECT_EQ(shell.depth, 0);
    // A cancel at the report reads nothing.
    shell.progressAnswers = {false};
    // The same file loaded without trouble above, so the false result comes from the scripted
    // answer and not from the file.
    EXPECT_FALSE(c.AddFile(first));
    EXPECT_EQ(c.Count(), 7);
    EXPECT_EQ(shell.depth, 0);
}

// A listed file replaced by one of more channels (a result written over it)
// is read anew: the list gains the new channel once, and the channel a
// running script works with stays its current one.
TEST_F(Collections, AFileReadAnewAddsItsNewChannelsAndLeavesCurrentChannel) {
    ChannelsCollection c;
    ASSERT_TRUE(c.Init());
    // A copy, because the test overwrites it and the fixture's own file must keep its three
    // channels.
    const std::string replaced = path("replaced.quf");
    std::filesystem::copy_file(first, replaced);
    ASSERT_TRUE(c.AddFile(replaced));
    auto current = std::make_shared<Channel>();
    context().currentChannel = current;
    std::filesystem::copy_file(second, replaced, std::filesystem::copy_options::overwrite_existing);
    // The path now leads to four channels where three are listed, so one is added: the count goes
    // from 3 to 4, not to 3 + 4 = 7.
    ASSERT_TRUE(c.ReadFileAnew(replaced));
    EXPECT_EQ(c.Count(), 4);
    EXPECT_EQ(c.Item(4)->text("ChanName"), "b4");
    EXPECT_EQ(context().currentChannel, current);
}

TEST_F(Collections, AFileThatCannotBeReadIsReportedToTheUserAndAddsNothing) {
    std::filesystem::create_directories(path("folder.quf"));
    { std::ofstream(path("empty.quf")); }
    { std::ofstream(path("notes.quf")) << "Not a data file, only a few words.\n"; }
    // A result whose writer stopped before its first channel was complete.
    ASSERT_EQ(objects_test::MakeFileWithoutChannels(root(), path("part-written.quf")), "");
    // The reason is the tail of the expected message, after the file's path. The empty file name
    // is tested after the loop because its message names no file.
    const struct {
        std::string file, reason;
    } cases[] = {
        {path("missing.quf"), "the file does not exist"},
        {path("folder.quf"), "it is a folder"},
        {path("empty.quf"), "the file is empty"},
        {path("notes.quf"), "it is not a data file that any translator reads"},
        {path("part-written.quf"), "it holds no channel it can read"},
    };
    ChannelsCollection c;
    ASSERT_TRUE(c.Init());
    // With three channels already listed, the counts in the loop also show that a failed file
    // takes nothing away.
    ASSERT_TRUE(c.AddFile(first));
    for (const auto& test : cases) {
        // Made anew for each file, so the comparison of lines demands exactly one message per
        // failure.
        objects_test::CallbackLines callback;
        // GoogleTest allows one stdout capture at a time, so it must be ended by GetCapturedStdout
        // in the same pass. The check in between is an EXPECT, which doesn't leave the test early
        // with the capture still open.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.AddFile(test.file)) << test.file;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing on the terminal";
        EXPECT_EQ(c.Count(), 3);
        EXPECT_EQ(elements(c).size(), 3u);
        EXPECT_EQ(callback.lines,
                  (Names{"Callback=MESSAGE,Type=ERROR,Category=ChannelsList,Message=Cannot open "
                         "the data file '" +
                         test.file + "': " + test.reason + "."}));
    }
    objects_test::CallbackLines callback;
    EXPECT_FALSE(c.AddFile(""));
    EXPECT_EQ(callback.lines,
              (Names{"Callback=MESSAGE,Type=ERROR,Category=ChannelsList,Message=No data file was "
                     "named."}));
    EXPECT_EQ(objects_test::scriptedShell().depth, 0);
}

// A copy or download that stopped part-way: the channels before the cut are
// added with one message that says where the file ends; without a whole
// channel nothing is added, and the one message says so and why.
TEST_F(Collections, AFileCutShortAddsTheChannelsBeforeTheCutWithOneMessage) {
    const auto size = std::filesystem::file_size(first);
    // The added names also give the expected result of AddFile: true if at least one channel was
    // read, false if there was none.
    const struct {
        std::string file;
        std::uintmax_t keep;
        Names added;
        Names said; // the message lines hold these, in order
    } cases[] = {
        // The last record written is the end of the third channel's values.
        {path("end-cut.quf"),
         size - 1,
         {"a1", "a2"},
         {"is cut short: it ends at byte " + std::to_string(size - 1) +
              " but channel 3 (a3) has a record at byte ",
          " that goes past it. Only the 2 channels before that are read."}},
        // Inside the first channel's list record.
        {path("list-cut.quf"),
         200,
         {},
         {"Cannot open the data file '" + path("list-cut.quf") +
          "': the file is cut short: it ends at byte 200 but its channel list goes on at byte "
          "184. No channel of it can be read."}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        std::filesystem::copy_file(first, test.file);
        // Shortens the copy only. Losing the single last byte is enough to drop a3, while cutting
        // to 200 bytes leaves no channel.
        std::filesystem::resize_file(test.file, test.keep);
        ChannelsCollection c;
        ASSERT_TRUE(c.Init());
        objects_test::CallbackLines callback;
        EXPECT_EQ(c.AddFile(test.file), !test.added.empty());
        EXPECT_EQ(members(c), test.added);
        EXPECT_EQ(elements(c), test.added);
        ASSERT_EQ(callback.lines.size(), 1u) << "one message";
        std::string all;
        for (const std::string& line : callback.lines) {
            // The message is of type ERROR even where AddFile succeeds with part of the channels.
            EXPECT_NE(line.find(",Type=ERROR,"), std::string::npos) << line;
            all += line + "\n";
        }
        // Each search starts where the previous part was found, which enforces the order and lets
        // text between the parts, such as the byte of the record, go unchecked. After a miss the
        // position is npos, so later parts fail too.
        std::size_t at = 0;
        for (const std::string& part : test.said) {
            at = all.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << "\nin\n" << all;
        }
        // The channels added read all their values.
        for (auto& m : c.members()) {
            vb::Array values = vb::Array::vector(vb::VarType::Single, 0, 10);
            ASSERT_TRUE(m->SetPosition(0));
            EXPECT_EQ(m->GetScaledBuffer(values, 10), 10);
            EXPECT_EQ(values.get(9), Variant(1.0f));
        }
        // A copy of a channel (as a plot makes) opens the file again: the
        // damage is not told again.
        if (!test.added.empty()) {
            // The copy goes to the end, which is why Item(Count()) finds it below.
            c.Add(Variant(c.Item(1)));
            vb::Array values = vb::Array::vector(vb::VarType::Single, 0, 10);
            ASSERT_TRUE(c.Item(c.Count())->SetPosition(0));
            EXPECT_EQ(c.Item(c.Count())->GetScaledBuffer(values, 10), 10);
            EXPECT_EQ(callback.lines.size(), 1u);
        }
    }
}

TEST_F(Collections, RemoveAddAndKeysStayAligned) {
    ChannelsCollection c;
    ASSERT_TRUE(c.Init());
    c.AddFile(first);
    c.AddFile(second); // keys 1..7
    // A number removes by position. The keys left are 1, 3, 4, 5, 6, 7, so b2 keeps key 5 although
    // it now stands at position 4.
    c.Remove(2);       // a2
    EXPECT_EQ(members(c), (Names{"a1", "a3", "b1", "b2", "b3", "b4"}));
    EXPECT_EQ(members(c), elements(c));
    c.Remove("5"); // b2, by key after the shift
    EXPECT_EQ(members(c), (Names{"a1", "a3", "b1", "b3", "b4"}));
    EXPECT_EQ(members(c), elements(c));
    // Removing by a key that isn't there does nothing, whereas a position out of range throws, as
    // Remove(20) does below.
    c.Remove("99");
    c.Remove("2"); // gone already: nothing
    EXPECT_EQ(c.Count(), 5);

    c.Add(Variant(c.Item(1))); // a copy of a1
    EXPECT_EQ(c.Item(6)->Key(), "8") << "keys are never reused";
    EXPECT_EQ(members(c), (Names{"a1", "a3", "b1", "b3", "b4", "a1"}));
    EXPECT_EQ(members(c), elements(c));
    // Unlike AddFile, Add makes the new channel the current one.
    EXPECT_EQ(context().currentChannel, c.Item(6));
    EXPECT_NE(c.Item(6)->Handle(), c.Item(1)->Handle()) << "a clone, not a reference";

    // An Index given together with a channel becomes the Element of the copy: 3 here, while the
    // copy of a1 added without an Index has 1.
    c.Add(Variant(c.Item(3)), 3);
    EXPECT_EQ(c.Item(7)->property("Element"), Variant(3));
    EXPECT_EQ(c.Item(6)->property("Element"), Variant(1));

    c.Add(first, 2); // opens channel 2 of the file
    EXPECT_EQ(c.Item(8)->text("ChanName"), "a2");
    c.Add(first); // no Index: nothing
    c.Add("", 1);
    EXPECT_EQ(c.Count(), 8);
    // Two calls added nothing, but there is one message: a missing Index is passed over in
    // silence, an empty file name is not.
    EXPECT_EQ(objects_test::scriptedShell().messages, (Names{"Need valid filename"}));

    c.AddNew("TIMHIS", 2);
    // The three successful adds took keys 8, 9 and 10. The two calls that added nothing used up no
    // key, so this one gets 11.
    EXPECT_EQ(c.Item(9)->Key(), "11");
    EXPECT_EQ(members(c), elements(c));

    // Removing the current channel clears it.
    c.Remove(9);
    EXPECT_EQ(context().currentChannel, nullptr);
    EXPECT_EQ(members(c), elements(c));

    // Positions start at 1, so 0 is out of range. Item also throws for a removed key, where Remove
    // stays silent.
    EXPECT_THROW(c.Item(0), vb::Error);
    EXPECT_THROW(c.Item("2"), vb::Error) << "removed";
    EXPECT_THROW(c.Remove(20), vb::Error);

    // Goes by the file a channel comes from, however it was added: a1, a3, the copy of a1 and the
    // a2 opened by name all go. The copy of b1 stays.
    c.RemoveFile(first);
    EXPECT_EQ(members(c), (Names{"b1", "b3", "b4", "b1"}));
    EXPECT_EQ(members(c), elements(c));
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_TRUE(elements(c).empty());
}

TEST_F(Collections, InitWrapsWithoutLookupKeysAndHandlesMustBeLong) {
    ChannelsCollection source;
    ASSERT_TRUE(source.Init());
    source.AddFile(first);

    ChannelsCollection view;
    // Refused for its type, whatever its value; the next two are a zero and a floating-point
    // number. The same handle as an int32_t is accepted below.
    EXPECT_FALSE(view.Init(Variant(int16_t(source.Handle())))) << "a 16-bit integer is no handle";
    EXPECT_FALSE(view.Init(Variant(0)));
    EXPECT_FALSE(view.Init(2.0));
    ASSERT_TRUE(view.Init(Variant(int32_t(source.Handle()))));
    EXPECT_EQ(members(view), (Names{"a1", "a2", "a3"}));
    EXPECT_EQ(keys(view), (Names{"1", "2", "3"}));
    // Binding to an existing list makes its first channel the current one.
    EXPECT_EQ(context().currentChannel, view.Item(1));
    EXPECT_THROW(view.Item("2"), vb::Error) << "Init enters no lookup keys";
    // Works although Item("2") has just thrown: the member still carries key 2, and Remove finds
    // it without a lookup entry.
    view.Remove("2");
    EXPECT_EQ(members(view), (Names{"a1", "a3"}));
    EXPECT_EQ(elements(source), (Names{"a1", "a3"})) << "the list is shared";
}

TEST_F(Collections, SelectionHoldsReferencesAndReleaseNeverEmptiesABorrowedList) {
    ChannelsCollection main;
    ASSERT_TRUE(main.Init());
    main.AddFile(first);
    {
        ChannelsCollection selected;
        // The name changes how Add behaves: this collection takes the channel object itself, while
        // the unnamed ones in the other tests clone it.
        selected.setName("SelectedChannels");
        KeloHandle own = keloObjectNew(root(), "KELO::ChannelsList");
        // Gives the selection a Kelo list of its own, so that the check for an empty list below
        // has something real to read.
        selected.setHandle(own);
        selected.Add(Variant(main.Item(2)));
        selected.Add(Variant(main.Item(3)));
        selected.Add(first, 1); // not an object: nothing
        selected.AddNew("TIMHIS", 2);
        // Four calls, two members: a file name with an Index and AddNew add nothing to a
        // selection.
        ASSERT_EQ(selected.Count(), 2);
        EXPECT_EQ(selected.Item(1), main.Item(2)) << "the very same object";
        EXPECT_TRUE(elements(selected).empty()) << "no Kelo list kept in step";
        selected.Clear();
        EXPECT_EQ(members(main), (Names{"a1", "a2", "a3"}));
        keloObjectDelete(own);
    }
    {
        // A scratch view of the main list, released: the list stays whole.
        ChannelsCollection view;
        // Both the handle set here and the one passed to Init are the main list's. The end of this
        // block destroys the view, and the check after it shows that the list survives.
        view.setHandle(main.Handle());
        ASSERT_TRUE(view.Init(Variant(int32_t(main.Handle()))));
    }
    EXPECT_EQ(elements(main), (Names{"a1", "a2", "a3"}));
}

TEST_F(Collections, InitFromAFileReplacesOnlyTheMainList) {
    ChannelsCollection saved;
    ASSERT_TRUE(saved.Init());
    saved.AddFile(first);
    std::string listFile = path("list.chl");
    saved.Save(listFile);

    // Noted before any Init from the file, to tell whether the workspace still points to the same
    // list afterwards.
    KeloHandle workspaceList =
        modKELOapi::GetPropObject(context().workspace, "ChannelsList", "", -1, 0);
    ChannelsCollection scratch;
    EXPECT_FALSE(scratch.Init(path("missing.chl")));
    ASSERT_TRUE(scratch.Init(listFile));
    EXPECT_EQ(members(scratch), (Names{"a1", "a2", "a3"}));
    EXPECT_EQ(modKELOapi::GetPropObject(context().workspace, "ChannelsList", "", -1, 0),
              workspaceList)
        << "a scratch collection keeps the restored list to itself";

    ChannelsCollection mainList;
    // With this name, Init from a file also puts the restored list into the workspace, and the
    // collection's handle is then the workspace's. The scratch collection above has no name and
    // leaves the workspace alone.
    mainList.setName("ChannelsList");
    ASSERT_TRUE(mainList.Init(listFile));
    KeloHandle now = modKELOapi::GetPropObject(context().workspace, "ChannelsList", "", -1, 0);
    ASSERT_NE(now, 0u);
    EXPECT_EQ(mainList.Handle(), now);
    EXPECT_EQ(elements(mainList), (Names{"a1", "a2", "a3"}));

    mainList.Update();
    mainList.SetFocus();
    scratch.Update();
    ChannelsCollection output;
    output.setName("OutputChannelsList");
    output.Update();
    ChannelsCollection postRun;
    postRun.setName("PostRunChannels");
    postRun.Update();
    postRun.SetFocus();
    // Four Update calls lead to two list updates, and two SetFocus calls to one: the shell isn't
    // called for every collection.
    EXPECT_EQ(objects_test::scriptedShell().listUpdates, (std::vector<int>{0, 1}));
    EXPECT_EQ(objects_test::scriptedShell().focusCalls, 1);
}

TEST_F(Collections, AddListCopiesWithXLimitsAndStopsOnCancel) {
    ChannelsCollection source;
    ASSERT_TRUE(source.Init());
    source.AddFile(first);
    source.AddFile(second);
    source.setXLower(1.5);
    source.setXUpper(4.5);
    EXPECT_EQ(source.Item(7)->property("XUpper"), Variant(4.5))
        << "the setter reaches every member";

    ChannelsCollection copy;
    ASSERT_TRUE(copy.Init());
    // The copies take over the X limits as well, and so does the receiving collection itself, as
    // XUpper shows.
    copy.AddList(source);
    EXPECT_EQ(members(copy), members(source));
    EXPECT_EQ(copy.Item(3)->property("XLower"), Variant(1.5));
    EXPECT_EQ(copy.XUpper(), 4.5);

    ChannelsCollection partial;
    ASSERT_TRUE(partial.Init());
    // One answer is used per channel copied. The false comes with the second report, when a2 is
    // already in, and the channels copied so far stay.
    objects_test::scriptedShell().progressAnswers = {true, false};
    partial.AddList(source);
    EXPECT_EQ(members(partial), (Names{"a1", "a2"})) << "a cancel after the second";
    EXPECT_EQ(objects_test::scriptedShell().depth, 0);
}

// Init again keeps the members it had; they stay readable whatever list the
// collection takes, and what is added next goes to that list.
TEST_F(Collections, MembersKeptByASecondInitStayReadable) {
    ChannelsCollection other;
    ASSERT_TRUE(other.Init());
    other.AddFile(second);
    // Kept members come first, then those wrapped from the list taken, then the added ones: 3 + 0
    // + 3 = 6 for Init() and 3 + 4 + 3 = 10 for the handle. The list itself holds 0 + 3 = 3 and 4
    // + 3 = 7 elements, so after a second Init member i is no longer element i-1.
    const struct {
        const char* how;
        Variant source;
        Names members;        // name and points of each
        std::size_t elements; // of the list taken, after an AddFile of three
    } cases[] = {
        {"Init()", Variant::missing(), {"a1 10", "a2 10", "a3 10", "a1 10", "a2 10", "a3 10"}, 3},
        {"Init(handle)",
         Variant(int32_t(other.Handle())),
         {"a1 10", "a2 10", "a3 10", "b1 10", "b2 10", "b3 10", "b4 10", "a1 10", "a2 10", "a3 10"},
         7}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.how);
        ChannelsCollection c;
        ASSERT_TRUE(c.Init());
        c.AddFile(first);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(c.Init(test.source));
        ASSERT_TRUE(c.AddFile(first));
        Names read;
        // Reads name and point count through every wrapper, including those whose list the
        // collection has given up.
        for (int32_t i = 1; i <= c.Count(); ++i)
            read.push_back(c.Item(i)->text("ChanName") + " " +
                           vb::CStr(c.Item(i)->property("NumPoints")));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing on the terminal";
        EXPECT_EQ(read, test.members);
        EXPECT_EQ(elements(c).size(), test.elements);
    }
}

TEST_F(Collections, DeleteReleasesTheListAndTheCollectionStaysQuiet) {
    ChannelsCollection c;
    ASSERT_TRUE(c.Init());
    c.AddFile(first);
    // Must be fetched before Delete, which sets the collection's handle to 0. The last check asks
    // the old handle for its channels and gets a size of 0.
    KeloHandle list = c.Handle();
    c.Delete();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Handle(), 0u);
    EXPECT_EQ(modKELOapi::GetPropSize(list, "Channels", "", -1), 0) << "the list object is gone";
}

} // namespace
