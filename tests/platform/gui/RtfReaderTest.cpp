// The RTF reader: paragraphs, character formatting, code pages and escapes,
// skipped destinations, and damaged or hostile input.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/RtfReader.h"

namespace {
// Runs ReadRtf over small documents, most of them in tables, and compares the text, the runs and
// the reason for a cut with what is expected. The reader returns wide strings, which are turned
// into UTF-8 here to match the literals. The tests go from decoding and formatting to refused or
// damaged input, the limit on kept parts and the joining of text into runs.
std::string Utf8(const WideString& Text) {
    return WideToUtf8(Text);
}
} // namespace

TEST(RtfReaderTest, TextOfParagraphs) {
    // A font's character set overrides the document's code page: \'e9 under \fcharset0 is é
    // although the document says 1251, where it would be й. The count after \bin is taken
    // literally: \bin5 swallows a}}{b, so those braces neither open nor close a group.
    struct {
        const char* Rtf;
        // A last paragraph without \par gets its line end too, while a \par right before the
        // closing brace adds no empty paragraph.
        const char* Text; // UTF-8, paragraphs ended by "\n"
    } cases[] = {
        {R"({\rtf1 Hello\par World})", "Hello\nWorld\n"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2\par})", "Привет\n"},
        {R"({\rtf1\ansi\ansicpg1252 caf\'e9\par})", "café\n"},
        {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 Arial;}}\f0 \'e9\par})", "é\n"},
        {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset204 Arial;}}\f0 \'e0\par})", "а\n"},
        {R"({\rtf1\ansi\ansicpg866 \'e0\par})", "р\n"},
        // Every character set names its code page, the Mac ones too.
        {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset89 Times CY;}}\f0 \'8f\'f0\'e8\'e2\'e5\'f2\par})",
         "Привет\n"},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset77 Times;}}\f0 caf\'8e\par})", "café\n"},
        {R"({\rtf1\mac caf\'8e\par})", "café\n"},
        {R"({\rtf1{\fonttbl{\f0\fcharset85 Times GR;}}\f0 \'e1\'e2\'e7\par})", "αβγ\n"},
        {R"({\rtf1{\fonttbl{\f0\fcharset161 Arial;}}\f0 \'e1\par})", "α\n"},
        {R"({\rtf1{\fonttbl{\f0\fcharset2 Symbol;}}\f0 \'b7\par})", "?\n"},
        {R"({\rtf1{\fonttbl{\f0\fcharset255 Terminal;}}\f0 \'e0\par})", "р\n"},
        // A character of several bytes, raw or escaped, split by a line end.
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1\\fcharset78 Osaka;}}"
         "\\f0 \\'82\\'a0\\'82\r\n\\'a2\\f1 \\'82\xa0"
         "a\\par}",
         "あいあa\n"},
        {R"({\rtf1 \uc1\u1072?\u1073?\par})", "аб\n"},
        {R"({\rtf1 \uc0\u1072 b\par})", "аb\n"},
        {R"({\rtf1 \u-3913?\par})", "\xEF\x82\xB7\n"}, // negative: 65536 - 3913
        {R"({\rtf1 a\line b\tab c\par})", "a\nb\tc\n"},
        {R"({\rtf1 \{braces\}\\\par})", "{braces}\\\n"},
        {R"({\rtf1{\colortbl;\red255\green0\blue0;}{\*\unknown hidden}{\info{\title T}}seen\par})", "seen\n"},
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt shown}}\par})", "shown\n"},
        {"{\\rtf1 split\r\nline\\par}", "splitline\n"},
        {R"({\rtf1 last paragraph without par})", "last paragraph without par\n"},
        // Binary data is skipped unread, whatever its bytes and wherever it stands.
        {R"({\rtf1 before{\pict\bin5 a}}{b}after\par})", "beforeafter\n"},
        {R"({\rtf1 x\bin3 }{}y\par})", "xy\n"},
        {R"({\rtf1 x\bin0 y\bin-4 z\par})", "xyz\n"},
        {R"({\rtf1 \uc1\u1072\bin2 }}b\par})", "аb\n"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Utf8(ReadRtf(c.Rtf).Text()), c.Text) << c.Rtf;
}

