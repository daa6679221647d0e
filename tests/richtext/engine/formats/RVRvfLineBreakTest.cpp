// Line breaks read from the native format: a line lies in the paragraph it
// breaks and has that paragraph's style, whatever style its record names.
#include <gtest/gtest.h>

#include <string>

#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/CRVDataCheck.h"

namespace {

// Paragraph styles 0 and 1.
std::unique_ptr<TRVStyle> MakeLineBreakStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    style->ParaStyles().Clear();
    style->ParaStyles().Add()->StyleName = "Body";
    style->ParaStyles().Add()->StyleName = "Centred";
    style->ParaStyles().GetItem(1)->Alignment = rvaCenter;
    return style;
}

} // namespace

TEST(RVRvfLineBreakTest, ALineTakesTheStyleOfTheParagraphItBreaks) {
    struct TCase {
        const char* Stream;
        int Items;
        int LineParaNo;
    };
    const TCase cases[] = {
        // The line names style 1 in a paragraph of style 0.
        {"-8 1 3\r\n0 1 0 0 0 0\r\na\r\n0 1 1 4 0 0\r\nb\r\n", 2, 0},
        // The line names style 0 in a paragraph of style 1.
        {"-8 1 3\r\n0 1 1 0 0 0\r\na\r\n0 1 0 4 0 0\r\nb\r\n", 2, 1},
        // As the fuzzer found it: a line after a paragraph of another style.
        {"-8 3 2\r\n0 1 1 0 0 0\r\na\r\n0 1 0 0 0 0\r\nb\r\n0 1 1 7 0 0\r\nc\r\n", 3, 0},
    };
    std::unique_ptr<TRVStyle> style = MakeLineBreakStyle();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stream);
        TWriterTestData data(style.get());
        TRVMemoryStream stream;
        const std::string bytes = c.Stream;
        stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        stream.SetPosition(0);
        TColor color = clNone;
        ASSERT_TRUE(data.LoadRvf(stream, color, nullptr));
        ASSERT_EQ(data.ItemCount(), c.Items);
        EXPECT_EQ(data.GetItemPara(c.Items - 1), c.LineParaNo);
        EXPECT_EQ(CheckRVDataInvariants(data), "");
    }
}
