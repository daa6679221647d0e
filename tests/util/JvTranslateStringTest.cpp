// Macro translation in strings: every macro, delimiters, the command hook and form macros.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "platform/gui/Forms.h"
#include "platform/testing/ScriptedMessageBoxes.h"
#include "platform/win/Module.h"
#include "support/TestSupport.h"
#include "util/JvTranslateString.h"

namespace {

// The test program's own version record (see JclFileUtilsTest.cpp) gives the
// version macros their values.
class JvTranslateStringTest : public ::testing::Test {
protected:
    // The clock is fixed, so the date and time macros have one right answer: day first, with
    // leading zeros, as in 09_12_2026 and 01_52_00.
    JvTranslateStringTest() : Expander(nullptr) {
        Expander.Clock = [] { return EncodeDate(2026, 12, 9) + EncodeTime(1, 52, 0, 0); };
    }
    // Keeps the flag in a local, so a caller interested only in the text can leave Changed out.
    AnsiString Expand(const AnsiString& Text, bool* Changed = nullptr) {
        bool changed = false;
        AnsiString s = Expander.ExpandMacros(Text, changed);
        if (Changed) *Changed = changed;
        return s;
    }
    TJvTranslateString Expander;
};

TEST_F(JvTranslateStringTest, EveryMacro) {
    // Asked for at run time, since the place of the test program depends on the build.
    const AnsiString exe = GetModuleFileName();
    AnsiString folder = ExtractFilePath(exe);
    // ExtractFilePath keeps the closing path delimiter, while the macro gives the folder without
    // it.
    folder.pop_back();
    struct Case {
        AnsiString Text, Expected;
    };
    const Case cases[] = {
        {"%APPL_NAME%", "Luvora Test"},
        {"%COMPANY_NAME%", "Tarvik"},
        {"%FILEVERSION%", "1.2.3.4"},
        {"%PRODUCTVERSION%", "1.2.0.0"},
        {"%DATE%", "09_12_2026"},
        {"%TIME%", "01_52_00"},
        {"%DATETIME%", "09_12_2026 01_52_00"},
        {"%EXENAME%", exe},
        {"%FILENAME%", "test_util"},
        {"%FULLDIREXE%", folder},
        {"% date %", "09_12_2026"},
        {"Software\\%COMPANY_NAME%\\%APPL_NAME%", "Software\\Tarvik\\Luvora Test"},
        {"%FORMNAME%|%FORMCAPTION%", "|"}, // no owner, no form
    };
    // The flag has to be true even for the form macros, which are replaced by nothing here. "%
    // date %" shows that case and spaces next to the delimiters do not matter.
    for (const Case& c : cases) {
        bool changed = false;
        EXPECT_EQ(Expand(c.Text, &changed), c.Expected) << c.Text;
        EXPECT_TRUE(changed) << c.Text;
    }
    // The real size depends on the machine, so only its form is checked.
    EXPECT_TRUE(std::regex_match(Expand("%SCREENSIZE%"), std::regex("[0-9]+x[0-9]+")));
    EXPECT_TRUE(std::regex_match(Expand("%DESKTOPSIZE%"), std::regex("[0-9]+x[0-9]+")));
}

// Its own ctest entry runs it on two screens side by side, 1280x1024 and
// 1920x1200 to its right: the screen is the primary one, the desktop spans
// both.
TEST_F(JvTranslateStringTest, DISABLED_TheScreenIsThePrimaryAndTheDesktopSpansBoth) {
    ASSERT_EQ(Screen->MonitorCount(), 2) << "its ctest entry gives it two screens";
    EXPECT_EQ(Expand("%SCREENSIZE%"), "1280x1024");
    // The widths add up, 1280 + 1920 = 3200; the height is that of the taller screen, 1200.
    EXPECT_EQ(Expand("%DESKTOPSIZE%"), "3200x1200");
}

TEST_F(JvTranslateStringTest, TextThatIsNoMacroStaysAsItIs) {
    // Unknown names, a space inside a name, single delimiters and an empty pair all pass through
    // unchanged.
    const AnsiString unchanged[] = {"plain text", "%NONE%", "%FOO%bar", "%DA TE%", "100%", "a%b", "%%"};
    for (const AnsiString& text : unchanged) {
        bool changed = true;
        EXPECT_EQ(Expand(text, &changed), text);
        EXPECT_FALSE(changed) << text;
    }
    // The first two percent signs enclose " of ", which is no macro, so the second one must still
    // be free to open %DATE%.
    EXPECT_EQ(Expand("50% of %DATE%"), "50% of 09_12_2026");
    EXPECT_EQ(Expand("%%DATE%%"), "%09_12_2026%");
}

TEST_F(JvTranslateStringTest, OtherDelimitersAndTheCommandHook) {
    Expander.LeftDelimiter = "[";
    Expander.RightDelimiter = "]";
    EXPECT_EQ(Expand("[EXENAME]"), GetModuleFileName());
    // With brackets set, a percent sign is ordinary text.
    EXPECT_EQ(Expand("%EXENAME%"), "%EXENAME%");
    Expander.LeftDelimiter = Expander.RightDelimiter = "%";
    // The hook gets the command in capitals, which is why "%User%" matches too. It sets Changed to
    // say that it supplied a result.
    Expander.OnProcessCommand = [](TJvTranslateString*, const AnsiString& Command, AnsiString& Result,
                                   bool& Changed) {
        if (Command == "USER") {
            Result = "psychologist";
            Changed = true;
        }
    };
    EXPECT_EQ(Expand("%user%/%User%"), "psychologist/psychologist");
    AnsiString value;
    // The hook is still attached but leaves this name alone, so it stays unresolved and the value
    // untouched.
    EXPECT_FALSE(Expander.ResolveMacro("nothing", value));
    EXPECT_EQ(value, "");
}

TEST_F(JvTranslateStringTest, FormMacrosFindTheOwningForm) {
    TForm form(nullptr);
    form.SetName("Main_Form");
    form.SetCaption("Luvora");
    // Stands between the expander and the form, so the search has to climb the chain of owners,
    // not just look at the direct one.
    TComponent holder(&form);
    auto* expander = new TJvTranslateString(&holder);
    bool changed;
    EXPECT_EQ(expander->ExpandMacros("%FORMNAME%: %FORMCAPTION%", changed), "Main_Form: Luvora");
    TComponent loose(nullptr);
    // No form is found above, so both macros become nothing; the brackets show that the rest of
    // the text stays.
    TJvTranslateString offForm(&loose);
    EXPECT_EQ(offForm.ExpandMacros("[%FORMNAME%%FORMCAPTION%]", changed), "[]");
}

TEST_F(JvTranslateStringTest, AnExecutableWithoutVersionInformation) {
    TTempFolder folder;
    const std::string exe = folder.Path() + "Luvora";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is examined. It exists but carries no version record.
    std::ofstream(exe) << "not an executable of ours";
    SetModuleFileNameOverride(exe);
    TScriptedMessageBoxes boxes;
    TJvTranslateString expander(nullptr);
    bool changed;
    EXPECT_EQ(expander.ExpandMacros("Software\\%COMPANY_NAME%\\%APPL_NAME%", changed),
              "Software\\MyCompany\\MyJvLibApplication");
    EXPECT_EQ(expander.ExpandMacros("%FILEVERSION% %PRODUCTVERSION% %APPL_NAME%", changed),
              "0.0.0.0 0.0.0.0 MyJvLibApplication");
    // The two texts use five macros, but APPL_NAME comes twice and is told only once, which leaves
    // four messages.
    ASSERT_EQ(boxes.Log.size(), 4u); // once a macro
    EXPECT_EQ(boxes.Log[0].Text,
              "The Default Root Value \"COMPANY_NAME\" has been replaced with \"MyCompany\".\r\n"
              "Please change the value in the FileVersionInfo Project Properties.");
    EXPECT_EQ(boxes.Log[0].Icon(), MB_ICONINFORMATION);
    EXPECT_EQ(boxes.Log[0].Buttons(), MB_OK);
    // The file name is taken from the path, so it needs no version record.
    EXPECT_EQ(expander.ExpandMacros("%FILENAME%", changed), "Luvora");
    // The override is global and is replaced while the folder it points into still exists.
    SetModuleFileNameOverride("");
}

} // namespace
