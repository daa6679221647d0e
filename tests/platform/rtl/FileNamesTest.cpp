// File names at the system's edge: CP1251 names spelled as the system's
// UTF-8 and back, names CP1251 cannot hold refused, the system's error texts
// in CP1251 under both locales, and the run-time's own file calls on a
// folder and a file named in Russian.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "support/TestSupport.h"

TEST(FileNamesTest, NamesCrossToTheSystemAndBackOrAreRefused) {
    struct TCase {
        const char* Name;
        std::string System; // UTF-8
        bool Namable;
    };
    const TCase cases[] = {
        {"latin", "/home/user/report.rtf", true},
        {"russian folder and file", "/home/user/Документы/Отчёты/Иванов.rtf", true},
        {"the rest of the code page", "«Отчёт» — №1 ‰ € ї.rtf", true},
        {"a letter the code page lacks", "/home/user/Ωmega.rtf", false},
        {"a sign beyond the basic plane", "report 😀.rtf", false},
        {"bytes that are no UTF-8", "report\xC8\xE2.rtf", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        AnsiString name;
        ASSERT_EQ(TryProgramFileName(c.System, name), c.Namable);
        if (!c.Namable) {
            // Shown with a question mark where the code page has no letter.
            EXPECT_NE(ShownFileName(c.System).find('?'), AnsiString::npos);
            EXPECT_NE(EFileNameError(c.System).Message.find("Windows-1251"), AnsiString::npos);
            continue;
        }
        EXPECT_EQ(name, Utf8ToAnsi(c.System));
        EXPECT_EQ(SystemFileName(name), c.System);
    }
    // Every byte of the code page has a spelling of its own and comes back.
    AnsiString all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    AnsiString back;
    ASSERT_TRUE(TryProgramFileName(SystemFileName(all), back));
    EXPECT_EQ(back, all);
}

TEST(FileNamesTest, TheSystemsErrorTextComesInTheProgramsCodePage) {
    struct TCase {
        const char* Locale;
        AnsiString Text;
    };
    const TCase cases[] = {
        {"ru_RU.UTF-8", "Нет такого файла или каталога"_cp},
        {"C.UTF-8", "No such file or directory"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Locale);
        TLocaleScope locale(c.Locale);
        if (!locale.Ok()) GTEST_SKIP() << c.Locale << " is not installed";
        EXPECT_EQ(SysErrorMessage(ENOENT), c.Text);
    }
}

// Each call is asked about a file and a folder named in Russian, under both
// locales; the system must see them under their UTF-8 names.
TEST(FileNamesTest, TheRunTimesFileCallsFindRussianNames) {
    for (const char* name : {"ru_RU.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(name);
        TLocaleScope locale(name);
        TTempFolder temp;
        const std::string folder = temp.Path() + "Документы/";
        std::filesystem::create_directory(folder);
        std::ofstream(folder + "Иванов.rtf") << "{\\rtf1}";
        const AnsiString programFolder = Utf8ToAnsi(folder);
        EXPECT_TRUE(DirectoryExists(programFolder));
        EXPECT_TRUE(FileExists(programFolder + "Иванов.rtf"_cp));
        EXPECT_FALSE(FileExists(programFolder + "Петров.rtf"_cp));
        EXPECT_TRUE(DeleteFile(programFolder + "Иванов.rtf"_cp));
        EXPECT_FALSE(std::filesystem::exists(folder + "Иванов.rtf"));

        // An ini file is written beside itself and renamed: both names are
        // the system's.
        {
            TIniFile ini(programFolder + "Настройки.ini"_cp);
            ini.WriteString("Окно"_cp, "Имя"_cp, "Значение"_cp);
            ini.UpdateFile();
        }
        EXPECT_EQ(ReadFileBytes(folder + "Настройки.ini").find("\xCE\xEA\xED\xEE"), 1u) << "[Окно] in CP1251";
        TIniFile again(programFolder + "Настройки.ini"_cp);
        EXPECT_EQ(again.ReadString("Окно"_cp, "Имя"_cp, ""), "Значение"_cp);
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files += entry.path().filename() == "Настройки.ini" ? 1 : 100;
        EXPECT_EQ(files, 1) << "nothing beside it, nothing under another name";
    }
}
