// The input language's identifier and code page from the locale names the
// input method gives.
#include <gtest/gtest.h>

#include "platform/canvas/InputLocale.h"

namespace {

// Runs locale names with and without a country, an encoding suffix or a hyphen through
// LanguageOfLocaleName and compares its result and both output values with a table.
TEST(InputLocaleTest, LocaleNamesGiveTheLanguageAndItsCodePage) {
    struct TCase {
        const char* Name;
        bool Known;
        int LanguageId;
        unsigned CodePage;
    } cases[] = {
        {"ru_RU", true, 0x0419, 1251},
        {"uk", true, 0x0422, 1251},
        {"en_US.UTF-8", true, 0x0409, 1252},
        {"de-AT", true, 0x0407, 1252},
        {"he_IL", true, 0x040D, 1255},
        {"ar_EG", true, 0x0401, 1256},
        {"pl_PL", true, 0x0415, 1250},
        {"C", false, 0, 0},
        {"", false, 0, 0},
        {"xx_YY", false, 0, 0},
    };
    for (const TCase& c : cases) {
        // Both start at zero for every row, so the rows of unknown names also check that a refused
        // name leaves no identifier or code page behind.
        int language = 0;
        unsigned codePage = 0;
        EXPECT_EQ(LanguageOfLocaleName(c.Name, language, codePage), c.Known) << c.Name;
        EXPECT_EQ(language, c.LanguageId) << c.Name;
        EXPECT_EQ(codePage, c.CodePage) << c.Name;
    }
}

} // namespace
