// The embedded engine keeps its lock files in a private folder of the user's,
// never in the shared /tmp/firebird.
#include "platform/db/IBLockFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/db/IBDatabase.h"
#include "platform/rtl/ScopeGuard.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// True when Path is a folder of this user's that nobody else may enter.
::testing::AssertionResult IsPrivateFolder(const std::string& Path) {
    struct stat st {};
    // Uses lstat so that a symbolic link is judged as itself: a link to a perfectly private folder
    // fails the next check as not being a folder.
    if (::lstat(Path.c_str(), &st) != 0) return ::testing::AssertionFailure() << Path << " does not exist";
    if (!S_ISDIR(st.st_mode)) return ::testing::AssertionFailure() << Path << " is not a folder";
    if (st.st_uid != ::geteuid()) return ::testing::AssertionFailure() << Path << " belongs to another user";
    // The nine permission bits must be exactly 0700. A folder at 0500 fails as surely as one at
    // 0755, because the engine has to create files in it.
    if ((st.st_mode & 0777) != 0700)
        return ::testing::AssertionFailure() << Path << " has mode " << std::oct << (st.st_mode & 0777);
    return ::testing::AssertionSuccess();
}

TEST(IBLockFolder, TheEngineKeepsItsLocksInAPrivateFolder) {
    TTempFolder folder;
    CreateEmptyDatabase(folder.Path() + "t.fdb");
    TIBDatabase db(nullptr);
    db.DatabaseName = folder.Path() + "t.fdb";
    db.Params = {"user_name=SYSDBA", "password=x"};
    db.Open();
    const char* lock = std::getenv("FIREBIRD_LOCK");
    // Fatal on purpose: the checks below build strings from this pointer, which is undefined for
    // null.
    ASSERT_NE(lock, nullptr) << "the engine falls back to the shared /tmp/firebird";
    // A further call must answer with the folder already in the environment, not choose another
    // one.
    EXPECT_EQ(UsePrivateLockFolder(), lock);
    EXPECT_TRUE(IsPrivateFolder(lock));
    // A variable that is set proves little by itself; files in the folder, looked for while the
    // connection is open, show that the engine really uses it.
    EXPECT_FALSE(fs::is_empty(lock)) << "the engine left no files in " << lock;
    db.Close();
}

// Under a umask that takes the owner's right to write too: the folder made
// is one the engine can write in.
TEST(IBLockFolder, ChoosesAFolderOfTheUsersOwn) {
    const std::string uid = std::to_string(::geteuid());
    // Where Taken is false, a folder already there is kept and its mode put right; where it is
    // true, what stands at the name can't be used and is passed over.
    struct Case {
        const char* Name;
        bool Runtime;         // XDG_RUNTIME_DIR names a folder
        const char* Existing; // what stands at the chosen name beforehand
        bool Taken;           // the folder beside it is chosen instead
    } cases[] = {
        {"runtime folder, made", true, "", false},
        {"runtime folder open to others", true, "loose", false},
        {"temporary folder, made", false, "", false},
        {"temporary folder, already private", false, "private", false},
        {"temporary folder open to others", false, "loose", false},
        {"temporary folder its owner may not write", false, "unwritable", false},
        {"a link in its place", false, "link", true},
        {"a file in its place", false, "file", true},
        {"another user's folder", false, "foreign", true},
    };
    // A mkdir asking for 0700 still gives 0700 under 022, but under 0222 it gives 0500, which
    // IsPrivateFolder rejects; the second round therefore needs the mode to be set apart from the
    // creation.
    for (const mode_t umask : {mode_t(022), mode_t(0222)})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (umask == 022 ? "" : ", umask 222"));
            if (std::string(c.Existing) == "foreign" && ::geteuid() != 0) continue; // needs chown
            // Made before the umask changes, so that the base stays writable. Being declared first
            // it is also destroyed last, after the variables and the umask are back.
            TTempFolder base;
            const mode_t was = ::umask(umask);
            TScopeGuard umaskBack([was] { ::umask(was); });
            TEnvironmentValue runtime("XDG_RUNTIME_DIR",
                                      c.Runtime ? std::optional(base.Path()) : std::nullopt);
            TEnvironmentValue temp("TMPDIR", base.Path());
            // Both variables name the same base, so only the last part of the path tells which one
            // was followed: under TMPDIR it ends in the user id, for instance -1000.
            const std::string expected =
                base.Path() + (c.Runtime ? std::string("luvora-firebird") : "luvora-firebird-" + uid);
            const std::string existing = c.Existing;
            if (existing == "private" || existing == "loose" || existing == "foreign" ||
                existing == "unwritable") {
                fs::create_directory(expected);
                // Permissions are set in a second step because the umask applies to creation only.
                // The foreign folder gets 0777, so that its owner, not a lack of access, is the
                // reason to pass it over.
                fs::permissions(expected, existing == "private" ? fs::perms::owner_all
                                          : existing == "unwritable"
                                              ? fs::perms::owner_read | fs::perms::owner_exec
                                              : fs::perms::all);
                if (existing == "foreign") {
                    ASSERT_EQ(::chown(expected.c_str(), 65534, 65534), 0);
                }
            } else if (existing == "link") {
                // The link leads to a real folder of the same user, so following it would look
                // acceptable; the link itself must be what rules it out.
                fs::create_directory(base.Path() + "elsewhere");
                fs::create_directory_symlink(base.Path() + "elsewhere", expected);
            } else if (existing == "file") {
                std::FILE* f = std::fopen(expected.c_str(), "w");
                std::fclose(f);
            }

            const std::string chosen = PrivateLockFolder();
            EXPECT_TRUE(IsPrivateFolder(chosen));
            if (c.Taken) {
                EXPECT_NE(chosen, expected);
                // Searching backwards from position 0 can match only at the start, so this asks
                // for the expected name, a dash and any ending.
                EXPECT_EQ(chosen.rfind(expected + "-", 0), 0u) << chosen;
            } else {
                EXPECT_EQ(chosen, expected);
            }
        }
}

