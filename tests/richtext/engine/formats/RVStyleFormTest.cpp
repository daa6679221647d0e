// The style sheet in component streams: a sheet comes back with every
// part, its templates linked once loaded; a new sheet writes none of its
// collections; damaged streams and streams that read to an unsound sheet
// are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "richtext/engine/RVStyleFormSample.h"
#include "richtext/engine/formats/rvf/RVRvfStyles.h"
#include "richtext/engine/formats/rvf/RVStyleForm.h"

namespace {

// What the RVF style blocks write of a sheet: every style's properties.
std::string Blocks(TRVStyle& Style) {
    return SaveRvfStyles(Style.TextStyles()) + SaveRvfStyles(Style.ParaStyles()) +
           SaveRvfStyles(Style.ListStyles()) + SaveRvfStyleTemplates(Style.StyleTemplates());
}

TEST(RVStyleFormTest, AStyleSheetComesBackWithEveryPart) {
    std::unique_ptr<TRVStyle> style = MakeStyleFormSample();
    const std::string written = WriteStyleForm(style.get());
    std::unique_ptr<TRVStyle> read = ReadStyleForm(written);
    EXPECT_EQ(read->Name(), "ReportStyle");
    EXPECT_EQ(read->SelColor, clRed);
    EXPECT_EQ(read->SelectionMode, rvsmParagraph);
    EXPECT_FALSE(read->UseSound);
    EXPECT_EQ(read->DefCodePage, 1251u);
    EXPECT_EQ(read->DefTabWidth, 30);
    EXPECT_EQ(read->TextStyles().Count(), 7);
    EXPECT_EQ(Blocks(*read), Blocks(*style));
    EXPECT_EQ(read->ParaStyles().GetItem(2)->Tabs().GetItem(0)->Position(), 40) << "tabs stay sorted";
    EXPECT_TRUE(read->ListStyles().GetItem(0)->SameAs(*style->ListStyles().GetItem(0), false, false))
        << "what follows a marker, a level of no number";
    // Loaded links the templates it read.
    TRVStyleTemplateCollection& templates = read->StyleTemplates();
    ASSERT_EQ(templates.Count(), 2);
    EXPECT_EQ(templates.GetItem(1)->Parent(), templates.GetItem(0));
    EXPECT_EQ(templates.NormalStyleTemplate(), templates.GetItem(0));
    EXPECT_EQ(read->GetInvalidPicture()->Width(), 16);
    EXPECT_EQ(WriteStyleForm(read.get()), written) << "it writes the same again";

    // A new sheet writes none of its collections, and reads back as new.
    TRVStyle blank(nullptr);
    const std::string plain = WriteStyleForm(&blank);
    EXPECT_LT(plain.size(), 40u);
    std::unique_ptr<TRVStyle> again = ReadStyleForm(plain);
    EXPECT_EQ(Blocks(*again), Blocks(blank));
    EXPECT_EQ(again->GetInvalidPicture()->Width(), 32) << "the built-in one";

    if (const char* folder = std::getenv("LUVORA_WRITE_STYLE_FORM_CORPUS")) {
        std::ofstream(std::string(folder) + "/sample.bin", std::ios::binary) << written;
        std::ofstream(std::string(folder) + "/new.bin", std::ios::binary) << plain;
    }
}

// Bytes of the form with the value of a property changed: the first
// property of that name, written as a small integer or a name, takes the
// integer Value.
std::string WithInteger(std::string Bytes, const std::string& Name, int64_t Value) {
    const std::string key = char(Name.size()) + Name;
    const std::size_t at = Bytes.find(key);
    EXPECT_NE(at, std::string::npos) << Name;
    if (at == std::string::npos) return Bytes;
    const std::size_t value = at + key.size();
    std::size_t length = 1;
    switch (uint8_t(Bytes.at(value))) {
    case 2:
        length += 1;
        break; // one byte
    case 3:
        length += 2;
        break; // two bytes
    case 4:
        length += 4;
        break; // four bytes
    case 15:
        length += 8;
        break; // eight bytes
    case 7:
        length += 1 + uint8_t(Bytes.at(value + 1));
        break; // a name
    case 8:
    case 9:
        break; // false, true
    default:
        ADD_FAILURE() << Name << " holds a value of another kind";
        return Bytes;
    }
    std::string integer(1, char(15));
    for (int i = 0; i < 8; ++i)
        integer += char(uint64_t(Value) >> (8 * i));
    return Bytes.replace(value, length, integer);
}

std::string Renamed(std::string Bytes, const std::string& From, const std::string& To) {
    const std::size_t at = Bytes.find(From);
    EXPECT_NE(at, std::string::npos) << From;
    if (at != std::string::npos) Bytes.replace(at, From.size(), To);
    return Bytes;
}

TEST(RVStyleFormTest, DamagedAndUnsoundStreamsAreRefused) {
    std::unique_ptr<TRVStyle> sample = MakeStyleFormSample();
    const std::string good = WriteStyleForm(sample.get());
    const TRVStyleTemplateId headingId = sample->StyleTemplates().GetItem(1)->Id();
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const TCase cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"another class", Renamed(good, "TRVStyle", "TRVStylf")},
        {"a style property the styles lack", Renamed(good, "FontName", "FontNamf")},
        {"a charset out of its range", WithInteger(good, "Charset", 300)},
        {"a style naming a style the sheet lacks", WithInteger(good, "NextStyleNo", 99)},
        {"a paragraph naming a paragraph the sheet lacks", WithInteger(good, "NextParaNo", -5)},
        {"an alignment of no kind", WithInteger(good, "Alignment", 9)},
        {"nothing of a kind after a marker", WithInteger(good, "MarkerFollow", 3)},
        {"two templates of one id", WithInteger(good, "IDProp", headingId)},
        {"a sheet property out of its range", WithInteger(good, "SelectionMode", 7)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NE(c.Bytes, good);
        EXPECT_THROW(ReadStyleForm(c.Bytes), EReadError);
    }

    // A template named its own parent becomes a root once loaded, as the
    // sheet's loading makes any template that would close a loop.
    std::unique_ptr<TRVStyle> looped = ReadStyleForm(WithInteger(good, "ParentId", headingId));
    EXPECT_EQ(looped->StyleTemplates().GetItem(1)->Parent(), nullptr);
    EXPECT_EQ(looped->StyleTemplates().GetItem(1)->ParentId(), -1);
}

} // namespace
