// The file box without its window, over folders the tests make: names in
// Latin-1 and in UTF-8 listed, shown and chosen as their bytes; hidden
// names, links, pipes, filters, typed names and patterns; a folder that
// cannot be read; saving under a new or an existing name, and choosing a
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes.h"
#include "services/open_box_model.h"

namespace {

namespace fs = std::filesystem;
using shell::OpenBoxModel;
using Kind = shell::OpenBoxOutcome::Kind;

const std::string latinFile = "Mess\xfcng.quf";    // Latin-1 ü
const std::string utf8File = "Mess\xc3\xbcng.quf"; // UTF-8 ü
const std::string unitsFile = "\xc2\xb5-Strain 20\xc2\xb0"
                              "C.QUF"; // µ and °, upper case
const std::string latinFolder = "J\xfcrgen";
const std::string replaced = "\xef\xbf\xbd"; // U+FFFD

void touch(const fs::path& path, const std::string& bytes = "x") {
    std::ofstream(path, std::ios::binary) << bytes;
}

class OpenBoxModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = shell_test::freshHome("open_box_model");
        d = home / "d";
        fs::create_directories(d / latinFolder);
        fs::create_directories(d / "b-folder");
        for (const std::string& name :
             {latinFile, utf8File, unitsFile, std::string("notes.txt"), std::string(".hidden.quf")})
            touch(d / name);
        touch(d / latinFolder / "inner.quf");
        fs::create_symlink(d / "notes.txt", d / "link-to-notes.quf");
        fs::create_symlink(d / "b-folder", d / "dirlink");
        fs::create_symlink(d / "gone.quf", d / "broken.quf");
        ASSERT_EQ(::mkfifo((d / "pipe.quf").c_str(), 0600), 0);
    }
    shell::FileDialogRequest request(int32_t filterIndex = 1, bool multi = false) const {
        shell::FileDialogRequest r;
        r.DialogTitle = "Load Channels List";
        r.Filters = {"All Kavro Files (*.QUF;*.QUV)|*.quf;*.quv", "Texts (*.TXT)|*.txt",
                     "Texts and All (*.TXT;*.*)|*.txt;*.*"};
        r.FilterIndex = filterIndex;
        r.InitDir = d.string();
        r.MultiSelect = multi;
        return r;
    }
    static std::vector<std::string> names(const OpenBoxModel& m) {
        std::vector<std::string> listed;
        for (const shell::OpenBoxEntry& e : m.entries())
            listed.push_back((e.folder ? "[" : "") + e.name + (e.folder ? "]" : ""));
        return listed;
    }
    // The exit code of `checks` run in a child as another user than root,
    // who reads and writes every folder: 10 when no other user can be
    // taken, -1 when the child did not end by itself.
    static int asAnotherUser(const std::function<int()>& checks) {
        const pid_t child = ::fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(10);
            ::_exit(checks());
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    static std::size_t row(const OpenBoxModel& m, const std::string& name) {
        for (std::size_t i = 0; i < m.entries().size(); ++i)
            if (m.entries()[i].name == name)
                return i;
        ADD_FAILURE() << "not listed: " << name;
        return m.entries().size();
    }
    fs::path home, d;
};

