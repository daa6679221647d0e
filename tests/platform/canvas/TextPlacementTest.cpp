// Text in display order on every canvas: right-to-left runs drawn from the
// right with their mirrored characters, neutral characters taking the side
// of the reading direction, Arabic letters joined (a lam-alef ligature in
// one cell), and the placement that tells where each character landed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/TextPlacement.h"
#include "platform/testing/TestCanvases.h"

namespace {

// Every character 8 wide; logs what each text call draws and where.
class TDrawnTextCanvas : public TFixedMetricsCanvas {
public:
    std::u16string Drawn;
    std::vector<int> At;

protected:
    void DoText(int X, int, std::u16string_view Text, const int* Advances, const TRect*) override {
        Drawn.assign(Text);
        At.clear();
        for (std::size_t i = 0; i < Text.size(); ++i) {
            At.push_back(X);
            X += Advances[i];
        }
    }
};

TEST(TextPlacementTest, TextIsDrawnInDisplayOrder) {
    struct TCase {
        const char* Name;
        std::u16string Text;
        bool RightToLeft;
        std::u16string Drawn;
    };
    const TCase cases[] = {
        {"left-to-right text as it is", u"abc.", false, u"abc."},
        {"a full stop reads on the right-to-left side", u"abc.", true, u".abc"},
        {"Hebrew from the right", u"\u05D0\u05D1\u05D2", false, u"\u05D2\u05D1\u05D0"},
        {"a Hebrew word inside a left-to-right line", u"ab \u05D0\u05D1 cd", false, u"ab \u05D1\u05D0 cd"},
        {"digits keep their order inside Hebrew", u"\u05D0 12 \u05D1", true, u"\u05D1 12 \u05D0"},
        {"brackets are mirrored in a right-to-left run", u"\u05D0(\u05D1)", true, u"(\u05D1)\u05D0"},
        {"Arabic letters take their joined forms", u"\u0633\u0644\u0645", true, u"\uFEE2\uFEE0\uFEB3"},
        {"a lam-alef ligature takes one cell", u"\u0644\u0627", true, u"\uFEFB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDrawnTextCanvas canvas;
        canvas.SetTextAlign(c.RightToLeft ? TA_RTLREADING : TA_LEFT);
        canvas.TextOut(10, 0, WideString(c.Text));
        EXPECT_EQ(canvas.Drawn, c.Drawn);
        // Cells follow one another from the left.
        for (std::size_t i = 0; i < canvas.At.size(); ++i)
            EXPECT_EQ(canvas.At[i], 10 + 8 * int(i));
    }
}

TEST(TextPlacementTest, ThePlacementTellsWhereEachCharacterLands) {
    TFixedMetricsCanvas canvas;
    TTextPlacement placement;
    // ab אב: the Hebrew pair reversed after "ab ".
    canvas.CharacterPlacement(u"ab \u05D0\u05D1", placement);
    EXPECT_EQ(placement.Order, std::vector<int>({0, 1, 2, 4, 3}));
    EXPECT_EQ(placement.RightToLeft, std::vector<bool>({false, false, false, true, true}));
    EXPECT_EQ(placement.Width, 40);

    // The alef a ligature took over takes no room, in measuring and in the
    // placement alike; the extra spacing goes to the ligature alone.
    canvas.SetTextCharacterExtra(2);
    canvas.CharacterPlacement(u"\u0644\u0627\u0628", placement);
    EXPECT_EQ(placement.Advances, std::vector<int>({10, 0, 10}));
    EXPECT_EQ(canvas.TextWidth(WideString(u"\u0644\u0627\u0628")), 20);

    // Reading right to left moves the neutrals.
    canvas.SetTextCharacterExtra(0);
    canvas.SetTextAlign(TA_RTLREADING);
    canvas.CharacterPlacement(u"ab.", placement);
    EXPECT_EQ(placement.Order, std::vector<int>({2, 0, 1}));
}

TEST(TextPlacementTest, JoinedFormsCopyOutAsTheirLetters) {
    std::u16string shaped;
    EXPECT_FALSE(ShapeText(u"abc \u05D0", shaped)) << "nothing to join";
    EXPECT_EQ(shaped, u"abc \u05D0");
    ASSERT_TRUE(ShapeText(u"\u0644\u0627 \u0628\u064A\u062A", shaped));
    EXPECT_EQ(shaped, std::u16string(u"\uFEFB") + EmptyCell + u" \uFE91\uFEF4\uFE96");
    EXPECT_EQ(UnshapedText(u"\uFEFB \uFE91\uFEF4\uFE96"), u"\u0644\u0627 \u0628\u064A\u062A");
    EXPECT_EQ(UnshapedText(u"plain"), u"plain");
    EXPECT_FALSE(TextNeedsPlacement(u"Привет, world"));
    EXPECT_TRUE(TextNeedsPlacement(u"a\u200Fb")) << "a right-to-left mark";
}

} // namespace
