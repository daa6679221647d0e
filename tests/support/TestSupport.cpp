// The shared test helpers: temporary folders, environment values for a scope,
// the source root and copies of the pristine database files.
#include "support/TestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/rtl/ScopeGuard.h"
#include "support/OutsideProgram.h"

namespace fs = std::filesystem;

namespace {

// The pristine files were made by the build when this stamp was written.
const char* const kFixtureStamp = ".made";

fs::path FixtureDir() {
    return LUVORA_DB_FIXTURE_DIR_DEFAULT;
}

// Fails the test when the pristine files are missing or older than a script
// they are made from: a test must never pass on a schema that is gone.
void CheckFixture() {
    std::error_code ec;
    // The stamp's time stands for all the pristine files. A missing stamp lands in ec instead of
    // throwing, so the assertion below can say what to build.
    const fs::file_time_type made = fs::last_write_time(FixtureDir() / kFixtureStamp, ec);
    ASSERT_FALSE(ec) << "no pristine database files in " << FixtureDir()
                     << ": build the tests (cmake --build) first";
    std::vector<fs::path> scripts = {fs::path(SourceDir()) / "tests/support/make_db_fixture.sh"};
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(SourceDir()) / "db"))
        if (e.path().extension() == ".sql" || e.path().extension() == ".sh") scripts.push_back(e.path());
    // A script as old as the stamp still counts as unchanged; a later one fails the test.
    for (const fs::path& script : scripts)
        ASSERT_TRUE(fs::last_write_time(script) <= made)
            << script << " changed since the tests' database files were made: build the tests again";
}

void CopyFixtureFile(const char* Name, const fs::path& Target) {
    // An ASSERT leaves only the function it stands in, so without this wrapper the copy would go
    // on after CheckFixture had failed.
    ASSERT_NO_FATAL_FAILURE(CheckFixture());
    std::error_code ec;
    fs::copy_file(FixtureDir() / Name, Target, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << "could not copy " << Name << " to " << Target << ": " << ec.message();
}

} // namespace

