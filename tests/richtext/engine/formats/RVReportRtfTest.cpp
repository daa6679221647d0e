// The report saved as RTF and opened by other programs. Runs when they are
// installed: Debian packages libreoffice-writer-nogui (or
// libreoffice-writer) and pandoc; skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "richtext/engine/RVReportDocument.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

// Saves one report as RTF into a temporary folder before each test, then has another program
// convert that file and looks for known Russian phrases in the result. Both tests share the
// fixture's file and phrase check, and differ in the converter and in what else they examine.
class RVReportRtfTest : public ::testing::Test {
protected:
    TTempFolder Folder;
    // Declared before Data, which is built from its raw pointer; members are destroyed in reverse
    // order, so the style outlives the data.
    std::unique_ptr<TRVStyle> Style = MakeReportStyle();
    TTestRVData Data{Style.get()};
    std::string RtfName = Folder.Path() + "report.rtf";

    // A fatal failure here keeps the test body from running, so no converter is started without a
    // saved report.
    void SetUp() override {
        BuildReport(Data);
        ASSERT_TRUE(Data.SaveRtfFile(RtfName, false, clWindow));
    }
    // Searches for byte substrings, so bullets, indents or blank lines a reader adds around a
    // phrase do not matter, but a line break inside one does.
    void ExpectRussianText(const std::string& Utf8) {
        for (const char* text : {"Результаты тестирования", "Иванов Пётр Сергеевич, 34 года",
                                 "Высокая мотивация достижения и ответственность.",
                                 "профиль соответствует требованиям должности."})
            EXPECT_NE(Utf8.find(text), std::string::npos) << text << "\n" << Utf8;
    }
};

TEST_F(RVReportRtfTest, LibreOfficeReadsTheReport) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    if (!ConvertByOffice(Folder.Path(), "report.rtf", "txt:Text (encoded):UTF8")) return;
    std::string text = ReadFileBytes(Folder.Path() + "report.txt");
    ExpectRussianText(text);
    // The rule is one paragraph: the conclusion follows it without an empty one.
    EXPECT_EQ(text.find("\n\n\nЗаключение"), std::string::npos) << text;
    EXPECT_EQ(text.find("·"), std::string::npos) << "the Symbol bullet came back as a middle dot\n" << text;
    // Plain text carries no language tags, so a second conversion to flat XML is needed to check
    // them.
    if (!ConvertByOffice(Folder.Path(), "report.rtf", "fodt")) return;
    std::string xml = ReadFileBytes(Folder.Path() + "report.fodt");
    EXPECT_NE(xml.find("fo:language=\"ru\""), std::string::npos) << "the text is not tagged as Russian";
}

TEST_F(RVReportRtfTest, PandocReadsTheReport) {
    if (!HasProgram("pandoc")) GTEST_SKIP() << "pandoc is missing: apt-get install pandoc";
    const std::string command = "pandoc -f rtf -t plain '" + RtfName + "' -o '" + Folder.Path() +
                                "report.txt' 2>'" + Folder.Path() + "err'";
    ASSERT_EQ(RunOutside(command, 120).Exit, 0) << ReadFileBytes(Folder.Path() + "err");
    ExpectRussianText(ReadFileBytes(Folder.Path() + "report.txt"));
}

} // namespace
