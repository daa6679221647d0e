// Ini files: reading damaged text, what the writer refuses, integers, and
// the file-backed store's safe writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/rtl/IniFiles.h"
#include "support/TestSupport.h"

namespace {

// Feeds raw text to the in-memory store and reads it back, then drives the file-backed store
// against a real folder. Names are matched without case throughout, and a read that fails must
// yield the caller's default, so the defaults are picked to differ from the expected values. What
// is written must survive a trip through Text() and a second parse. The on-disk tests count the
// entries of their own folder at the end, which shows up a temporary file that UpdateFile failed
// to remove.
TEST(IniFilesTest, DamagedTextIsReadAsFarAsItMakesSense) {
    // The text opens with a UTF-8 byte order mark, mixes CRLF with LF and ends without a line
    // break, so finding "Size" also proves that an unterminated last line is read.
    TMemIniFile ini("\xEF\xBB\xBF; comment\r\n"
                    "orphan=1\n"
                    "[ Styles ]\r\n"
                    "  Name = Arial  \r\n"
                    "Name=second\n"
                    "noequals\n"
                    "=noname\n"
                    "Pattern=a=b\n"
                    "[broken\n"
                    "lost=2\n"
                    "[styles]\n"
                    "Size=12");
    struct Case {
        const char* Section;
        const char* Ident;
        const char* Value; // nullptr: absent
    } cases[] = {
        {"Styles", "Name", " Arial  "}, // the first of a repeated name, as it stands
        {"STYLES", "name", " Arial  "}, // names without case
        {"Styles", "Pattern", "a=b"},   // only the first "=" splits
        {"styles", "Size", "12"},       // a repeated section is one section
        {"Styles", "orphan", nullptr},  // before any section
        {"broken", "lost", nullptr},    // under a broken header
        {"Styles", "lost", nullptr},    {"Styles", "noequals", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ValueExists(c.Section, c.Ident), c.Value != nullptr) << c.Ident;
        if (c.Value) {
            // "?" is none of the stored values, so a fallback cannot pass for a successful read.
            EXPECT_EQ(ini.ReadString(c.Section, c.Ident, "?"), c.Value) << c.Ident;
        }
    }
    // "[ Styles ]" and "[styles]" merge into one section, and "[broken" opens none. It still ends
    // the section before it, which is why "lost" must not turn up in Styles either.
    ASSERT_EQ(ini.Sections().size(), 1u);
}

TEST(IniFilesTest, IntegersThatDoNotParseGiveTheDefault) {
    TMemIniFile ini("[S]\nC=536870911\nD=-16777208\nH=0x10\nBlank= 7 \nBad=12abc\nBig=99999999999\nEmpty=\n");
    struct Case {
        const char* Ident;
        int Expected;
    } cases[] = {{"C", 536870911}, {"D", -16777208}, {"H", 16},     {"Blank", 7},
                 {"Bad", -5},      {"Big", -5},      {"Empty", -5}, {"Absent", -5}};
    // -5 stands for failure here. Reading only the leading digits of "12abc" would give 12, and
    // 99999999999 is beyond a 32-bit integer, so both must fall back whole instead of giving a
    // partial or wrapped number.
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger("S", c.Ident, -5), c.Expected) << c.Ident;
}