TEST(RtfReaderTest, RunsKeepTheirFormattingAndGroupsRestoreIt) {
    TRtfDocument doc = ReadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Times New Roman;}})"
                               R"(\f0\fs28 plain {\b bold {\i both}} \ul under\ul0  after\par)"
                               R"(\pard\qc\f1 centre\par\pard\qr right\par\qj just\par})");
    ASSERT_EQ(doc.Paragraphs.size(), 4u);
    auto& runs = doc.Paragraphs[0].Runs;
    // Guards the indexes below and leaves open how the text around the underlined word is split
    // into runs.
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(Utf8(runs[0].Text), "plain ");
    EXPECT_EQ(runs[0].FontName, "Arial");
    EXPECT_EQ(runs[0].FontSize, 28);
    EXPECT_FALSE(runs[0].Bold);
    EXPECT_EQ(Utf8(runs[1].Text), "bold ");
    EXPECT_TRUE(runs[1].Bold);
    EXPECT_FALSE(runs[1].Italic);
    EXPECT_EQ(Utf8(runs[2].Text), "both");
    EXPECT_TRUE(runs[2].Bold && runs[2].Italic);
    // Leaving the groups gives back plain text.
    EXPECT_FALSE(runs.back().Bold || runs.back().Italic);
    EXPECT_FALSE(runs.back().Underline) << "\\ul0 ends the underline";
    EXPECT_EQ(doc.Paragraphs[0].Alignment, TRtfAlignment::raLeft);
    EXPECT_EQ(doc.Paragraphs[1].Alignment, TRtfAlignment::raCenter);
    EXPECT_EQ(doc.Paragraphs[1].Runs.at(0).FontName, "Times New Roman");
    EXPECT_EQ(doc.Paragraphs[2].Alignment, TRtfAlignment::raRight);
    // This paragraph has no \pard before it, so \qj alone replaces the right alignment carried
    // over from the one before.
    EXPECT_EQ(doc.Paragraphs[3].Alignment, TRtfAlignment::raJustify) << "\\par keeps the paragraph's format";
}

