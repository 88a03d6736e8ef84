// Places and peers only the user who runs the program can reach. Anyone on
// the machine can create names in the shared temporary folder before us, and
// can listen on or connect to any local socket they can reach; neither may
// pass for the user's own. So local sockets and locks live in a folder of the
// user's own, and the other end of a local socket must run as the same user
// before a command goes to it or is taken from it.
#ifndef TZWIN32_USER_ONLY_H
#define TZWIN32_USER_ONLY_H

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace tzwin32 {

// The home folder of the account the program runs as, from the password
// database (never $HOME), with every link resolved; "" when it has none.
std::string AccountHome();

// Who may write counts by account, not by mode bit alone: a group lets
// others write only where it has a member other than `owner` and root (an
// account whose primary group it is, or one on its member list) or none at
// all, so the user's private group of one, as Debian makes for every account,
// is the user's own. An access list counts as the mode does: a named user
// (other than `owner` and root) or a named group with such a member, whose
// entry the list's mask lets write, may write. The words of a problem name
// the group and its members, or the account, and the mode or entry that
// lets them.

// Who besides `owner` and root may create, rename or remove entries in the
// folder (or write the file) at `path`, which `info` describes, by that
// rule, in words ("other users", "users of the group 'lab' (bob)"); "" when
// nobody may.
std::string OtherWriters(const std::string& path, const struct stat& info,
                         uid_t owner = ::geteuid());

// Why no other account can move, replace or write into `folder`, "" when
// none can: the folder and every folder on its real path belong to `owner`
// or to root, and none of them lets others write, unless it is a sticky
// folder (as /tmp) and the next one on the path is `owner`'s or root's. A
// link on the way is followed and its target judged.
std::string SafePathProblem(const std::string& folder, uid_t owner = ::geteuid());

// Why `folder` cannot hold the user's sockets and locks, "" when it can: it
// is a folder itself (a link is not followed, also when the name ends in
// "/"), belongs to `owner`, gives others and a group with other members no
// access at all, and
// its whole path passes SafePathProblem.
std::string PrivateFolderProblem(const std::string& folder, uid_t owner = ::geteuid());

// The user's own folder "tazmero-<user id>-XXXXXX" in `temporary`: the first
// by name that passes PrivateFolderProblem, else a new one with a name
// nobody can know beforehand (mkdtemp). Another user's folder, link or file,
// whatever its name, is passed over. False, with the reason, when none can
// be found or made.
bool PrivateTemporaryFolder(const std::string& temporary, std::string& folder, std::string& error);
// Every folder of the user's own in `temporary` that PrivateTemporaryFolder
// may give, by name.
std::vector<std::string> PrivateTemporaryFolders(const std::string& temporary);
// Why a user other than `owner` (or root) could change or replace the file at
// `path`, "" when none can. The file must be a regular file of `owner`'s or
// root's that no one else can write; every folder on its way, links followed, must
// belong to `owner` or root and let no one else write in it. A folder others
// can write in counts only when it is sticky (like /tmp) and the next part
// of the path is `owner`'s own: then no one else can rename or remove it.
// A path that is not a full path is refused: it means nothing by itself.
std::string UserOnlyFileProblem(const std::string& path, uid_t owner = ::geteuid());

// The user's folder for local sockets and locks, the first that passes
// PrivateFolderProblem: $XDG_RUNTIME_DIR; "tazmero" in $XDG_CACHE_HOME (or
// ~/.cache, the account's home when $HOME is not set); the user's own folder
// in the temporary folder (PrivateTemporaryFolder). The cache folder is made
// with mode 0700 when missing; a folder that is there is never loosened or
// taken over. False, with every place's reason in `error`, when none fits.
bool UserPrivateFolder(std::string& folder, std::string& error);

// The user's cache folder for the program, "tazmero" in $XDG_CACHE_HOME
// (else in ~/.cache, the account's home where HOME is not set), with the
// folder `part` in it where one is given, each made with mode 0700 when
// missing. Where that folder fails PrivateFolderProblem (a folder others can
// write, a link another account made), the folder "cache" in the user's own
// temporary folder (PrivateTemporaryFolder) serves instead; "" when neither
// can be made. What the first keeps outlives a reboot, unlike
// $XDG_RUNTIME_DIR.
// The folder is opened part by part (a link another account made anywhere
// on the way is refused, as a folder on the way others may rename entries
// in that is not sticky), never used by its path again: reach what is in it
// through the descriptor OpenUserCacheFolder gives (the caller closes it;
// -1 where there is none). UserCacheFolder gives its path, for words.
int OpenUserCacheFolder(const std::string& part = "");
std::string UserCacheFolder(const std::string& part = "");

// Where a socket or lock called `name` lives: a name holding '/' is a path
// and stays as given (its folder is the caller's choice); a bare name goes in
// the user's private folder. False, with the reason, when there is no such
// folder or the path is too long for a local socket.
bool PrivatePath(const std::string& name, std::string& path, std::string& error);

// Why the process at the other end of the connected local socket
// `descriptor` is not to be trusted as user `expected`, "" when it runs as
// that user. The kernel records the peer's user when it listened or
// connected, so a peer cannot lie about it.
std::string PeerProblem(int descriptor, uid_t expected = ::geteuid());

// Listens on a local stream socket at `path`, whose folder must pass
// PrivateFolderProblem; whatever was at the path before goes. The socket is
// readable and writable by the user alone. The listening descriptor (close
// it with close()), or -1 with the reason in `error`.
int ListenPrivate(const std::string& path, std::string& error);

} // namespace tzwin32

#endif