// Each filter lists the folders first, then its files in the order of their
// shown names; a name's bytes are kept, whatever it is shown as. Hidden
// names, a broken link and a pipe are never listed; links are what they
// point at.
TEST_F(OpenBoxModelTest, ListsEveryNameAsItsBytesFoldersFirstThroughEachFilter) {
    const std::vector<std::string> folders = {"[b-folder]", "[dirlink]", "[" + latinFolder + "]"};
    const struct {
        int32_t filter;
        std::vector<std::string> files;
    } cases[] = {
        {1, {"link-to-notes.quf", utf8File, latinFile, unitsFile}},
        {2, {"notes.txt"}},
        {3, {"link-to-notes.quf", utf8File, latinFile, "notes.txt", unitsFile}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        OpenBoxModel model(request(c.filter));
        EXPECT_EQ(model.folder(), d.string());
        std::vector<std::string> expected = folders;
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(names(model), expected);
    }
    OpenBoxModel model(request());
    EXPECT_EQ(model.FilterCaptions(),
              (std::vector<std::string>{"All Kavro Files (*.QUF;*.QUV)", "Texts (*.TXT)",
                                        "Texts and All (*.TXT;*.*)"}));
    const shell::OpenBoxEntry& latin = model.entries()[row(model, latinFile)];
    EXPECT_EQ(latin.shown, "Mess" + replaced + "ng.quf");
    EXPECT_EQ(latin.size, 1u);
    EXPECT_EQ(model.entries()[row(model, latinFolder)].shown, "J" + replaced + "rgen");
    EXPECT_EQ(model.entries()[row(model, utf8File)].shown, utf8File);
    // Switching the filter lists the same folder again.
    model.ChooseFilter(2);
    EXPECT_EQ(model.filterIndex(), 2);
    EXPECT_EQ(names(model).back(), "notes.txt");
}

TEST(OpenBoxShownName, ValidUtf8AsItIsOtherBytesInTheLocalesSetOrAsReplacementCharacters) {
    EXPECT_EQ(shell::ShownName(utf8File, "UTF-8"), utf8File);
    EXPECT_EQ(shell::ShownName(latinFile, "UTF-8"), "Mess" + replaced + "ng.quf");
    // Under a Latin-1 locale the name reads as it was meant.
    EXPECT_EQ(shell::ShownName(latinFile, "ISO-8859-1"), utf8File);
    EXPECT_EQ(shell::ShownName(latinFile, "no such set"), "Mess" + replaced + "ng.quf");
    // A new name is stored in the locale's set where that spells it.
    EXPECT_EQ(shell::StoredName(utf8File, "ISO-8859-1"), latinFile);
    EXPECT_EQ(shell::StoredName(utf8File, "UTF-8"), utf8File);
    EXPECT_EQ(shell::StoredName("\xe2\x82\xac.quf", "ISO-8859-1"), "\xe2\x82\xac.quf"); // €
}

// Open on picked rows and on typed text, each as the user would: into a
// folder named in Latin-1 and up again; a Latin-1 file picked, or typed as
// the list shows it, is answered as its bytes; every way a choice is refused.
TEST_F(OpenBoxModelTest, PickedAndTypedNamesReachTheFilesBytes) {
    OpenBoxModel model(request());
    EXPECT_EQ(model.Activate({row(model, latinFolder)}).kind, Kind::Navigated);
    EXPECT_EQ(model.folder(), (d / latinFolder).string());
    EXPECT_EQ(names(model), std::vector<std::string>{"inner.quf"});
    EXPECT_EQ(model.Up(), "");
    EXPECT_EQ(model.folder(), d.string());

    shell::OpenBoxOutcome picked = model.Activate({row(model, latinFile)});
    ASSERT_EQ(picked.kind, Kind::Chosen);
    EXPECT_EQ(picked.paths, std::vector<std::string>{(d / latinFile).string()});
    EXPECT_EQ(model.NameBoxText({row(model, latinFile)}), "Mess" + replaced + "ng.quf");

    const struct {
        std::string typed;
        Kind kind;
        std::string path; // Chosen: the path; Refused: the message
    } cases[] = {
        {"Mess" + replaced + "ng.quf", Kind::Chosen, (d / latinFile).string()},
        {utf8File, Kind::Chosen, (d / utf8File).string()},
        {"  notes.txt ", Kind::Chosen, (d / "notes.txt").string()},
        {"\"notes.txt\"", Kind::Chosen, (d / "notes.txt").string()},
        {"J" + replaced + "rgen/inner.quf", Kind::Chosen, (d / latinFolder / "inner.quf").string()},
        {(d / latinFolder / "inner.quf").string(), Kind::Chosen,
         (d / latinFolder / "inner.quf").string()},
        {"~/d/../d/notes.txt", Kind::Chosen, (d / "notes.txt").string()},
        // Typed exactly, a hidden name is found.
        {".hidden.quf", Kind::Chosen, (d / ".hidden.quf").string()},
        {"dirlink/../notes.txt", Kind::Chosen, (d / "notes.txt").string()},
        {"nothing.quf", Kind::Refused,
         "nothing.quf\nFile not found.\nCheck the file name and try again."},
        {"broken.quf", Kind::Refused,
         "broken.quf\nFile not found.\nCheck the file name and try again."},
        {"nowhere/x.quf", Kind::Refused,
         "nowhere/x.quf\nThe folder " + (d / "nowhere").string() +
             " does not exist.\nCheck the folder name and try again."},
        {"pipe.quf", Kind::Refused, "pipe.quf\nis no file that can be opened."},
        {"\"notes.txt\" \"" + utf8File + "\"", Kind::Refused, "Only one file can be opened here."},
        {"", Kind::Nothing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const shell::OpenBoxOutcome outcome = model.Type(c.typed);
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == Kind::Chosen)
            EXPECT_EQ(outcome.paths, std::vector<std::string>{c.path});
        else
            EXPECT_EQ(outcome.message, c.path);
        EXPECT_EQ(model.folder(), d.string());
    }

    // A folder typed is opened; two names shown alike are not guessed at.
    touch(d / latinFolder / "a\xe4.quf");
    touch(d / latinFolder / "a\xf6.quf");
    EXPECT_EQ(model.Type("J" + replaced + "rgen").kind, Kind::Navigated);
    EXPECT_EQ(model.folder(), (d / latinFolder).string());
    const shell::OpenBoxOutcome alike = model.Type("a" + replaced + ".quf");
    EXPECT_EQ(alike.kind, Kind::Refused);
    EXPECT_NE(alike.message.find("Several names are shown as a" + replaced + ".quf"),
              std::string::npos)
        << alike.message;
    // Picked in the list, each is its own file.
    EXPECT_EQ(model.Activate({row(model, "a\xf6.quf")}).paths,
              std::vector<std::string>{(d / latinFolder / "a\xf6.quf").string()});
}

// A typed pattern filters the list of its folder until a filter entry is
// chosen or another folder is opened; "?" is one character, ü in UTF-8 or in
// Latin-1 alike.
TEST_F(OpenBoxModelTest, ATypedPatternFiltersItsFolderUntilAnEntryIsChosen) {
    OpenBoxModel model(request());
    EXPECT_EQ(model.Type("Mess?ng.*").kind, Kind::Filtered);
    EXPECT_EQ(model.typedPattern(), "Mess?ng.*");
    EXPECT_EQ(names(model),
              (std::vector<std::string>{"[b-folder]", "[dirlink]", "[" + latinFolder + "]",
                                        utf8File, latinFile}));
    EXPECT_EQ(model.Type("*.TXT").kind, Kind::Filtered);
    EXPECT_EQ(names(model).back(), "notes.txt");
    EXPECT_EQ(model.Type("*.txt;*").kind, Kind::Filtered);
    EXPECT_EQ(names(model).size(), 8u);
    // The entry in force again, also the one that was in force before.
    model.ChooseFilter(1);
    EXPECT_EQ(model.typedPattern(), "");
    EXPECT_EQ(names(model).back(), unitsFile);
    touch(d / "b-folder" / "t.txt");
    touch(d / "b-folder" / "q.quf");
    EXPECT_EQ(model.Type("b-folder/*.txt").kind, Kind::Filtered);
    EXPECT_EQ(model.folder(), (d / "b-folder").string());
    EXPECT_EQ(names(model), std::vector<std::string>{"t.txt"});
    EXPECT_EQ(model.Up(), "");
    EXPECT_EQ(model.typedPattern(), "");
    EXPECT_EQ(names(model).back(), unitsFile);
    EXPECT_EQ(model.Type("*.txt").kind, Kind::Filtered);
    EXPECT_EQ(model.Activate({row(model, "b-folder")}).kind, Kind::Navigated);
    EXPECT_EQ(names(model), std::vector<std::string>{"q.quf"});
}

// Several files picked or typed come in the order picked or typed; the
// request learns the entry in use and the folder of the choice.
TEST_F(OpenBoxModelTest, SeveralFilesInThePickedOrderAndTheRequestWrittenBack) {
    shell::FileDialogRequest r = request(3, true);
    OpenBoxModel model(r);
    const std::vector<std::size_t> rows = {row(model, "notes.txt"), row(model, latinFile)};
    EXPECT_EQ(model.NameBoxText(rows), "\"notes.txt\" \"Mess" + replaced + "ng.quf\"");
    const shell::OpenBoxOutcome picked = model.Activate(rows);
    ASSERT_EQ(picked.kind, Kind::Chosen);
    EXPECT_EQ(picked.paths,
              (std::vector<std::string>{(d / "notes.txt").string(), (d / latinFile).string()}));
    const shell::OpenBoxOutcome typed = model.Type("\"" + utf8File + "\" \"Mess" + replaced +
                                                   "ng.quf\" \"J" + replaced + "rgen/inner.quf\"");
    ASSERT_EQ(typed.kind, Kind::Chosen);
    EXPECT_EQ(typed.paths,
              (std::vector<std::string>{(d / utf8File).string(), (d / latinFile).string(),
                                        (d / latinFolder / "inner.quf").string()}));
    EXPECT_EQ(model.Type("\"notes.txt\" \"b-folder\"").message,
              "b-folder\nis no file that can be opened.");

    r.InitDir = "/elsewhere";
    r.FilterIndex = 1;
    model.WriteBack(r, typed);
    EXPECT_EQ(r.InitDir, d.string());
    EXPECT_EQ(r.FilterIndex, 3);
    // Nothing chosen leaves the request as it was.
    model.WriteBack(r, {});
    EXPECT_EQ(r.InitDir, d.string());
}

// A folder the user may not read: the box says so and stays where it is; a
// start folder that cannot be listed or is gone opens the nearest one above.
// Root reads every folder, so the checks run as another user in a child.
TEST_F(OpenBoxModelTest, AFolderThatCannotBeReadIsToldAndTheBoxStaysWhereItIs) {
    const fs::path closed = d / "closed";
    fs::create_directories(closed);
    fs::permissions(closed, fs::perms::none);
    fs::permissions(home, fs::perms::all);
    fs::permissions(home.parent_path(), fs::perms::all);
    fs::permissions(d, fs::perms::all);
    const int failed = asAnotherUser([&] {
        OpenBoxModel model(request());
        const std::string error = model.Activate({row(model, "closed")}).message;
        if (error != "The folder " + closed.string() + " cannot be listed: Permission denied.")
            return 11;
        if (model.folder() != d.string() || model.entries().empty())
            return 12;
        shell::FileDialogRequest inside = request();
        inside.InitDir = closed.string();
        if (OpenBoxModel(inside).folder() != d.string())
            return 13;
        return 0;
    });
    fs::permissions(closed, fs::perms::owner_all);
    EXPECT_EQ(failed, 0) << "10: no other user, 11: the message, 12: the box moved, "
                            "13: the start folder";

    shell::FileDialogRequest gone = request();
    gone.InitDir = (d / "gone" / "deeper").string();
    EXPECT_EQ(OpenBoxModel(gone).folder(), d.string());
}

// Save on typed names, as the user types them in a UTF-8 and in a Latin-1
// locale: a new name takes its type's extension when it has none and keeps
// the bytes the locale spells it in; a folder named in Latin-1 is reached as
// the list shows it; an existing file is asked about only where the request
// says so; what cannot be saved over is refused.
TEST_F(OpenBoxModelTest, SaveTakesANewNameWithItsExtensionAndAsksBeforeReplacing) {
    const std::string latinShown = "J" + replaced + "rgen";
    const std::string utf8Folder = "J\xc3\xbcrgen";
    const struct {
        std::string typed;
        int32_t filter;
        bool ask;
        const char* codeset;
        Kind kind;
        fs::path path; // relative to d
    } cases[] = {
        {"new", 1, true, "UTF-8", Kind::Chosen, "new.quf"},
        {"new", 2, true, "UTF-8", Kind::Chosen, "new.txt"},
        {"new", 3, true, "UTF-8", Kind::Chosen, "new.txt"},
        {"new.dat", 1, true, "UTF-8", Kind::Chosen, "new.dat"},
        {latinShown + "/Neu", 1, true, "UTF-8", Kind::Chosen, fs::path(latinFolder) / "Neu.quf"},
        {utf8Folder + "/" + utf8File, 1, true, "ISO-8859-1", Kind::Chosen,
         fs::path(latinFolder) / latinFile},
        {utf8Folder + "/" + utf8File, 1, true, "UTF-8", Kind::Refused, ""},
        // "Messüng" is the Latin-1 file once its extension is added.
        {"Mess\xc3\xbcng", 1, true, "ISO-8859-1", Kind::Replace, latinFile},
        {"Mess\xc3\xbcng", 1, false, "ISO-8859-1", Kind::Chosen, latinFile},
        {"Mess" + replaced + "ng.quf", 1, true, "UTF-8", Kind::Replace, latinFile},
        {unitsFile, 1, true, "UTF-8", Kind::Replace, unitsFile},
        {(d / "notes.txt").string(), 2, false, "UTF-8", Kind::Chosen, "notes.txt"},
        {"pipe.quf", 1, false, "UTF-8", Kind::Refused, ""},
        {"\"a.quf\" \"b.quf\"", 1, false, "UTF-8", Kind::Refused, ""},
        {"b-folder", 1, true, "UTF-8", Kind::Navigated, ""},
        {"*.txt", 1, true, "UTF-8", Kind::Filtered, ""},
        {std::string(300, 'n'), 1, true, "UTF-8", Kind::Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + " in " + c.codeset);
        shell::FileDialogRequest r = request(c.filter);
        r.OverwritePrompt = c.ask;
        OpenBoxModel model(r, shell::FileBoxMode::Save, c.codeset);
        const shell::OpenBoxOutcome outcome = model.Type(c.typed);
        EXPECT_EQ(outcome.kind, c.kind) << outcome.message;
        if (c.path.empty()) {
            EXPECT_TRUE(outcome.paths.empty());
            EXPECT_EQ(outcome.message.empty(), c.kind != Kind::Refused);
            continue;
        }
        EXPECT_EQ(outcome.paths, std::vector<std::string>{(d / c.path).string()});
        if (c.kind == Kind::Replace)
            EXPECT_EQ(outcome.message, shell::ShownName((d / c.path).string(), c.codeset) +
                                           " already exists.\nDo you want to replace it?");
    }
    // A file picked in the list is saved over, after the question.
    shell::FileDialogRequest r = request();
    r.OverwritePrompt = true;
    OpenBoxModel model(r, shell::FileBoxMode::Save, "UTF-8");
    const shell::OpenBoxOutcome picked = model.Pick({row(model, latinFile)});
    EXPECT_EQ(picked.kind, Kind::Replace);
    EXPECT_EQ(picked.paths, std::vector<std::string>{(d / latinFile).string()});
    EXPECT_FALSE(model.multiSelect());
    // The choice is written back: its type and folder.
    model.ChooseFilter(2);
    const shell::OpenBoxOutcome chosen = model.Type(latinShown + "/report");
    ASSERT_EQ(chosen.kind, Kind::Chosen);
    model.WriteBack(r, chosen);
    EXPECT_EQ(r.FilterIndex, 2);
    EXPECT_EQ(r.InitDir, (d / latinFolder).string());
}

// A folder box lists folders only and chooses the folder shown, one typed
// (also as the list shows a Latin-1 name) or one picked; Enter goes into it.
TEST_F(OpenBoxModelTest, AFolderBoxChoosesTheFolderShownTypedOrPicked) {
    const struct {
        std::string typed;
        const char* codeset;
        Kind kind;
        fs::path path; // relative to d
    } cases[] = {
        {"", "UTF-8", Kind::Chosen, ""},
        {".", "UTF-8", Kind::Chosen, ""},
        {"J" + replaced + "rgen", "UTF-8", Kind::Chosen, latinFolder},
        {"J\xc3\xbcrgen", "ISO-8859-1", Kind::Chosen, latinFolder},
        {"J\xc3\xbcrgen", "UTF-8", Kind::Refused, ""},
        {"notes.txt", "UTF-8", Kind::Refused, ""},
        {"dirlink", "UTF-8", Kind::Chosen, "dirlink"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + " in " + c.codeset);
        OpenBoxModel model(request(), shell::FileBoxMode::Folder, c.codeset);
        const shell::OpenBoxOutcome outcome = model.Type(c.typed);
        EXPECT_EQ(outcome.kind, c.kind) << outcome.message;
        if (c.kind == Kind::Chosen)
            EXPECT_EQ(outcome.paths,
                      std::vector<std::string>{(c.path.empty() ? d : d / c.path).string()});
        else
            EXPECT_EQ(outcome.message, c.typed + "\nFolder not found.");
    }
    OpenBoxModel model(request(), shell::FileBoxMode::Folder, "UTF-8");
    EXPECT_TRUE(model.FilterCaptions().empty());
    EXPECT_EQ(names(model),
              (std::vector<std::string>{"[b-folder]", "[dirlink]", "[" + latinFolder + "]"}));
    const std::size_t latin = row(model, latinFolder);
    EXPECT_EQ(model.NameBoxText({latin}), "J" + replaced + "rgen");
    EXPECT_EQ(model.Pick({latin}).paths, std::vector<std::string>{(d / latinFolder).string()});
    EXPECT_EQ(model.Activate({latin}).kind, Kind::Navigated);
    EXPECT_EQ(model.folder(), (d / latinFolder).string());
    EXPECT_TRUE(model.entries().empty());
}

// A save into a folder that cannot be written, and a folder chosen that
// cannot be read, are refused with a message that names the folder. Root
// writes everywhere, so the checks run as another user in a child.
TEST_F(OpenBoxModelTest, AFolderThatCannotBeWrittenOrReadIsRefusedNamingIt) {
    const fs::path locked = d / latinFolder;
    const fs::path closed = d / "closed";
    fs::create_directories(closed);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    fs::permissions(closed, fs::perms::none);
    for (const fs::path& p : {home.parent_path(), home, d})
        fs::permissions(p, fs::perms::all);
    const int failed = asAnotherUser([&] {
        OpenBoxModel save(request(), shell::FileBoxMode::Save, "ISO-8859-1");
        const shell::OpenBoxOutcome refused = save.Type("J\xc3\xbcrgen/new");
        if (refused.kind != Kind::Refused ||
            refused.message != "The folder " + d.string() +
                                   "/J\xc3\xbcrgen cannot be written: Permission denied."
                                   "\nChoose another folder.")
            return 11;
        OpenBoxModel folders(request(), shell::FileBoxMode::Folder, "UTF-8");
        const shell::OpenBoxOutcome unread = folders.Type("closed");
        if (unread.kind != Kind::Refused ||
            unread.message !=
                "The folder " + closed.string() + " cannot be read: Permission denied.")
            return 12;
        return 0;
    });
    fs::permissions(closed, fs::perms::owner_all);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(failed, 0) << "10: no other user, 11: the save, 12: the folder";
}

// An existing file the user may not write in place is refused with words
// that say so, asked about or not: the user's own file marked read-only, and
// another user's file. Root writes every file, so those checks run as
// another user; a file marked read-only for everybody is refused to root too.
TEST_F(OpenBoxModelTest, AFileTheUserMayNotWriteIsRefusedSayingWhy) {
    const fs::path shared = home / "shared";
    fs::create_directories(shared);
    touch(shared / "locked.quf");
    touch(shared / "theirs.quf");
    fs::permissions(shared / "locked.quf",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(shared / "theirs.quf", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
    for (const fs::path& open : {home.parent_path(), home, shared})
        fs::permissions(open, fs::perms::all);
    auto saveOver = [&](const std::string& name, bool ask) {
        shell::FileDialogRequest r = request();
        r.InitDir = shared.string();
        r.OverwritePrompt = ask;
        return OpenBoxModel(r, shell::FileBoxMode::Save, "UTF-8").Type(name);
    };
    for (const bool ask : {true, false}) {
        const shell::OpenBoxOutcome locked = saveOver("locked.quf", ask);
        EXPECT_EQ(locked.kind, Kind::Refused);
        EXPECT_EQ(locked.message, (shared / "locked.quf").string() +
                                      "\nis read-only.\nSave under another name, or make the "
                                      "file writable first.");
    }
    EXPECT_EQ(saveOver("theirs.quf", true).kind, Kind::Replace);

    const int failed = asAnotherUser([&] {
        touch(shared / "mine.quf");
        ::chmod((shared / "mine.quf").c_str(), 0444);
        const shell::OpenBoxOutcome mine = saveOver("mine.quf", true);
        if (mine.kind != Kind::Refused || mine.message.find("\nis read-only.") == std::string::npos)
            return 11;
        const shell::OpenBoxOutcome theirs = saveOver("theirs.quf", false);
        if (theirs.message != (shared / "theirs.quf").string() +
                                  "\nbelongs to root and is read-only for you.\nSave under "
                                  "another name.")
            return 12;
        ::chmod((shared / "mine.quf").c_str(), 0644);
        if (saveOver("mine.quf", true).kind != Kind::Replace)
            return 13;
        return 0;
    });
    EXPECT_EQ(failed, 0) << "10: no other user, 11: the user's own file, 12: another's file, "
                            "13: a writable file";
}

// A box whose caller names no folder: the user's data folder, then the
// folder its kind of box (its types; choosing a folder) chose last.
TEST_F(OpenBoxModelTest, ABoxWithNoFolderStartsInTheDataFolderThenWhereItsKindChoseLast) {
    const fs::path data = home / "Documents" / "Kavro" / "Tazmero";
    fs::create_directories(data);
    shell::FileDialogRequest none = request();
    none.InitDir.clear();
    EXPECT_EQ(OpenBoxModel(none).folder(), data.string());
    fs::remove(data);
    EXPECT_EQ(OpenBoxModel(none).folder(), data.parent_path().string());

    shell::BoxFolders folders;
    EXPECT_EQ(folders.StartOf(none, shell::FileBoxMode::Open).InitDir, "");
    folders.Remember(none, shell::FileBoxMode::Save, d.string());
    EXPECT_EQ(folders.StartOf(none, shell::FileBoxMode::Open).InitDir, d.string());
    EXPECT_EQ(folders.StartOf(none, shell::FileBoxMode::Folder).InitDir, "");
    shell::FileDialogRequest other = none;
    other.Filters = {"Plot Scripts (*.PLT)|*.plt"};
    EXPECT_EQ(folders.StartOf(other, shell::FileBoxMode::Open).InitDir, "");
    // A folder the caller names comes first.
    EXPECT_EQ(folders.StartOf(request(), shell::FileBoxMode::Open).InitDir, d.string());
    shell::FileDialogRequest elsewhere = none;
    elsewhere.InitDir = home.string();
    EXPECT_EQ(folders.StartOf(elsewhere, shell::FileBoxMode::Open).InitDir, home.string());
}

} // namespace
