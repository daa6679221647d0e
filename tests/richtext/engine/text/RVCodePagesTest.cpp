// The code pages that documents of other programs name (the charsets of
// fonts, \ansicpg, \mac, page declarations) convert with their own
// characters, never as the program's code page.
#include <gtest/gtest.h>

#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVUni.h"

namespace {

struct TCodePageCase {
    unsigned CodePage;
    const char* Bytes;
    const char* Utf8;
};

class RVCodePagesTest : public ::testing::TestWithParam<TCodePageCase> {};

TEST_P(RVCodePagesTest, ConvertsWithItsOwnCharacters) {
    const TCodePageCase& c = GetParam();
    EXPECT_TRUE(RVIsKnownCodePage(c.CodePage));
    EXPECT_EQ(WideToUtf8(RVCodePageToWide(c.CodePage, c.Bytes)), c.Utf8);
    EXPECT_EQ(RVWideToCodePage(c.CodePage, Utf8ToWide(c.Utf8)), c.Bytes);
}

const TCodePageCase CodePageCases[] = {
    {1252, "\xe9", "é"},
    {10000, "\x80\x8e", "Äé"},
    {10001, "\x82\xa0", "あ"},
    {10007, "\x80", "А"},
    {10029, "\x84", "Ą"},
    {932, "\x82\xa0", "あ"},
    {949, "\xb0\xa1", "가"},
    {1361, "\x88\x61", "가"},
    {936, "\xc4\xe3", "你"},
    {950, "\xa4\x40", "一"},
    {1253, "\xe1", "α"},
    {1254, "\xfd", "ı"},
    {1258, "\xe0", "à"},
    {1255, "\xe0", "א"},
    {1256, "\xc7", "ا"},
    {1257, "\xe0", "ą"},
    {1251, "\xe0", "а"},
    {874, "\xa1", "ก"},
    {1250, "\xb9", "ą"},
    {866, "\xa0", "а"},
    {437, "\x82", "é"},
    {850, "\x82", "é"},
    {20932, "\xa4\xa2", "あ"},
    {54936, "\xc4\xe3", "你"},
    // The Mac pages the system's converter lacks.
    {10004, "\xd3\xe4\xc7\xe5", "سلام"},
    {10005, "\xf9\xec\xe5\xed", "שלום"},
    {10006, "\xe1\xe2\xe7", "αβγ"},
    {10010, "\xbe\x89", "ăâ"},
    {10021, "\xa1\xa2", "กข"},
    {10081, "\xdb\xdd\xdf", "ğış"},
    {10082, "\xe8\xe6", "čć"},
};

INSTANTIATE_TEST_SUITE_P(CodePages, RVCodePagesTest, ::testing::ValuesIn(CodePageCases),
                         [](const auto& Info) { return std::to_string(Info.param.CodePage); });

} // namespace
