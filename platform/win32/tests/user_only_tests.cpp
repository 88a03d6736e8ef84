// The user's private folder for sockets and locks, and the check of the user
// at the other end of a local socket: what another account can put in the
// way, and that none of it passes for the user's own.
#include "another_user.h"
#include "profile_fixture.h"
#include "scoped_environment.h"
#include "tzwin32/user_only.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using UserOnlyTest = ProfileFileTest;

std::string groupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry ? entry->gr_name : "";
}

std::string userName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry ? entry->pw_name : "";
}

// A problem with the member list of the group it names shortened to "..."
// when "nobody" is among them; other accounts share nobody's group too.
std::string membersShortened(std::string problem) {
    const std::string open = "' (", close = ") can ";
    const std::size_t from = problem.find(open);
    const std::size_t to = problem.find(close, from == std::string::npos ? 0 : from);
    if (from == std::string::npos || to == std::string::npos)
        return problem;
    const std::size_t start = from + open.size();
    if (problem.substr(start, to - start).find(userName(another_user::kUid)) == std::string::npos)
        return problem;
    return problem.replace(start, to - start, "...");
}

mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(UserOnlyTest, OnlyARealFolderOfTheUsersOwnWithNoAccessForOthersIsPrivate) {
    std::filesystem::create_directory(folder / "own");
    ::chmod(path("own").c_str(), 0700);
    std::filesystem::create_directory_symlink(folder / "own", folder / "link");
    write("file", "x");
    struct Case {
        std::string path;
        mode_t mode; // 0: left as made
        std::string problem;
    } cases[] = {
        {path("own"), 0700, ""},
        {path("own"), 0705, "other users can reach the folder '" + path("own") + "' (mode 0705)"},
        {path("own"), 0701, "other users can reach"},
        {path("own"), 0702, "other users can reach"},
        {path("link"), 0700, "is a symbolic link"},
        {path("file"), 0, "is not a folder"},
        {path("missing"), 0, "cannot be used: No such file or directory"},
        {"relative/folder", 0, "is not a full path"},
    };
    for (const Case& c : cases) {
        if (c.mode)
            ::chmod(path("own").c_str(), c.mode);
        std::string problem = tzwin32::PrivateFolderProblem(c.path);
        if (c.problem.empty())
            EXPECT_EQ(problem, "") << c.path;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.path << ": " << problem;
    }
    // A folder that is the user's own by every other measure is still not
    // private to someone else.
    ::chmod(path("own").c_str(), 0700);
    EXPECT_EQ(tzwin32::PrivateFolderProblem(path("own"), ::geteuid() + 1),
              "the folder '" + path("own") + "' belongs to another user (user id " +
                  std::to_string(::geteuid()) + ")");
}

