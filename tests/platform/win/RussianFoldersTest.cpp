// The system services on folders and files named in Russian: the temporary
// folder, the settings store, the single-instance lock, the opener and the
// executable's own folder, each found under its UTF-8 name by the system
// and handed to the program in CP1251; a folder named with a character
// CP1251 lacks is never taken for another one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/rtl/FileNames.h"
#include "platform/win/Module.h"
#include "platform/win/Mutex.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellAPI.h"
#include "platform/win/WinBase.h"
#include "platform/win/WinReg.h"
#include "support/Openers.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
// The program's name of a folder the test made under its UTF-8 name.
AnsiString ProgramName(const std::string& Utf8) {
    AnsiString name;
    EXPECT_TRUE(TryProgramFileName(Utf8, name)) << Utf8;
    return name;
}
} // namespace

TEST(RussianFoldersTest, FoldersOfTheEnvironmentAreTakenInTheProgramsCodePageOrNotAtAll) {
    TTempFolder temp;
    const std::string russian = temp.Path() + "Временные файлы";
    const std::string greek = temp.Path() + "Ωmega";
    fs::create_directory(russian);
    fs::create_directory(greek);
    struct TCase {
        const char* Name;
        std::string Value;
        AnsiString Folder;
    };
    const TCase cases[] = {
        {"russian", russian, ProgramName(russian)},
        {"with a trailing slash", russian + "/", ProgramName(russian)},
        {"a letter CP1251 lacks", greek, ""},
        {"relative", "Временные файлы", ""},
        {"no folder", temp.Path() + "нет такой", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEnvironmentValue value("LUVORA_TEST_FOLDER", c.Value);
        EXPECT_EQ(EnvironmentFolder("LUVORA_TEST_FOLDER"), c.Folder);
    }
}

// Each service is pointed at a Russian folder through its variable, under
// both locales, and must put its file there under the UTF-8 name.
TEST(RussianFoldersTest, TheServicesKeepTheirFilesInARussianFolder) {
    for (const char* locale : {"ru_RU.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        TLocaleScope scope(locale);
        TTempFolder temp;
        const std::string home = temp.Path() + "Пользователь/";
        fs::create_directories(home + "Настройки");
        fs::create_directories(home + "Сеанс");
        TEnvironmentValue config("XDG_CONFIG_HOME", home + "Настройки");
        TEnvironmentValue runtime("XDG_RUNTIME_DIR", home + "Сеанс");

        // The settings store: a key written, the file under its folder.
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tarvik\\Проверка"_cp.c_str(), &key),
                  ERROR_SUCCESS);
        const AnsiString value = "Отчёты"_cp;
        ASSERT_EQ(RegSetValueExA(key, "Папка", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_NE(ReadFileBytes(home + "Настройки/tarvik/registry.reg").find("Проверка"), std::string::npos);

        // The lock of the single instance.
        EXPECT_EQ(MutexFolder(), ProgramName(home + "Сеанс/tarvik/"));
        {
            TNamedMutex mutex("TarvikLuvoraMutex2007");
            EXPECT_EQ(mutex.State(), TMutexState::msCreated) << mutex.Error();
            EXPECT_TRUE(fs::exists(home + "Сеанс/tarvik/TarvikLuvoraMutex2007.lock"));
        }

        // The opener gets the file as the system names it.
        const std::string opener = temp.Path() + "открыть";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << temp.Path() << "открыто'\n";
        ::chmod(opener.c_str(), 0700);
        SetShellOpenCommandOverride(ProgramName(opener));
        std::optional<AnsiString> outcome;
        ShellOpen(ProgramName(home) + "Справка.chm"_cp, nullptr,
                  [&](const AnsiString& Error) { outcome = Error; });
        SetShellOpenCommandOverride("");
        EXPECT_TRUE(DeliverShellOpenOutcomesUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome, AnsiString());
        EXPECT_EQ(ReadFileBytes(temp.Path() + "открыто"), home + "Справка.chm");
    }
}

// The temporary folder is made once a process, so a process of its own.
// The settings store stays in the user's configuration folder under the
// name the system gave it, whatever letters the folder or the home holds,
// with a folder and a file only the user may open; settings an earlier build
// kept in the home's .config are read there and written here from then on.
TEST(RussianFoldersTest, SettingsStayInTheUsersOwnFolderWhateverItsName) {
    TTempFolder temp;
    const std::string unnamable = "\xFF\xFE";
    struct TCase {
        const char* Name;
        std::string Home;                  // below the test's folder
        std::optional<std::string> Config; // XDG_CONFIG_HOME below the test's folder
        std::string Store;                 // the folder the store goes to, below the test's folder
        bool Earlier = false;              // an earlier build's store lies in the home's .config
    } cases[] = {
        {"a Russian configuration folder", "Дом", "Настройки", "Настройки"},
        {"a Greek configuration folder", "Дом", "Ρυθμίσεις", "Ρυθμίσεις"},
        {"an unnamable configuration folder", "Дом", unnamable, unnamable},
        {"a Russian home", "Пользователь", std::nullopt, "Пользователь/.config"},
        {"a Greek home", "Χρήστης", std::nullopt, "Χρήστης/.config"},
        {"an unnamable home", unnamable + "home", std::nullopt, unnamable + "home/.config"},
        {"a Greek configuration folder after an earlier build", "Дом2", "Ρυθμίσεις2", "Ρυθμίσεις2", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string home = temp.Path() + c.Home;
        fs::create_directories(home);
        TEnvironmentValue homeValue("HOME", home);
        TEnvironmentValue config(
            "XDG_CONFIG_HOME", c.Config ? std::optional<std::string>(temp.Path() + *c.Config) : std::nullopt);
        const AnsiString key = "Software\\Tarvik\\Проверка"_cp;
        if (c.Earlier) {
            fs::create_directories(home + "/.config/tarvik");
            std::ofstream(home + "/.config/tarvik/registry.reg")
                << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Tarvik\\Earlier]\n"
                   "\"Kept\"=dword:00000007\n";
            TRegistry earlier;
            ASSERT_TRUE(earlier.OpenKeyReadOnly("Software\\Tarvik\\Earlier"));
            EXPECT_EQ(earlier.ReadInteger("Kept"), 7);
        }
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString("Папка", "Отчёты"_cp);
        const std::string folder = temp.Path() + c.Store + "/tarvik";
        const std::string file = folder + "/registry.reg";
        const std::string text = ReadFileBytes(file);
        EXPECT_NE(text.find("Проверка"), std::string::npos) << file;
        EXPECT_EQ(text.find("Earlier") != std::string::npos, c.Earlier) << text;
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadFileBytes("/tmp/tarvik/registry.reg").find("Проверка"), std::string::npos)
            << "nothing goes to the shared temporary folder";
    }
}

TEST(RussianFoldersTest, TheTemporaryFolderLiesInARussianTmpdirAndNeverUnderAnotherName) {
    TTempFolder temp;
    fs::create_directory(temp.Path() + "Временные");
    fs::create_directory(temp.Path() + "Ωmega");
    for (const char* under : {"Временные", "Ωmega"}) {
        SCOPED_TRACE(under);
        TEnvironmentValue tmpdir("TMPDIR", temp.Path() + under);
        EXPECT_EXIT(
            {
                const AnsiString folder = GetTempPath();
                const std::string system = SystemFileName(folder);
                const bool inside = system.rfind(temp.Path() + "Временные/tarvik-", 0) == 0;
                const bool fallback = system.rfind("/tmp/tarvik-", 0) == 0;
                std::fprintf(stderr, "%s\n", system.c_str());
                std::exit(fs::is_directory(system) && (std::string(under) == "Временные" ? inside : fallback)
                              ? 0
                              : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The executable's path is read from the system: a copy of this program in
// a Russian folder knows its folder in CP1251, and one in a folder CP1251
// cannot name says so instead of taking another folder for it.
TEST(RussianFoldersTest, TheExecutablesFolderIsKnownInTheProgramsCodePage) {
    if (const char* role = std::getenv("LUVORA_MODULE_FOLDER_CHILD")) {
        const std::string self = SystemFileName(GetModuleFileName());
        const bool russian = std::string(role) == "russian";
        const bool ok = russian ? ModuleFolderProblem().empty() && fs::exists(self) &&
                                      GetModuleFolder().find("Программа"_cp) != AnsiString::npos
                                : ModuleFolderProblem().find("Windows-1251") != AnsiString::npos;
        std::printf("module folder %s\n", ok ? "right" : "wrong");
        return;
    }
    TTempFolder temp;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    for (const char* role : {"russian", "greek"}) {
        SCOPED_TRACE(role);
        const std::string folder =
            temp.Path() + (std::string(role) == "russian" ? "Программа" : "Ωmega") + "/";
        fs::create_directory(folder);
        fs::copy_file(self, folder + "test_win");
        TEnvironmentValue child("LUVORA_MODULE_FOLDER_CHILD", role);
        const std::string out =
            ShellOutput("'" + folder + "test_win' --gtest_filter=" +
                        "RussianFoldersTest.TheExecutablesFolderIsKnownInTheProgramsCodePage");
        EXPECT_NE(out.find("module folder right"), std::string::npos) << out;
    }
}
