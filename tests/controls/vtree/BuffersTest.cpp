// The growable text buffers of the exports: the steps they grow by, the
// room a new line asks for, and texts kept whole across every step.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/vtree/VirtualTreesBuffers.h"

namespace {

// Appends a text of Length characters, or a new line when Length is -1.
using TSteps = std::vector<int>;

// The text is varied so that a part written at the wrong place shows.
template <class S> S Sample(int Length, int Seed) {
    S text;
    for (int i = 0; i < Length; ++i) {
        const int k = (Seed + i) % 40;
        text += typename S::value_type(k < 26 ? 'a' + k : k < 36 ? '0' + k - 26 : k == 36 ? '\t' : 0xC0 + k);
    }
    return text;
}

template <class B, class S> void AppendSteps(B& Buffer, S& Expected, const TSteps& Steps) {
    int seed = 0;
    for (int step : Steps) {
        if (step < 0) {
            Buffer.AppendNewLine();
            Expected += typename S::value_type('\r');
            Expected += typename S::value_type('\n');
        } else {
            const S text = Sample<S>(step, seed++);
            Buffer.AppendText(text);
            Expected += text;
        }
    }
}

TEST(TextBuffers, GrowByBlocksOf4096CharactersAndKeepTheTextWhole) {
    struct TCase {
        const char* Name;
        TSteps Steps;
        size_t Length;
        size_t Size;     // the 8-bit buffer's, in characters
        size_t WideSize; // the UTF-16 buffer's, in characters
    };
    const TCase cases[] = {
        {"nothing yet", {}, 0, 0, 0},
        {"an empty text opens a block", {0}, 0, 4096, 4096},
        {"a character short of a block", {4095}, 4095, 4096, 4096},
        {"a block's length needs a second block", {4096}, 4096, 8192, 8192},
        {"10,000 characters", {10000}, 10000, 12288, 12288},
        {"filling the last character in two parts", {4000, 96}, 4096, 8192, 8192},
        {"a new line first", {-1}, 2, 4096, 4096},
        {"a new line with three left", {4093, -1}, 4095, 4096, 8192},
        {"a new line with two left", {4094, -1}, 4096, 8192, 8192},
        {"a new line with four left", {4092, -1}, 4094, 4096, 8192},
        {"a new line with five left", {4091, -1}, 4093, 4096, 4096},
        {"texts and lines over many blocks", {3000, -1, 5000, -1, 1, 0, 9000, -1, 4096}, 21103, 24576, 24576},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TBufferedString buffer;
            std::string expected;
            AppendSteps(buffer, expected, c.Steps);
            EXPECT_EQ(expected, buffer.AsString());
            EXPECT_EQ(c.Length, expected.size());
            EXPECT_EQ(c.Length, size_t(buffer.BufferPosition() - buffer.BufferStart()));
            EXPECT_EQ(c.Size, size_t(buffer.BufferEnd() - buffer.BufferStart()));
        }
        {
            TWideBufferedString buffer;
            std::u16string expected;
            AppendSteps(buffer, expected, c.Steps);
            EXPECT_EQ(expected, buffer.AsString());
            EXPECT_EQ(c.Length, size_t(buffer.BufferPosition() - buffer.BufferStart()));
            EXPECT_EQ(c.WideSize, size_t(buffer.BufferEnd() - buffer.BufferStart()));
        }
    }
}

} // namespace
