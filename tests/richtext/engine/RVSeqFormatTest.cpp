// A sequence's format string, which a file may carry: one that cannot format
// the counter's text shows the bare number instead of raising while a
// document is read.
#include <gtest/gtest.h>

#include <string>

#include "RVWriterTestData.h"
#include "richtext/engine/document/CRVDataCheck.h"
#include "richtext/engine/items/RVLabelItem.h"

TEST(RVSeqFormatTest, AFormatThatCannotFormatTheCounterShowsTheBareNumber) {
    const struct {
        const char* Format;
        const char* Text;
    } cases[] = {{"(%s)", "(7)"}, {"%d", "7"}, {"%", "7"}, {"%s %s", "7"}};
    for (const auto& c : cases) {
        TRVSeqItemInfo seq(nullptr, "", rvseqDecimal, 0, 0, false);
        seq.FormatString = c.Format;
        EXPECT_EQ(seq.GetCounterText(7), c.Text) << c.Format;
    }
}

TEST(RVSeqFormatTest, ASequenceWithADamagedFormatIsRead) {
    // A sequence record as the fuzzer found it.
    const std::string bytes("-202 10 1 0 0\rs\n1\r\r1\r0\n0\n0\r\r\n\n%", 31);
    auto style = std::make_unique<TRVStyle>(nullptr);
    TWriterTestData data(style.get());
    TRVMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TColor color = clNone;
    EXPECT_NO_THROW(data.LoadRvf(stream, color, nullptr));
    EXPECT_EQ(CheckRVDataInvariants(data), "");
}
