// Text the RTF writer puts where another reader could take it for something
// else (a superscript run's end, a trail byte of two-byte text that is a
// backslash or a brace), read back by LibreOffice: every word comes back,
// and nothing more. Runs when LibreOffice is installed
// (libreoffice-writer-nogui); skipped otherwise.
#include <gtest/gtest.h>

#include "richtext/engine/RVWriterTestData.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

enum { Normal, Superscript, JapaneseUnicode, JapaneseBytes };

// Arial in every style: plain, superscript, two-byte Japanese text as
// Unicode and as bytes of code page 932.
std::unique_ptr<TRVStyle> MakeStyles() {
    auto style = MakePlainStyle();
    style->TextStyles().Add()->SubSuperScriptType = rvsssSuperScript;
    TFontInfo& unicode = *style->TextStyles().Add();
    unicode.Unicode = true;
    unicode.Charset = 128;
    style->TextStyles().Add()->Charset = 128;
    return style;
}

struct TRun {
    int StyleNo;
    std::u16string Text;
    bool NewParagraph = false;
};

} // namespace

TEST(RVRtfLibreOffice, ReadsEveryWordTheWriterWrote) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    struct TCase {
        const char* Name;
        std::vector<TRun> Runs;
        const char* Text; // UTF-8, paragraphs on lines of their own
    } cases[] = {
        {"superscript inside a paragraph",
         {{Normal, u"E=mc"}, {Superscript, u"2"}, {Normal, u" after the power"}, {Normal, u"next", true}},
         "E=mc2 after the power\nnext\n"},
        {"superscript ending a paragraph",
         {{Normal, u"x"}, {Superscript, u"2"}, {Normal, u"after", true}, {Superscript, u"3"}},
         "x2\nafter3\n"},
        // In code page 932 U+30BD and U+8868 end in the byte 0x5C, U+5E9C in
        // 0x7B, U+6276 in 0x7D.
        {"two-byte text as Unicode",
         {{JapaneseUnicode, u"\u30BD\u8868\u5E9C\u6276"}, {Normal, u" end"}},
         "\u30BD\u8868\u5E9C\u6276 end\n"},
        {"two-byte text as bytes",
         {{JapaneseBytes, u""}, {Normal, u" end"}},
         "\u30BD\u8868\u5E9C\u6276 end\n"},
    };
    std::unique_ptr<TRVStyle> style = MakeStyles();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        TWriterTestData data(style.get());
        for (const TRun& run : c.Runs) {
            const int paraNo = run.NewParagraph || data.ItemCount() == 0 ? 0 : -1;
            if (run.StyleNo == JapaneseBytes)
                data.AddTextItem(AnsiString("\x83\x5C\x95\x5C\x95\x7B\x95\x7D"), run.StyleNo, paraNo);
            else
                data.AddWideTextTag(run.Text, run.StyleNo, paraNo, TRVTag());
        }
        ASSERT_TRUE(data.SaveRtfFile(folder.Path() + "runs.rtf", false, clWindow));
        if (!ConvertByOffice(folder.Path(), "runs.rtf", "txt:Text (encoded):UTF8")) return;
        std::string text = ReadFileBytes(folder.Path() + "runs.txt");
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        std::erase(text, '\r');
        EXPECT_EQ(text, c.Text) << ReadFileBytes(folder.Path() + "runs.rtf");
    }
}
