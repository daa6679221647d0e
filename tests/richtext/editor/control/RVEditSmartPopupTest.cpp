// The smart popup of the editor in an offscreen window: its properties, the
// button placed at each corner of the caret's item and kept inside the
// document, following the caret and going with an edit, its shortcut
// through the real key path, and the keyboard's context menu opening below
// a misspelled word.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "platform/testing/ScriptedMenus.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVPictures.h"
#include "support/QtWaits.h"

namespace {

// Several rounds, because handling one event may post another, such as the one that opens a menu
// or repaints.
void PumpPopup() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// "Some text ", a 40 x 30 picture, " more" in one paragraph; then a
// right-aligned paragraph ending in the same picture size; an editor of
// 600 x 400.
struct TPopupFixture {
    // Declared before Form so that it outlives the editor, which uses it and goes with the form.
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;

    TPopupFixture() {
        // Becomes paragraph style 1, which the item "right" names below.
        Style->ParaStyles().Add()->Alignment = rvaRight;
        Form.SetBounds(40, 40, 600, 400);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        // The tests use the resulting numbers: 0 "Some text ", 1 picture, 2 " more", 3 "right", 4
        // picture.
        Data().AddTextItem("Some text ", 0, 0);
        AddPicture(-1);
        Data().AddTextItem(" more", 0, -1);
        Data().AddTextItem("right", 0, 1);
        AddPicture(-1);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        PumpPopup();
    }
    // A negative ParaNo continues the last paragraph; another value starts a new one with that
    // style.
    void AddPicture(int ParaNo) {
        auto picture = std::make_unique<TRVGraphicItemInfo>(&Data());
        picture->ImageWidth = 40;
        picture->ImageHeight = 30;
        picture->Spacing = 0;
        // A continuing picture copies the paragraph style of the item before it, so the document
        // must already hold an item.
        picture->ParaNo = ParaNo < 0 ? Data().LiveItem(Data().ItemCount() - 1).ParaNo : ParaNo;
        picture->SetContinuesParagraph(ParaNo < 0);
        Data().AddItemAsIs("", std::move(picture));
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    // The client rectangle of the last drawing item of an item.
    TRect ItemRect(int ItemNo) const {
        // A text item may be split over several lines; the last piece is the one taken here.
        // Scroll offsets come off to give window coordinates, which ButtonRect uses too.
        const TRVDrawLineInfo& d = *Data().DrawItems[Data().GetItemLastDrawItem(ItemNo)];
        const int top = d.Top - Data().GetVOffs(), left = d.Left - Data().GetHOffs();
        return TRect{left, top, left + d.Width, top + d.Height};
    }
    // Gives an empty rectangle while no button is shown.
    TRect ButtonRect() const {
        TRVSmartPopupButton* b = Editor->SmartPopupButton();
        return b ? TRect{b->Left(), b->Top(), b->Left() + b->Width(), b->Top() + b->Height()} : TRect{};
    }
};

} // namespace

TEST(RVEditSmartPopup, PropertiesStartWithTheirDefaultsAndAssignAllButTheButton) {
    TPopupFixture f;
    TRVSmartPopupProperties& p = *f.Editor->SmartPopupProperties();
    // Shift+Ctrl+Down as a shortcut number: 0x2000 for Shift, 0x4000 for Ctrl and 0x28 for the
    // Down key make 0x6028, or 24616.
    EXPECT_EQ(p.ShortCut, 24616);
    EXPECT_EQ(p.ButtonType, rvsptDropDown);
    EXPECT_EQ(p.Position, rvsppBottomRight);
    EXPECT_EQ(p.Color(), clWindow);
    EXPECT_EQ(p.HoverColor(), clInfoBk);
    EXPECT_EQ(p.LineColor(), clHighlight);
    EXPECT_EQ(p.HoverLineColor(), clInfoText);
    EXPECT_EQ(p.Control, f.Editor);

    // The button is shown before the assignment, to see that assigning changes it in place and
    // does not drop it.
    f.Editor->ShowSmartPopup();
    ASSERT_TRUE(p.Button);
    TRVSmartPopupProperties other;
    other.SetColor(clRed);
    other.SetHint("Choose");
    // Ctrl+Q in the same encoding.
    other.ShortCut = 0x4000 | 'Q';
    other.Position = rvsppTopLeft;
    other.ButtonType = rvsptSimple;
    // The values are copied into the editor's own object, so p, taken earlier, reads the new ones.
    f.Editor->SetSmartPopupProperties(&other);
    EXPECT_EQ(p.Color(), clRed);
    EXPECT_EQ(p.ShortCut, 0x4000 | 'Q');
    EXPECT_EQ(p.Position, rvsppTopLeft);
    EXPECT_EQ(p.ButtonType, rvsptSimple);
    ASSERT_TRUE(p.Button) << "the shown button stays";
    EXPECT_EQ(p.Button->Hint(), "Choose");
    // The button belongs to the editor's properties and is not shared with the source.
    EXPECT_EQ(other.Button, nullptr);
    f.Editor->SetSmartPopupProperties(nullptr);
    EXPECT_EQ(f.Editor->SmartPopupButton(), nullptr) << "the button goes with its properties";
}

TEST(RVEditSmartPopup, TheButtonSitsAtTheCornerOfTheCaretItemInsideTheDocument) {
    struct TPlaceCase {
        const char* Name;
        TRVSmartPopupPosition Position;
        int ItemNo; // the picture at the caret
        // Expected edges of the button: its left at the item's left (-1:
        // right of it ends there) or right (+1), or at the document's right
        // (0); its top likewise.
        int Horizontal, Vertical;
    };
    // The first four cases use the picture in the middle of a line, with room on both sides. Item
    // 4 ends the right-aligned paragraph, so a button to its right would pass the document's edge.
    const TPlaceCase cases[] = {
        {"top left", rvsppTopLeft, 1, -1, -1},
        {"top right", rvsppTopRight, 1, 1, -1},
        {"bottom right", rvsppBottomRight, 1, 1, 1},
        {"bottom left", rvsppBottomLeft, 1, -1, 1},
        {"past the right edge it is pulled back in", rvsppBottomRight, 4, 0, 1},
    };
    for (const TPlaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPopupFixture f;
        // The position is set before the button is shown, so the first placement already uses it.
        f.Editor->SmartPopupProperties()->Position = c.Position;
        f.Data().SetCaretAt(c.ItemNo, 1);
        f.Editor->ShowSmartPopup();
        TRVSmartPopupButton* button = f.Editor->SmartPopupButton();
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->Visible());
        EXPECT_EQ(button->Item, f.Data().GetItem(c.ItemNo));
        const TRect item = f.ItemRect(c.ItemNo), b = f.ButtonRect();
        // The document reaches as far as the wider of the visible area and the formatted width.
        const int right = std::max(f.Data().GetAreaWidth(), f.Data().GetWidth());
        switch (c.Horizontal) {
        case -1:
            EXPECT_EQ(b.Right, item.Left);
            break;
        case 1:
            // The rectangles touch without a gap: the button's left edge equals the picture's left
            // plus 40.
            EXPECT_EQ(b.Left, item.Right);
            break;
        default:
            // Makes sure the case is a real one: unmoved, the button would end beyond the right
            // edge.
            EXPECT_GT(item.Right + b.Width(), right);
            EXPECT_EQ(b.Right, right);
        }
        // Above the item, the button's bottom meets the item's top; below it, the button's top
        // meets the item's bottom.
        EXPECT_EQ(c.Vertical < 0 ? b.Bottom : b.Top, c.Vertical < 0 ? item.Top : item.Bottom);
        EXPECT_EQ(button->Tag, b.Top);
    }
}