TEST(IniFilesTest, WhatTheTextCannotCarryIsRefusedAndWrittenValuesComeBack) {
    // Each row would be read back as something else: a line break cuts the value in two, "K=1"
    // splits at its first "=", "[K" looks like a header, ";K" like a comment, and the space of "
    // K" is trimmed away. The NUL row passes an explicit length of 4, since a plain literal would
    // end at the NUL.
    struct Case {
        const char* Section;
        const char* Ident;
        std::string Value;
    } refused[] = {
        {"S", "K", "line\nbreak"},
        {"S", "K", "cr\r"},
        {"S", "K", std::string("n\0ul", 4)},
        {"S", "K=1", "v"},
        {"S", "[K", "v"},
        {"S", ";K", "v"},
        {"S", " K", "v"},
        {"S", "", "v"},
        {"S]", "K", "v"},
        {"", "K", "v"},
        {"S\n[T]", "K", "v"},
    };
    TMemIniFile ini;
    for (const Case& c : refused)
        EXPECT_THROW(ini.WriteString(c.Section, c.Ident, c.Value), EWriteError) << c.Ident;
    // A refused write must not leave even an empty section behind.
    EXPECT_TRUE(ini.Sections().empty());

    ini.WriteString("Style 1", "Name", "  Times = New ; Roman # ");
    ini.WriteString("Style 1", "Empty", "");
    ini.WriteInteger("Style 1", "Color", -16777208);
    // The reader keeps the first of a repeated name, so if this were added as a second entry, the
    // re-read would return the Times value and not "Arial".
    ini.WriteString("style 1", "NAME", "Arial"); // the same value, replaced
    ini.WriteString("Other", "X", "[not a section]");
    TMemIniFile back(ini.Text());
    EXPECT_EQ(back.ReadString("Style 1", "Name", "?"), "Arial");
    EXPECT_EQ(back.ReadString("Style 1", "Empty", "?"), "");
    EXPECT_EQ(back.ReadInteger("Style 1", "Color", 0), -16777208);
    EXPECT_EQ(back.ReadString("Other", "X", "?"), "[not a section]");
    // Parsing the written text and writing it again changes nothing, order included.
    EXPECT_EQ(back.Text(), ini.Text());
    back.EraseSection("OTHER");
    back.DeleteKey("Style 1", "empty");
    EXPECT_FALSE(back.SectionExists("Other"));
    EXPECT_FALSE(back.ValueExists("Style 1", "Empty"));
    EXPECT_TRUE(back.ValueExists("Style 1", "Color"));
}

class IniFileOnDiskTest : public ::testing::Test {
protected:
    // Made anew for each test and removed with all its content, so entry counts start from zero.
    std::filesystem::path FDir;
    void SetUp() override {
        // Tests run as parallel processes: the folder is the process's own.
        FDir = std::filesystem::temp_directory_path() /
               ("ini_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
};

TEST_F(IniFileOnDiskTest, WritesReachTheFileWholeAtUpdate) {
    const std::string file = (FDir / "styles.ini").string();
    {
        TIniFile ini(file); // absent: empty
        EXPECT_TRUE(ini.Sections().empty());
        ini.WriteInteger("S", "Size", 12);
        EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before UpdateFile";
        ini.UpdateFile();
    }
    // A second object has only the disk to read from, so 12 cannot come from the first one's
    // memory.
    TIniFile again(file);
    EXPECT_EQ(again.ReadInteger("S", "Size", 0), 12);
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), std::filesystem::directory_iterator()),
              1);
}

TEST_F(IniFileOnDiskTest, AFailedUpdateRaisesAndLeavesNothingBehind) {
    // A missing folder, and a target the rename cannot replace (a folder).
    std::filesystem::create_directories(FDir / "taken" / "inside");
    for (const std::filesystem::path& target : {FDir / "missing" / "styles.ini", FDir / "taken"}) {
        // Opening either path is expected to succeed; the error is due only at UpdateFile.
        TIniFile ini(target.string());
        ini.WriteInteger("S", "Size", 12);
        EXPECT_THROW(ini.UpdateFile(), EWriteError) << target;
    }
    EXPECT_TRUE(std::filesystem::is_directory(FDir / "taken" / "inside"));
    // The iterator does not descend, so the one entry is "taken": "inside" is not counted, and
    // "missing" must not have been created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

// A settings file the user keeps may be read by those the umask lets read
// it; one it replaces keeps its mode.
TEST_F(IniFileOnDiskTest, AWrittenFileTakesTheUmaskOrKeepsTheModeOfTheFileItReplaces) {
    const std::string file = (FDir / "styles.ini").string();
    // The callback writes 12 while the text given to the helper holds 10, so a file left with that
    // text fails the read-back.
    ExpectWritesFollowTheUmask(file, "[S]\nSize=10\n", [&] {
        TIniFile ini(file);
        ini.WriteInteger("S", "Size", 12);
        ini.UpdateFile();
        EXPECT_EQ(TIniFile(file).ReadInteger("S", "Size", 0), 12);
    });
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

} // namespace