// A start under a umask that took the owner's right to write or to read
// left the engine's files so: the engine opens them again for both, so the
// next start gives them back. What a link leads to, and what is not the
// user's, keeps its mode.
TEST(IBLockFolder, TheEnginesFilesAnEarlierRunLeftWithoutTheOwnersRightsGetThemBack) {
    TTempFolder base;
    TEnvironmentValue runtime("XDG_RUNTIME_DIR", std::nullopt);
    TEnvironmentValue temp("TMPDIR", base.Path());
    const std::string folder = base.Path() + "luvora-firebird-" + std::to_string(::geteuid()) + "/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // The owner's read and write bits are added and the rest is kept: 0440 becomes 0640, 0000
    // becomes 0600, and 0660 already has both and stays.
    struct TFile {
        const char* Name;
        mode_t Before, After;
    } files[] = {
        {"fb_init", 0440, 0640},   {"fb_trace_AbCdEf", 0400, 0600}, {"fb_trace_GhIjKl", 0200, 0600},
        {"fb_lock_1", 0000, 0600}, {"fb12_trace", 0660, 0660},
    };
    for (const TFile& f : files) {
        std::FILE* made = std::fopen((folder + f.Name).c_str(), "w");
        ASSERT_NE(made, nullptr) << f.Name;
        std::fclose(made);
        // Set after the file is made, since the mode fopen gives depends on the umask and could
        // not be 0000 or 0200 at will.
        ASSERT_EQ(::chmod((folder + f.Name).c_str(), f.Before), 0);
    }
    const std::string outside = base.Path() + "outside";
    std::fclose(std::fopen(outside.c_str(), "w"));
    ASSERT_EQ(::chmod(outside.c_str(), 0400), 0);
    // A chmod by path follows links, so a repair that did not look at the link first would turn
    // the 0400 outside into 0600.
    fs::create_symlink(outside, folder + "fb_link");
    const std::string others = folder + "fb_others";
    // Only root can give a file away, and root could also change its mode afterwards, so nothing
    // but a check of the owner keeps this one at 0400.
    if (::geteuid() == 0) {
        std::fclose(std::fopen(others.c_str(), "w"));
        ASSERT_EQ(::chmod(others.c_str(), 0400), 0);
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    }

    // The trailing slash in folder serves to join names; the answer comes without it.
    EXPECT_EQ(PrivateLockFolder(), folder.substr(0, folder.size() - 1));
    for (const TFile& f : files) {
        struct stat st {};
        ASSERT_EQ(::lstat((folder + f.Name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, f.After) << f.Name << ": " << std::oct << (st.st_mode & 0777);
    }
    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u) << "what the link leads to";
    if (::geteuid() == 0) {
        ASSERT_EQ(::stat(others.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0400u) << "another user's file";
    }
}

} // namespace