TEST(RVEditSmartPopup, TheButtonFollowsTheCaretAndGoesWithAnEditOrItsItem) {
    TPopupFixture f;
    f.Data().SetCaretAt(0, 3);
    f.Editor->ShowSmartPopup();
    ASSERT_TRUE(f.Editor->SmartPopupButton());
    // The default position is the bottom right corner, so the button starts where the item ends.
    EXPECT_EQ(f.ButtonRect().Left, f.ItemRect(0).Right);

    // ShowSmartPopup is not called again; the caret move alone must place the button at the new
    // item.
    f.Data().SetCaretAt(2, 2);
    ASSERT_TRUE(f.Editor->SmartPopupButton());
    EXPECT_EQ(f.ButtonRect().Left, f.ItemRect(2).Right) << "a caret move takes it along";

    f.Editor->InsertText("x");
    EXPECT_EQ(f.Editor->SmartPopupButton(), nullptr) << "an edit hides it";

    // Its item deleted behind the editor's back: formatting puts the caret
    // on an item that exists, and the button goes with it.
    f.Data().SetCaretAt(4, 1);
    // Needed again because the edit above took the button away.
    f.Editor->ShowSmartPopup();
    ASSERT_TRUE(f.Editor->SmartPopupButton());
    // The qualified call runs the base class's deletion and passes by any override in the editor's
    // data. Items 3 and 4 go, while the caret and the button still refer to item 4.
    f.Data().TCustomRVData::DeleteItems(3, 2);
    f.Editor->FormatDocument();
    TRVSmartPopupButton* button = f.Editor->SmartPopupButton();
    ASSERT_TRUE(button);
    // Number and pointer are checked together, since a button left with one of them stale would
    // act on the wrong item.
    EXPECT_EQ(button->ItemNo, f.Data().GetCaretItemNo());
    EXPECT_EQ(button->Item, f.Data().GetItem(button->ItemNo));
    EXPECT_EQ(CheckEditInvariants(f.Data()), "");
}