// A document the program would play as the user: it is the user's own file,
// and no folder on its way lets another user put something else in its place.
TEST_F(UserOnlyTest, AFileIsTheUsersAloneWhenNoFolderOnItsWayLetsAnotherUserReplaceIt) {
    namespace fs = std::filesystem;
    const bool asAnother = another_user::Possible(); // only root can give files away
    const uid_t other = another_user::kUid;
    auto folderOf = [&](const std::string& name, mode_t mode, bool theirs = false) {
        fs::create_directories(folder / name);
        ::chmod(path(name).c_str(), mode);
        if (theirs) {
            EXPECT_EQ(::chown(path(name).c_str(), other, other), 0);
        }
        return path(name);
    };
    auto fileOf = [&](const std::string& name, mode_t mode = 0644, bool theirs = false) {
        write(name, "Sub Main()\nEnd Sub\n");
        ::chmod(path(name).c_str(), mode);
        if (theirs) {
            EXPECT_EQ(::chown(path(name).c_str(), other, other), 0);
        }
        return path(name);
    };
    ::chmod(folder.c_str(), 0755);
    folderOf("own", 0755);
    folderOf("open", 0777);
    // Group-writable, by a group with another member ("nobody", whose
    // primary group it is) where the test may give a folder that group.
    folderOf("group", 0775);
    if (asAnother) {
        EXPECT_EQ(::chown(path("group").c_str(), ::geteuid(), another_user::kGid), 0);
    }
    folderOf("shared", 01777);
    folderOf("shared/mine", 0755);
    fileOf("own/doc.bas");
    fileOf("own/loose.bas", 0666);
    fileOf("open/doc.bas");
    fileOf("group/doc.bas");
    fileOf("shared/doc.bas");
    fileOf("shared/mine/doc.bas");
    fs::create_symlink(path("open/doc.bas"), folder / "own/to-open.bas");
    fs::create_symlink(path("own/doc.bas"), folder / "open/to-own.bas");
    fs::create_symlink("../own", folder / "own/self");
    struct Case {
        std::string path, problem; // problem: a part of the reason; empty: the user's alone
        bool needsAnother = false;
    } cases[] = {
        {path("own/doc.bas"), ""},
        {path("own/./self/../own/doc.bas"), ""},
        {path("own/self/doc.bas"), ""},
        {path("shared/doc.bas"), ""},
        {path("shared/mine/doc.bas"), ""},
        {path("own/loose.bas"),
         "other users can change the file '" + path("own/loose.bas") + "' (mode 0666)"},
        {path("open/doc.bas"),
         "other users can write in the folder '" + path("open") + "' (mode 0777)"},
        {path("group/doc.bas"),
         "users of the group '" + groupName(another_user::kGid) +
             "' (...) can write in the folder '" + path("group") + "' (mode 0775)",
         true},
        {path("own/to-open.bas"), "other users can write in the folder '" + path("open")},
        {path("open/to-own.bas"), "other users can write in the folder '" + path("open")},
        {path("own"), "is not a regular file"},
        {path("own/missing.bas"), "cannot be used: No such file or directory"},
        {"own/doc.bas", "is not a full path"},
        {fileOf("shared/theirs.bas", 0644, asAnother),
         "which other users can write in, and belongs to another user (user id 65534)", true},
        {(folderOf("shared/their-folder", 0755, asAnother), fileOf("shared/their-folder/doc.bas")),
         "belongs to another user (user id 65534)", true},
        {(folderOf("theirs", 0755, asAnother), fileOf("theirs/doc.bas")),
         "the folder '" + path("theirs") + "' belongs to another user (user id 65534)", true},
        {fileOf("own/their-doc.bas", 0644, asAnother),
         "the file '" + path("own/their-doc.bas") + "' belongs to another user (user id 65534)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.needsAnother && !asAnother)
            continue;
        const std::string problem = membersShortened(tzwin32::UserOnlyFileProblem(c.path));
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    // The user's own document is still another user's to that user, unless
    // the user is root: root's files are trusted by everyone.
    EXPECT_EQ(tzwin32::UserOnlyFileProblem(path("own/doc.bas"), ::geteuid() + 1)
                      .find("belongs to another user") != std::string::npos,
              ::geteuid() != 0);
}

// A group lets others write only where it has a member besides the user (and
// root): root's own group is root's, "nogroup" holds "nobody". A file of
// root's that no one else can write is trusted by every user.
TEST_F(UserOnlyTest, AGroupCountsAsOthersOnlyWhereItHasAnotherMember) {
    EXPECT_EQ(tzwin32::UserOnlyFileProblem("/etc/passwd", ::geteuid() + 1), "")
        << "root's file in root's folders";
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can give a folder another group";
    namespace fs = std::filesystem;
    ::chmod(folder.c_str(), 0755);
    fs::create_directories(folder / "lab");
    write("lab/doc.bas", "Sub Main()\nEnd Sub\n");
    const std::string lab = path("lab"), doc = path("lab/doc.bas");
    const std::string nogroup = "users of the group '" + groupName(another_user::kGid) + "' (...)";
    struct Case {
        gid_t folderGroup, fileGroup;
        mode_t folderMode, fileMode;
        std::string folderProblem, fileProblem;
    } cases[] = {
        {0, 0, 0775, 0664, "", ""},
        {0, 0, 0770, 0660, "", ""},
        {another_user::kGid, 0, 0775, 0664,
         nogroup + " can write in the folder '" + lab + "' (mode 0775)",
         nogroup + " can write in the folder '" + lab + "' (mode 0775)"},
        {0, another_user::kGid, 0775, 0664, "",
         nogroup + " can change the file '" + doc + "' (mode 0664)"},
        {another_user::kGid, 0, 0755, 0644, "", ""},
        {0, 0, 0777, 0644, "other users can write in the folder '" + lab + "' (mode 0777)",
         "other users can write in the folder '" + lab + "' (mode 0777)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folderGroup) + " " + std::to_string(c.fileGroup) + " " +
                     std::to_string(c.folderMode));
        ASSERT_EQ(::chown(lab.c_str(), 0, c.folderGroup), 0);
        ASSERT_EQ(::chown(doc.c_str(), 0, c.fileGroup), 0);
        ::chmod(lab.c_str(), c.folderMode);
        ::chmod(doc.c_str(), c.fileMode);
        EXPECT_EQ(membersShortened(tzwin32::SafePathProblem(lab, 0)), c.folderProblem);
        EXPECT_EQ(membersShortened(tzwin32::UserOnlyFileProblem(doc, 0)), c.fileProblem);
        EXPECT_EQ(tzwin32::PrivateFolderProblem(lab, 0).empty(),
                  c.folderProblem.empty() && (c.folderMode & 07) == 0 &&
                      (c.folderGroup == 0 || (c.folderMode & 070) == 0));
    }
}

// An access list lets the accounts and groups it names write as the mode
// lets a group: a named entry the mask leaves write to counts as that
// account's write, on the file, on a folder on its way, and on the private
// folder; one the mask takes write from, or that only reads, does not.
TEST_F(UserOnlyTest, AnAccessListEntryThatLetsAnotherAccountWriteCountsAsItsWrite) {
    namespace fs = std::filesystem;
    ::chmod(folder.c_str(), 0755);
    fs::create_directories(folder / "lab");
    ::chmod(path("lab").c_str(), 0755);
    const std::string lab = path("lab"), doc = write("lab/doc.bas", "Sub Main()\nEnd Sub\n");
    ::chmod(doc.c_str(), 0644);
    // Lists as setfacl takes them; "" is none.
    auto setList = [](const std::string& target, const std::string& text, mode_t plain) {
        if (text.empty()) {
            acl_delete_def_file(target.c_str());
            ::removexattr(target.c_str(), "system.posix_acl_access");
            return ::chmod(target.c_str(), plain) == 0;
        }
        acl_t list = acl_from_text(text.c_str());
        const bool set = list && acl_set_file(target.c_str(), ACL_TYPE_ACCESS, list) == 0;
        if (list)
            acl_free(list);
        return set;
    };
    if (!setList(doc, "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::r--", 0644))
        GTEST_SKIP() << "the file system of " << folder << " keeps no access lists";
    const std::string nogroup = "users of the group '" + groupName(another_user::kGid) + "' (...)";
    struct Case {
        std::string folderList, fileList, problem;
    } cases[] = {
        {"", "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::r--",
         "user nobody can change the file '" + doc + "' (access list entry user:nobody:rw-)"},
        {"", "u::rw-,g::r--,g:" + groupName(another_user::kGid) + ":rw-,m::rw-,o::r--",
         nogroup + " can change the file '" + doc +
             "' (access list entry group:" + groupName(another_user::kGid) + ":rw-)"},
        // The mask takes the entry's write away; a reading entry writes nothing.
        {"", "u::rw-,u:nobody:rw-,g::r--,m::r--,o::r--", ""},
        {"", "u::rw-,u:nobody:r--,g::r--,m::r--,o::r--", ""},
        {"u::rwx,u:nobody:rwx,g::r-x,m::rwx,o::r-x", "",
         "user nobody can write in the folder '" + lab + "' (access list entry user:nobody:rwx)"},
        {"u::rwx,u:nobody:r-x,g::r-x,m::r-x,o::r-x", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderList + " | " + c.fileList);
        ASSERT_TRUE(setList(lab, c.folderList, 0755));
        ASSERT_TRUE(setList(doc, c.fileList, 0644));
        EXPECT_EQ(membersShortened(tzwin32::UserOnlyFileProblem(doc)), c.problem);
    }
    // The folder for the user's sockets and locks: an entry that lets
    // another account in at all is refused, named.
    ASSERT_TRUE(setList(lab, "u::rwx,g::---,m::---,o::---", 0700));
    EXPECT_EQ(tzwin32::PrivateFolderProblem(lab), "");
    ASSERT_TRUE(setList(lab, "u::rwx,u:nobody:r-x,g::---,m::r-x,o::---", 0700));
    EXPECT_EQ(tzwin32::PrivateFolderProblem(lab),
              "user nobody can reach the folder '" + lab + "' (access list entry user:nobody:r-x)");
    EXPECT_EQ(tzwin32::SafePathProblem(lab), "");
    ASSERT_TRUE(setList(lab, "u::rwx,u:nobody:rwx,g::---,m::rwx,o::---", 0700));
    EXPECT_EQ(tzwin32::SafePathProblem(lab), "user nobody can write in the folder '" + lab +
                                                 "' (access list entry user:nobody:rwx)");
}

TEST_F(UserOnlyTest, AFolderOfAnotherAccountIsNeverPrivate) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can make a folder of another user";
    std::filesystem::create_directory(folder / "theirs");
    ASSERT_EQ(::chmod(path("theirs").c_str(), 0700), 0);
    ASSERT_EQ(::chown(path("theirs").c_str(), another_user::kUid, another_user::kGid), 0);
    EXPECT_NE(tzwin32::PrivateFolderProblem(path("theirs"))
                  .find("belongs to another user (user id " + std::to_string(another_user::kUid)),
              std::string::npos);
}

TEST_F(UserOnlyTest, ThePrivateFolderIsTheFirstPlaceThatIsTheUsersAlone) {
    // Each case sets up the places, then names the folder it must give.
    const std::string runtime = path("runtime"), cache = path("cache"), temp = path("temp");
    const std::string uid = std::to_string(::geteuid());
    // The temporary folder's own: made by mkdtemp, so its name is found after.
    auto ownTemporary = [&] {
        const auto found = tzwin32::PrivateTemporaryFolders(temp);
        return found.empty() ? std::string("(none)") : found.front();
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool runtimeSet;
        std::string expected;
    } cases[] = {
        {"the runtime folder", [&] { ::chmod(runtime.c_str(), 0700); }, true, runtime},
        {"no runtime folder: the cache's", [] {}, false, cache + "/tazmero"},
        {"a runtime folder others can enter", [&] { ::chmod(runtime.c_str(), 0711); }, true,
         cache + "/tazmero"},
        {"a runtime folder that is a link",
         [&] {
             std::filesystem::remove_all(runtime);
             std::filesystem::create_directory_symlink(cache, runtime);
         },
         true, cache + "/tazmero"},
        {"a cache folder left open is not taken over",
         [&] {
             std::filesystem::create_directories(cache + "/tazmero");
             ::chmod((cache + "/tazmero").c_str(), 0777);
         },
         false, "temporary"},
        {"a runtime folder named with a trailing slash through a link",
         [&] {
             std::filesystem::remove_all(runtime);
             std::filesystem::create_directory(path("elsewhere"));
             ::chmod(path("elsewhere").c_str(), 0700);
             std::filesystem::create_directory_symlink(path("elsewhere"), runtime);
         },
         true, cache + "/tazmero"},
        {"names in the temporary folder taken first: a folder open to all, a link, a file",
         [&] {
             std::filesystem::create_directories(cache + "/tazmero");
             ::chmod((cache + "/tazmero").c_str(), 0777);
             std::filesystem::create_directory(temp + "/tazmero-" + uid);
             ::chmod((temp + "/tazmero-" + uid).c_str(), 0777);
             std::filesystem::create_directory_symlink(runtime,
                                                       temp + "/tazmero-" + uid + "-aaaaaa");
             std::ofstream(temp + "/tazmero-" + uid + "-bbbbbb") << "x";
             // Of another account where the test can make one.
             if (another_user::Possible())
                 for (const char* name : {"", "-aaaaaa", "-bbbbbb"})
                     ::lchown((temp + "/tazmero-" + uid + name).c_str(), another_user::kUid,
                              another_user::kGid);
         },
         false, "temporary"},
    };
    for (Case& c : cases) {
        std::filesystem::remove_all(runtime);
        std::filesystem::remove_all(cache);
        std::filesystem::remove_all(temp);
        std::filesystem::create_directory(runtime);
        std::filesystem::create_directory(cache);
        std::filesystem::create_directory(temp);
        ::chmod(temp.c_str(), 01777);
        std::filesystem::remove_all(path("elsewhere"));
        c.arrange();
        ScopedEnvironment env;
        env.set("XDG_RUNTIME_DIR", c.runtimeSet ? std::optional(runtime + "/") : std::nullopt);
        env.set("XDG_CACHE_HOME", cache);
        env.set("TMPDIR", temp);
        std::string chosen, error;
        ASSERT_TRUE(tzwin32::UserPrivateFolder(chosen, error)) << c.what << ": " << error;
        EXPECT_EQ(chosen, c.expected == "temporary" ? ownTemporary() : c.expected) << c.what;
        EXPECT_EQ(permissionsOf(chosen), 0700u) << c.what;
        // Found again by the next start.
        std::string again;
        ASSERT_TRUE(tzwin32::UserPrivateFolder(again, error)) << c.what << ": " << error;
        EXPECT_EQ(again, chosen) << c.what;
    }
    // The open cache folder stayed as it was.
    EXPECT_EQ(permissionsOf(cache + "/tazmero"), 0777u);

    // With no place left, the reason names each one.
    const std::string ownTemp = ownTemporary();
    ::chmod(ownTemp.c_str(), 0755);
    // A new one would be in a folder where others could move it away.
    ::chmod(temp.c_str(), 0777);
    ScopedEnvironment env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    env.set("XDG_CACHE_HOME", cache);
    env.set("TMPDIR", temp);
    std::string chosen, error;
    EXPECT_FALSE(tzwin32::UserPrivateFolder(chosen, error));
    EXPECT_NE(error.find("XDG_RUNTIME_DIR is not set"), std::string::npos) << error;
    EXPECT_NE(error.find("'" + cache + "/tazmero' (mode 0777)"), std::string::npos) << error;
    EXPECT_NE(error.find("other users can move '" + temp + "/tazmero-"), std::string::npos)
        << error;
    std::string socket;
    EXPECT_FALSE(tzwin32::PrivatePath("OvixServer", socket, error));
    ::chmod(temp.c_str(), 01777);
    // A path is the caller's choice and needs no private folder.
    ASSERT_TRUE(tzwin32::PrivatePath(path("s.sock"), socket, error)) << error;
    EXPECT_EQ(socket, path("s.sock"));
    EXPECT_FALSE(tzwin32::PrivatePath("/" + std::string(120, 'x'), socket, error));
}

TEST_F(UserOnlyTest, AFolderIsPrivateOnlyWhenNoOtherUserCanMoveAnyFolderOnItsPath) {
    // The cache folder as a link into a folder others can write in: they
    // could move the private folder away and put their own in its place.
    std::filesystem::create_directories(folder / "open" / "cache" / "tazmero");
    ::chmod(path("open").c_str(), 0777);
    ::chmod(path("open/cache/tazmero").c_str(), 0700);
    std::filesystem::create_directory_symlink(folder / "open" / "cache", folder / "dotcache");
    EXPECT_NE(tzwin32::PrivateFolderProblem(path("dotcache/tazmero"))
                  .find("other users can move '" + path("open/cache") +
                        "' away: they can write in '" + path("open") + "' (mode 0777)"),
              std::string::npos)
        << tzwin32::PrivateFolderProblem(path("dotcache/tazmero"));
    // A sticky folder open to all (as /tmp) guards what is the user's own.
    ::chmod(path("open").c_str(), 01777);
    EXPECT_EQ(tzwin32::PrivateFolderProblem(path("dotcache/tazmero")), "");
    if (another_user::Possible()) {
        // ... but not what another user made in it.
        ASSERT_EQ(::chown(path("open/cache").c_str(), another_user::kUid, another_user::kGid), 0);
        EXPECT_NE(tzwin32::PrivateFolderProblem(path("dotcache/tazmero"))
                      .find("'" + path("open/cache") + "' on the way to"),
                  std::string::npos);
        ::chown(path("open/cache").c_str(), 0, 0);
        ASSERT_EQ(::chown(path("open").c_str(), another_user::kUid, another_user::kGid), 0);
        ::chmod(path("open").c_str(), 0755);
        EXPECT_NE(
            tzwin32::PrivateFolderProblem(path("dotcache/tazmero"))
                .find("belongs to another user (user id " + std::to_string(another_user::kUid)),
            std::string::npos);
        ::chown(path("open").c_str(), 0, 0);
    }
    // The account's home is the password database's, links resolved.
    EXPECT_FALSE(tzwin32::AccountHome().empty());
    EXPECT_EQ(std::filesystem::canonical(tzwin32::AccountHome()).string(), tzwin32::AccountHome());
}

TEST_F(UserOnlyTest, APeerIsTheUserOnlyWhenTheKernelSaysSo) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(tzwin32::PeerProblem(pair[0]), "");
    // The same connection judged for another user: the check compares.
    EXPECT_EQ(tzwin32::PeerProblem(pair[0], ::geteuid() + 1),
              "it runs as another user (user id " + std::to_string(::geteuid()) + ")");
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_NE(tzwin32::PeerProblem(pipeEnds[0]).find("cannot be told"), std::string::npos);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST_F(UserOnlyTest, AnotherAccountIsSeenAtEitherEndOfASocket) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can act as another user";
    const std::string uidText = "user id " + std::to_string(another_user::kUid);
    // It connects to a listener of ours.
    ::chmod(folder.c_str(), 0700);
    std::string ours = path("ours.sock"), error;
    int listener = tzwin32::ListenPrivate(ours, error);
    ASSERT_GE(listener, 0) << error;
    ::chmod(folder.c_str(), 0711); // let the other account reach the socket
    ::chmod(ours.c_str(), 0777);
    pid_t child = another_user::Start(
        [&] { return another_user::ConnectAndReport(ours.c_str(), "hello\n"); });
    int client = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(client, 0);
    EXPECT_NE(tzwin32::PeerProblem(client).find(uidText), std::string::npos);
    ::close(client);
    EXPECT_EQ(another_user::Finish(child), another_user::kHungUpSilently);
    ::close(listener);

    // We connect to a listener of theirs.
    another_user::Listener theirs("OvixServer");
    ASSERT_TRUE(theirs.ready());
    sockaddr_un address;
    ASSERT_TRUE(another_user::FillAddress(theirs.path(), address));
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_NE(tzwin32::PeerProblem(fd).find(uidText), std::string::npos);
    ::close(fd);
    EXPECT_EQ(theirs.outcome(), another_user::kHungUpSilently);
}

TEST_F(UserOnlyTest, AListenerGoesOnlyInAPrivateFolderAndIsTheUsersAlone) {
    ::chmod(folder.c_str(), 0700);
    std::string socket = path("s.sock"), error;
    // Twice: the second listens in place of the socket the first left.
    for (int run = 1; run <= 2; ++run) {
        int listener = tzwin32::ListenPrivate(socket, error);
        ASSERT_GE(listener, 0) << error;
        struct stat info {};
        ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ::close(listener);
    }
    // A file of the user's at that name is not a socket to clear away.
    std::string file = write("f.sock", "the user's text");
    EXPECT_EQ(tzwin32::ListenPrivate(file, error), -1);
    EXPECT_NE(error.find("cannot listen at"), std::string::npos) << error;
    EXPECT_EQ(read(file), "the user's text");

    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(tzwin32::ListenPrivate(path("t.sock"), error), -1);
    EXPECT_NE(error.find("other users can reach the folder"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path("t.sock")));
}

} // namespace
