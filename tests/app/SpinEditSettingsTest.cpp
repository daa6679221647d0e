// The program's five spin edits as their windows create them: range, start
// value, alignment, the classic button, and whether a refused key beeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "AppFixture.h"
#include "platform/gui/Mask.h"

namespace {

// Builds the two windows and compares each spin edit with its row in a table of expected settings,
// then types into one edit of a shown window and checks its value and the beep count. The first
// test reads properties of windows it never shows; the second shows its window and makes the edit
// active before sending keys.
class SpinEditSettingsTest : public AppFixture {};

} // namespace

TEST_F(SpinEditSettingsTest, EachSpinEditHasTheSettingsOfItsWindow) {
    // Both windows must outlive the table below, which holds plain pointers to their edits.
    TAddTester_Form card(nullptr);
    TTeamBlnk_Form entry(nullptr);
    struct TCase {
        const char* Name;
        TJvSpinEdit* Edit;
        TValueType Type;
        double Min, Max, Value;
        bool Thousands;
        int Decimal;
        // Two separate flags: the employees edit takes typing yet does not beep.
        bool Beeps, Typed;
    };
    const TCase cases[] = {
        {"age", card.Age_Edit, TValueType::vtInteger, 12, 120, 20, false, 2, true, true},
        {"total seniority", card.Seniority_Edit, TValueType::vtFloat, 0, 100, 0, true, 1, true, true},
        {"seniority here", card.OrgSeniority_Edit, TValueType::vtFloat, 0, 100, 0, true, 1, true, true},
        {"number tested", entry.NumberofTested_Edit, TValueType::vtInteger, 2, 100, 2, false, 2, false,
         false},
        {"employees", entry.NumberofEmployes_Edit, TValueType::vtInteger, 2, 1000, 2, false, 2, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TJvSpinEdit* e = c.Edit;
        EXPECT_EQ(c.Type, e->ValueType());
        EXPECT_EQ(c.Min, e->MinValue());
        EXPECT_EQ(c.Max, e->MaxValue());
        EXPECT_EQ(c.Value, e->Value());
        EXPECT_EQ(c.Thousands, e->Thousands());
        EXPECT_EQ(c.Decimal, e->Decimal());
        EXPECT_EQ(taRightJustify, e->Alignment());
        EXPECT_EQ(c.Beeps, e->BeepOnError());
        EXPECT_EQ(c.Typed, e->EditorEnabled());
        // The narrow stacked button, not the square diagonal one.
        EXPECT_EQ(TSpinButtonKind::bkClassic, e->ButtonKind());
        // Ends the whole test on null, because the next line dereferences the button.
        ASSERT_NE(nullptr, e->SpinButton());
        EXPECT_EQ(TJvSpinButtonStyle::sbsClassic, e->SpinButton()->ButtonStyle());
    }
}

TEST_F(SpinEditSettingsTest, TypingIntoTheNumberTestedNeitherChangesItNorBeeps) {
    TTeamBlnk_Form entry(nullptr);
    entry.FillForm();
    entry.Show();
    QApplication::processEvents();
    entry.SetActiveControl(entry.NumberofTested_Edit);
    // Counted before the keys, so earlier beeps do not matter.
    const int beeps = BeepCount();
    // 57 lies within the edit's 2 to 100, so the range alone would not refuse it.
    QTest::keyClicks(entry.NumberofTested_Edit->Widget(), "57");
    QApplication::processEvents();
    EXPECT_EQ(2, entry.NumberofTested_Edit->GetValueAsInteger());
    EXPECT_EQ(beeps, BeepCount());
    entry.Hide();
}