TEST(RVEditSmartPopup, ItsShortcutClicksItAndADropDownOpensItsMenuBelowIt) {
    struct TKeyCase {
        const char* Name;
        Qt::KeyboardModifiers Modifiers;
        TRVSmartPopupType Type;
        bool HandlerEdits; // the click's handler changes the document
        int Clicks, Menus;
    };
    // A drop-down gives a click and a menu, a simple button a click alone. Without Shift the key
    // is not the shortcut, so neither happens.
    const TKeyCase cases[] = {
        {"Shift+Ctrl+Down on a drop-down", Qt::ShiftModifier | Qt::ControlModifier, rvsptDropDown, false, 1,
         1},
        {"Shift+Ctrl+Down on a simple button", Qt::ShiftModifier | Qt::ControlModifier, rvsptSimple, false, 1,
         0},
        {"Ctrl+Down alone", Qt::ControlModifier, rvsptDropDown, false, 0, 0},
        // The edit hides the button while its click runs: no menu then.
        {"a handler that edits", Qt::ShiftModifier | Qt::ControlModifier, rvsptDropDown, true, 1, 0},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPopupFixture f;
        // Stands in for the screen's menus, so an opened menu leaves an entry in Log with its
        // position and the test can go on.
        TScriptedMenus menus;
        TPopupMenu menu(&f.Form);
        auto* item = new TMenuItem(&menu);
        item->SetCaption("Fix");
        menu.Items()->Add(item);
        f.Editor->SmartPopupProperties()->SetMenu(&menu);
        f.Editor->SmartPopupProperties()->ButtonType = c.Type;
        int clicks = 0;
        // The sender's button is compared before the edit, because InsertText hides it and
        // SmartPopupButton() would then be null.
        f.Editor->OnSmartPopupClick = [&](TCustomZoroZudo* Sender, TCustomControl* Button) {
            EXPECT_EQ(Sender, f.Editor);
            EXPECT_EQ(Button, f.Editor->SmartPopupButton());
            ++clicks;
            if (c.HandlerEdits) f.Editor->InsertText("x");
        };
        f.Data().SetCaretAt(1, 1);
        f.Editor->ShowSmartPopup();
        ASSERT_TRUE(f.Editor->SmartPopupButton());
        f.Editor->SetFocus();
        PumpPopup();
        // The key goes to the editor's window, not to the button, so the editor itself must
        // recognise the shortcut.
        QTest::keyClick(f.Editor->Widget(), Qt::Key_Down, c.Modifiers);
        PumpPopup();
        EXPECT_EQ(clicks, c.Clicks);
        // An assertion that stops the test, because Log[0] is read below.
        ASSERT_EQ(int(menus.Log.size()), c.Menus);
        // The button outlives a click unless the handler edited the document.
        EXPECT_EQ(f.Editor->SmartPopupButton() == nullptr, c.HandlerEdits);
        if (c.Menus) {
            TRVSmartPopupButton& b = *f.Editor->SmartPopupButton();
            // The menu's corner is the button's bottom left one, in screen coordinates.
            EXPECT_EQ(menus.Log[0].At, b.ClientToScreen(TPoint{0, b.Height()}));
        }
        // The menu is declared after the fixture and destroyed before it, so the properties must
        // let go of it first.
        f.Editor->SmartPopupProperties()->SetMenu(nullptr);
    }
}

TEST(RVEditSmartPopup, TheKeyboardsContextMenuOpensBelowAMisspelledWordAtTheCaret) {
    struct TMenuCase {
        const char* Name;
        int CaretItem, CaretOffs;
        bool BelowWord;
    };
    // The second case has the caret at the picture, which has no misspelling itself; the word in
    // item 2 after it counts. Item 3 has none, nor has its neighbour.
    const TMenuCase cases[] = {
        {"in the misspelled word", 0, 3, true},
        {"at the picture before a misspelled word", 1, 1, true},
        {"elsewhere", 3, 2, false},
    };
    for (const TMenuCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPopupFixture f;
        TScriptedMenus menus;
        TPopupMenu menu(&f.Form);
        auto* item = new TMenuItem(&menu);
        item->SetCaption("Spelling");
        menu.Items()->Add(item);
        f.Editor->SetPopupMenu(&menu);
        f.Data().GetItem(0)->AddMisspelling(1, 4);
        f.Data().GetItem(2)->AddMisspelling(1, 5);
        f.Data().SetCaretAt(c.CaretItem, c.CaretOffs);
        // A position of -1, -1 is how this message says that the keyboard asked for the menu, so
        // there is no mouse point to open it at.
        f.Editor->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
        PumpPopup();
        ASSERT_EQ(menus.Log.size(), 1u);
        // For the picture the word is in item 2, otherwise in item 0; the last case does not use
        // the number.
        const int wordItem = c.CaretItem == 1 ? 2 : 0;
        // The menu opens at the window's left edge, level with the bottom of the word's line item,
        // or at the window's top left corner when no word applies.
        const TPoint expected{0, c.BelowWord ? f.ItemRect(wordItem).Bottom : 0};
        EXPECT_EQ(menus.Log[0].At, f.Editor->ClientToScreen(expected));
        // Taken off before the local menu is destroyed, as the editor lives longer.
        f.Editor->SetPopupMenu(nullptr);
    }
}