TTempFolder::TTempFolder() {
    // mkdtemp writes the name it chose over the six X's, so the pattern must be a string of our
    // own that it may change.
    std::string pattern = (fs::temp_directory_path() / "luvora-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    FPath = pattern + "/";
}

TTempFolder::~TTempFolder() {
    // With an error code remove_all reports what it cannot delete instead of throwing, which in a
    // destructor would end the process.
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

TEnvironmentValue::TEnvironmentValue(const char* Name, const std::optional<std::string>& Value)
    : FName(Name) {
    // Copied before the change below, which may invalidate getenv's pointer. FOld stays without a
    // value when the variable was unset, and the destructor then unsets it again instead of
    // leaving it empty.
    if (const char* old = std::getenv(Name)) FOld = old;
    if (Value)
        ::setenv(Name, Value->c_str(), 1);
    else
        ::unsetenv(Name);
}

TEnvironmentValue::~TEnvironmentValue() {
    if (FOld)
        ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

std::string SanitizerOptionsBesidePreload() {
    const char* own = std::getenv("ASAN_OPTIONS");
    return (own && *own ? std::string(own) + ":" : std::string()) + "verify_asan_link_order=0";
}

// Adds folders named of d's until the path, closing "/" included, is Length bytes long. Base must
// be at least two bytes shorter, since a further folder takes a letter and a "/"; a Base already
// that long comes back unchanged.
std::string MakeFolderOfLength(const std::string& Base, std::size_t Length, bool ActingUsers) {
    std::string folder = Base;
    while (folder.size() < Length) {
        // Names of at most 200 bytes, none left of one byte and its "/" alone.
        std::size_t name = std::min<std::size_t>(200, Length - folder.size() - 1);
        // From 20 bytes to 222, a name of 200 would leave one byte, too few for another folder.
        // With 199 the path is 220 bytes, and "d/" fills it to 222.
        if (Length - folder.size() - 1 - name == 1) --name;
        folder += std::string(name, 'd') + "/";
        if (::mkdir(folder.c_str(), 0700) != 0 ||
            (ActingUsers && ::geteuid() == 0 && ::chown(folder.c_str(), 65534, 65534) != 0)) {
            ADD_FAILURE() << "cannot make a folder of " << folder.size() << " bytes";
            break;
        }
    }
    return folder;
}

// Count letters, starting over after the 33rd, each two bytes of UTF-8, so the result has twice
// Count bytes.
std::string RussianLetters(int Count) {
    static const std::u16string alphabet = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
    std::string letters;
    for (int i = 0; i < Count; ++i) {
        const char16_t c = alphabet[std::size_t(i) % alphabet.size()];
        // The two-byte form of UTF-8, which fits since the letters lie below U+0800: U+0430 gives
        // 0xD0 0xB0.
        letters += char(0xC0 | (c >> 6));
        letters += char(0x80 | (c & 0x3F));
    }
    return letters;
}

// A file that cannot be opened reads as empty, just like one without content.
std::string ReadFileBytes(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FileNamesIn(const std::string& Folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    // The directory gives its entries in no set order; sorted, they can be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

int TestPatience() {
    // Read once per process, so a later change of TEST_PATIENCE has no effect. Text that is no
    // number, zero and negative values all give 1, so a bound is never shortened.
    static const int factor = [] {
        const char* value = std::getenv("TEST_PATIENCE");
        return std::max(1, value ? std::atoi(value) : 1);
    }();
    return factor;
}

std::chrono::milliseconds PatientBound(std::chrono::milliseconds Quiet) {
    return Quiet * TestPatience();
}

std::string SourceDir() {
    if (const char* dir = std::getenv("LUVORA_SOURCE_DIR")) return dir;
    return LUVORA_SOURCE_DIR_DEFAULT;
}

void CreateFreshDatabases(const std::string& Folder) {
    std::error_code ec;
    fs::create_directories(Folder, ec);
    ASSERT_FALSE(ec) << "could not create " << Folder << ": " << ec.message();
    for (const char* name : {"Luvora.FDB", "Luvora_Data.FDB"})
        ASSERT_NO_FATAL_FAILURE(CopyFixtureFile(name, fs::path(Folder) / name));
}

void CreateEmptyDatabase(const std::string& FileName) {
    CopyFixtureFile("Empty.FDB", FileName);
}

void RunCreateDatabasesScript(const std::string& Folder) {
    const std::string command = "'" + SourceDir() + "/db/create_databases.sh' '" + Folder + "' >/dev/null";
    ASSERT_EQ(RunOutside(command, 120, "create_databases.sh").Exit, 0)
        << "could not create the database files in " << Folder;
}

std::string ShellOutput(const std::string& Command, int* Status) {
    TOutsideResult run = RunOutside(Command + " 2>/dev/null", 120);
    if (Status) *Status = run.Exit;
    // The move is spelled out because returning a member of a local would copy it.
    return std::move(run.Output);
}

// Writes a script that runs xdg-open with nothing in its environment but HOME and a PATH of links
// to the tools below. Folder must end in "/". Returns the script's path, or an empty string when
// one of the tools is missing here.
std::string OpenerFindingNoPrograms(const std::string& Folder) {
    // The few tools xdg-open needs to look for a program, and nothing else
    // on the PATH it is given.
    const std::string tools = Folder + "opener-tools/";
    fs::create_directories(tools);
    for (const char* tool : {"xdg-open", "sed", "grep", "egrep"}) {
        std::string found = ShellOutput(std::string("command -v ") + tool);
        // Drops the closing newline. For empty output the search gives npos, and npos + 1 is 0, so
        // the string stays empty for the check below.
        found.erase(found.find_last_not_of('\n') + 1);
        if (found.empty()) return {};
        std::error_code ignored;
        fs::create_symlink(found, tools + tool, ignored);
    }
    const std::string opener = Folder + "opener-finding-no-programs";
    std::ofstream(opener) << "#!/bin/sh\nexec env -i HOME=\"$HOME\" PATH='" << tools << "' xdg-open \"$@\"\n";
    ::chmod(opener.c_str(), 0700);
    return opener;
}

namespace {
bool WriteWhole(const char* File, const std::string& Text) {
    std::ofstream out(File);
    out << Text;
    // The stream holds the text back until it is flushed, so only here does a refusal by the
    // kernel show.
    return bool(out.flush());
}
} // namespace

// Runs Prepare and Body in a forked child on a file system of its own at Folder, and returns
// Body's result as the child's exit code. -1 means it could not be set up and 125 that a signal
// ended the child, with the reason in Why. What the two change in memory stays in the child, and
// Body must not return 126 or 127, which are read as a failed set-up.
int RunOnOwnDisk(const std::string& Folder, unsigned long Bytes, const std::function<void()>& Prepare,
                 bool ReadOnly, const std::function<int()>& Body, std::string& Why, const char* FileSystem) {
    // Taken before the child enters its user namespace, where the ids read as the overflow id
    // until the maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Output still buffered would be copied into the child and printed twice, as the child flushes
    // too.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        Why = "fork failed";
        return -1;
    }
    if (child == 0) {
        // A child of one thread may take namespaces of its own; 126 and 127
        // say that the machine gives none.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(126);
        // An unprivileged process may write its gid_map only after setgroups is denied. For user
        // 1000 the uid map reads "0 1000 1": root inside is that user outside, for one id.
        if (!WriteWhole("/proc/self/setgroups", "deny") ||
            !WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            ::_exit(126);
        const std::string size = "size=" + std::to_string(Bytes);
        // Made private first, so that the mount on Folder does not spread out of the child's
        // namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("luvora-test", Folder.c_str(), FileSystem, 0, size.c_str()) != 0)
            ::_exit(127);
        Prepare();
        if (ReadOnly && ::mount(nullptr, Folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, size.c_str()) != 0)
            ::_exit(127);
        const int result = Body();
        // _exit flushes no stdio buffers, so it is done by hand; it also skips the exit handlers
        // and static destructors the child inherited from the test process.
        std::fflush(nullptr);
        ::_exit(result);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) {
        Why = "the child ended by signal " + std::to_string(WTERMSIG(status));
        return 125;
    }
    const int code = WEXITSTATUS(status);
    if (code == 126 || code == 127) {
        Why = code == 126 ? "no user namespace of a process's own here"
                          : "no file system of a namespace's own here";
        return -1;
    }
    return code;
}

TActingUser::TActingUser() {
    if (::geteuid() != 0) return;
    // Asked with a size of zero, getgroups only returns how many groups there are; the second call
    // fills them in.
    std::vector<gid_t> groups(std::size_t(std::max(0, ::getgroups(0, nullptr))));
    if (::getgroups(int(groups.size()), groups.data()) < 0) groups.clear();
    FGroups.assign(groups.begin(), groups.end());
    // Set before the first change, so that Restore also undoes a switch that failed halfway.
    FSwitched = true;
    const gid_t nobody = 65534;
    // The user goes last: once the effective user is no longer root, the groups could not be
    // changed. The real user stays root, which lets Restore come back.
    FOk = ::setgroups(1, &nobody) == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    if (!FOk) Restore();
}

TActingUser::~TActingUser() {
    Restore();
}

void TActingUser::Restore() {
    if (!FSwitched) return;
    // Cleared first, so that the destructor does nothing after the constructor has already
    // restored. The user then comes back before the groups, which only root may set.
    FSwitched = false;
    const std::vector<gid_t> groups(FGroups.begin(), FGroups.end());
    // A test process left acting as another user would fail every later test
    // for reasons of its own.
    if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups.size(), groups.data()) != 0)
        std::abort();
}

std::string TActingUser::MakeFolder(const std::string& Folder, const std::string& Name) {
    const std::string folder = Folder + Name + "/";
    // 0711 lets the other user pass through Folder without listing it. Only its owner or root may
    // change that mode, so as root this is called before switching to the acting user.
    if (::chmod(Folder.c_str(), 0711) != 0 || ::mkdir(folder.c_str(), 0700) != 0 ||
        (::geteuid() == 0 && ::chown(folder.c_str(), 65534, 65534) != 0))
        ADD_FAILURE() << "cannot make a folder of the acting user's at " << folder;
    return folder;
}

bool TakesUserAttributes(const std::string& Folder) {
    std::string probe = Folder + "/.attributes-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    // Support depends on the file system under Folder, so it is tried on a real file. A folder
    // that takes no new file gives false too.
    const bool takes = ::fsetxattr(fd, "user.probe", "1", 1, 0) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    return takes;
}

bool CarriesPartFileMark(const std::string& File) {
    // Asked with no buffer, the call returns the value's length, so zero or more means the mark is
    // there, even an empty one. PATH_MAX counts the closing null, hence "less than".
    if (File.size() < PATH_MAX) return ::lgetxattr(File.c_str(), "user.tarvik.part", nullptr, 0) >= 0;
    // A path past the system's limit: its file, never what a link leads to,
    // through its folder.
    const std::size_t slash = File.rfind('/');
    const int folder = ::open(File.substr(0, slash + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a pipe without a writer from
    // blocking the test.
    const int file =
        ::openat(folder, File.c_str() + slash + 1, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(folder);
    if (file < 0) return false;
    const bool marked = ::fgetxattr(file, "user.tarvik.part", nullptr, 0) >= 0;
    ::close(file);
    return marked;
}

TLocaleScope::TLocaleScope(const char* Name) {
    // Copied, as the next setlocale may overwrite the string it returned.
    if (const char* old = std::setlocale(LC_ALL, nullptr)) FOld = old;
    FOk = std::setlocale(LC_ALL, Name) != nullptr;
    // As the program runs once its Qt application is made.
    std::setlocale(LC_NUMERIC, "C");
}

TLocaleScope::~TLocaleScope() {
    std::setlocale(LC_ALL, FOld.c_str());
}

// Runs Write once per case and checks the file's mode: a new file gets 0666 less the umask (022
// gives 0644, 077 gives 0600), while one written over keeps the mode it had. The part file mark
// must be gone each time.
void ExpectWritesFollowTheUmask(const std::string& File, const std::string& OldContent,
                                const std::function<void()>& Write) {
    using std::filesystem::perms;
    struct TCase {
        const char* Name;
        mode_t Umask;
        bool OldFile;
        perms OldMode;
        perms Mode;
    } cases[] = {
        {"a new file under umask 022", 022, false, perms::none, perms(0644)},
        {"a new file under umask 077", 077, false, perms::none, perms(0600)},
        {"a new file under umask 002", 002, false, perms::none, perms(0664)},
        {"over a file all may read, umask 077", 077, true, perms(0644), perms(0644)},
        {"over a file the group may write, umask 022", 022, true, perms(0664), perms(0664)},
        {"over a file of its owner alone, umask 022", 022, true, perms(0600), perms(0600)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(File);
        if (c.OldFile) {
            std::ofstream(File) << OldContent;
            // Set explicitly, since the mode the stream created the file with depends on the umask
            // the tests run under.
            std::filesystem::permissions(File, c.OldMode);
        }
        {
            const mode_t was = ::umask(c.Umask);
            // The umask belongs to the whole process, so it is put back even when Write throws.
            TScopeGuard restored([was] { ::umask(was); });
            Write();
        }
        EXPECT_EQ(std::filesystem::status(File).permissions() & perms::all, c.Mode);
        EXPECT_FALSE(CarriesPartFileMark(File));
    }
}

TFileSizeLimit::TFileSizeLimit(unsigned long long Bytes) {
    // By default this signal ends the process; ignored, a write past the limit fails with EFBIG.
    // It stays ignored after the scope.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    FOld = limit.rlim_cur;
    // Only the soft limit is lowered, and never set above the hard one, so that the destructor can
    // raise it again without privileges.
    limit.rlim_cur = std::min<rlim_t>(rlim_t(Bytes), limit.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(FOld);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