TEST(RtfReaderTest, NotRtfIsRefusedAndDamagedRtfKeepsWhatWasRead) {
    for (const char* bytes : {"", "plain text", "{\\rt", "\xEF\xBB\xBF{\\rtf1 x}"})
        EXPECT_THROW(ReadRtf(bytes), ERtfError) << bytes;
    // Whatever the damage, the text read before it stays, and a document
    // that may miss text says why.
    struct {
        std::string Rtf;
        const char* Prefix;
        // Surplus closing braces followed only by line ends or zeros lose no text, so "whole"
        // gives rcNone; other text after the last brace gives rcClosedEarly. The outer group with
        // 999 inside it, 1000 in all, is still read, while 100001 give rcNesting, and so do 3000
        // opened inside a skipped destination.
        TRtfCut Cut;
    } cases[] = {
        {"{\\rtf1 cut short", "cut short", TRtfCut::rcUnfinished},
        {"{\\rtf1 a}}}} b", "a", TRtfCut::rcClosedEarly},
        {"{\\rtf1 a} b", "a", TRtfCut::rcClosedEarly},
        {std::string("{\\rtf1 whole\\par}}\r\n\0", 21), "whole", TRtfCut::rcNone},
        {"{\\rtf1 bad hex \\'zz\\'", "bad hex ", TRtfCut::rcUnfinished},
        {"{\\rtf1 picture{\\pict\\bin999 }}\\par}", "picture", TRtfCut::rcUnfinished},
        {"{\\rtf1 big \\u99999999999999999999? x\\par}", "big ", TRtfCut::rcNone},
        {"{\\rtf1 \\fs-5 small\\fs999999999999 big\\uc999999999999 x\\par}", "small", TRtfCut::rcNone},
        {std::string("{\\rtf1 nul\0 byte\\par}", 21), "nul", TRtfCut::rcNone},
        {"{\\rtf1 a" + std::string(100000, '{') + "deep" + std::string(100000, '}'), "a", TRtfCut::rcNesting},
        {"{\\rtf1 a\\" + std::string(5000, 'x') + " after\\par}", "a", TRtfCut::rcNone},
        {"{\\rtf1 a{\\*" + std::string(3000, '{'), "a", TRtfCut::rcNesting},
        {"{\\rtf1 a" + std::string(999, '{') + "deep enough" + std::string(1000, '}'), "adeep enough",
         TRtfCut::rcNone},
    };
    for (auto& c : cases) {
        TRtfDocument doc;
        // The assignment stands inside the macro, so a throw is reported as a failure and the loop
        // goes on. The printed source is cut to 40 characters because one row is over 200000 long.
        EXPECT_NO_THROW(doc = ReadRtf(c.Rtf)) << c.Rtf.substr(0, 40);
        EXPECT_TRUE(Utf8(doc.Text()).starts_with(c.Prefix))
            << c.Rtf.substr(0, 40) << " -> " << Utf8(doc.Text());
        EXPECT_EQ(doc.Cut, c.Cut) << c.Rtf.substr(0, 40);
    }
}

TEST(RtfReaderTest, AtMostTheParagraphsAndRunsAskedForAreKept) {
    const std::string rtf = R"({\rtf1 one\par two {\b bold} three\par\par four\par})";
    // Paragraphs and runs both count: four paragraphs, one of them empty, and 1 + 3 + 0 + 1 runs
    // make 9.
    EXPECT_EQ(ReadRtf(rtf).PartCount(), 9u);
    struct {
        // With 8, seven parts are used up to the empty paragraph and the last one needs two,
        // itself and its run, so it is dropped whole. With 5, the second paragraph has room for
        // itself and two of its three runs.
        std::size_t MaxParts;
        const char* Text;
        TRtfCut Cut;
    } cases[] = {
        {9, "one\ntwo bold three\n\nfour\n", TRtfCut::rcNone},
        {8, "one\ntwo bold three\n\n", TRtfCut::rcLength},
        {5, "one\ntwo bold\n", TRtfCut::rcLength}, // the runs read stay with their paragraph
        {0, "", TRtfCut::rcLength},
    };
    for (const auto& c : cases) {
        const TRtfDocument doc = ReadRtf(rtf, c.MaxParts);
        EXPECT_EQ(Utf8(doc.Text()), c.Text) << c.MaxParts;
        EXPECT_EQ(doc.Cut, c.Cut) << c.MaxParts;
        EXPECT_LE(doc.PartCount(), c.MaxParts) << c.MaxParts;
    }
}

TEST(RtfReaderTest, ALongParagraphIsOneRunWhileItsFormattingStays) {
    // A formatting change anywhere starts a new run; so does its end.
    const std::string text(20000, 'x');
    const TRtfDocument doc =
        ReadRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 " + text + "{\\b " + text + "}" + text + "}");
    ASSERT_EQ(doc.Paragraphs.size(), 1u);
    const auto& runs = doc.Paragraphs[0].Runs;
    // A reader that began a new run whenever some buffer was full would give more than three.
    ASSERT_EQ(runs.size(), 3u);
    for (const TRtfRun& run : runs) {
        EXPECT_EQ(run.Text.size(), text.size());
        EXPECT_EQ(run.FontName, "Arial");
    }
    EXPECT_TRUE(runs[1].Bold);
    EXPECT_FALSE(runs[0].Bold || runs[2].Bold);
}
