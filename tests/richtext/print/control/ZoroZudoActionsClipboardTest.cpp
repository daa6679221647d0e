// The program's handler of the clipboard commands of edit boxes and
// editable combo boxes: which controls it serves, when each command can
// run, and what the commands do, on the desktop's clipboard and on the
// clipboard of the tests.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <typeinfo>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/testing/MemoryClipboard.h"
#include "richtext/print/control/ZoroZudoActions.h"

namespace {
// A window with the controls the handler serves and some it does not.
struct TEditBoxWindow {
    TForm Form{nullptr};
    TEdit* Edit;
    TMemo* Memo;
    TComboBox* Combo;
    TComboBox* List;
    TButton* Button;
    TEditBoxWindow() {
        Edit = Place(new TEdit(&Form));
        Memo = Place(new TMemo(&Form));
        Combo = Place(new TComboBox(&Form));
        List = Place(new TComboBox(&Form));
        List->SetStyle(TComboBoxStyle::csDropDownList);
        List->Items()->Add("one");
        Button = Place(new TButton(&Form));
    }
    template <class T> T* Place(T* Control) {
        Control->SetParent(&Form);
        return Control;
    }
};

// The line edit that shows Control's text: the edit's own or the combo's.
QLineEdit* LineOf(TWinControl* Control) {
    if (auto* combo = qobject_cast<QComboBox*>(Control->Widget())) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(Control->Widget());
}

bool Can(TWinControl* Control, TRVAEditCommand Command) {
    return RVAEditClipboardHandler().CanExecute(Control, Command);
}
} // namespace

TEST(RVAEditClipboardTest, ServesEditBoxesAndCombosWithAnEditOnly) {
    TEditBoxWindow w;
    TRVAEditClipboardHandler& handler = RVAEditClipboardHandler();
    for (TWinControl* c : std::initializer_list<TWinControl*>{w.Edit, w.Memo, w.Combo})
        EXPECT_TRUE(handler.Handles(c)) << typeid(*c).name();
    Clipboard()->SetAsText("x");
    for (TWinControl* c : std::initializer_list<TWinControl*>{w.List, w.Button}) {
        EXPECT_FALSE(handler.Handles(c));
        for (TRVAEditCommand command : {rvaecCopy, rvaecCut, rvaecPaste, rvaecUndo}) {
            EXPECT_FALSE(handler.CanExecute(c, command));
            EXPECT_FALSE(handler.Execute(c, command));
        }
    }
    EXPECT_FALSE(handler.Handles(nullptr));
}

// Copy, cut, paste and undo through the desktop's clipboard, on an edit and
// on a combo box's edit alike.
TEST(RVAEditClipboardTest, CommandsReachTheClipboardAndFollowTheSelectionAndUndo) {
    TEditBoxWindow w;
    TRVAEditClipboardHandler& handler = RVAEditClipboardHandler();
    for (TWinControl* c : std::initializer_list<TWinControl*>{w.Edit, w.Combo}) {
        SCOPED_TRACE(c == w.Edit ? "edit" : "combo box");
        c->SetText("abcdef");
        QLineEdit* line = LineOf(c);
        ASSERT_NE(line, nullptr);
        line->setCursorPosition(2);
        EXPECT_FALSE(Can(c, rvaecCopy)) << "a caret is no selection";
        EXPECT_FALSE(Can(c, rvaecCut));
        EXPECT_FALSE(Can(c, rvaecUndo)) << "text set in code is nothing to undo";

        line->setSelection(1, 3);
        EXPECT_TRUE(Can(c, rvaecCopy));
        EXPECT_TRUE(handler.Execute(c, rvaecCopy));
        EXPECT_EQ(Clipboard()->AsText(), "bcd");
        EXPECT_TRUE(Can(c, rvaecPaste));

        Clipboard()->SetAsText("ВСТАВКА"_cp);
        line->setSelection(1, 3);
        ASSERT_TRUE(Can(c, rvaecCut));
        handler.Execute(c, rvaecCut);
        EXPECT_EQ(c->Text(), "aef");
        EXPECT_EQ(Clipboard()->AsText(), "bcd");
        EXPECT_TRUE(Can(c, rvaecUndo));
        handler.Execute(c, rvaecUndo);
        EXPECT_EQ(c->Text(), "abcdef");

        line->setCursorPosition(6);
        handler.Execute(c, rvaecPaste);
        EXPECT_EQ(c->Text(), "abcdefbcd");

        Clipboard()->Clear();
        EXPECT_FALSE(Can(c, rvaecPaste));
    }

    // A memo's selection counts its line breaks as two characters.
    w.Memo->SetText("one\r\ntwo");
    w.Memo->SetSelStart(5);
    w.Memo->SetSelLength(3);
    EXPECT_EQ(w.Memo->Perform(EM_GETSEL, 0, 0), LRESULT(5 | (8 << 16)));
    ASSERT_TRUE(Can(w.Memo, rvaecCopy));
    handler.Execute(w.Memo, rvaecCopy);
    EXPECT_EQ(Clipboard()->AsText(), "two");
}

// The paste test asks the clipboard layer, whichever clipboard it has: text
// there, none, or a clipboard that cannot be opened.
TEST(RVAEditClipboardTest, PasteIsOfferedWhileTheClipboardHoldsText) {
    TMemoryClipboard clipboard;
    TEditBoxWindow w;
    EXPECT_FALSE(Can(w.Memo, rvaecPaste));
    Clipboard()->SetAsText("line");
    EXPECT_TRUE(Can(w.Memo, rvaecPaste));
    EXPECT_TRUE(Can(w.Combo, rvaecPaste));
    clipboard.Locked = true;
    EXPECT_FALSE(Can(w.Memo, rvaecPaste));
    clipboard.Locked = false;
    Clipboard()->Clear();
    TBytes picture{1, 2, 3};
    Clipboard()->SetBlock(CF_BITMAP, picture);
    EXPECT_FALSE(Can(w.Combo, rvaecPaste)) << "a picture is no text";
}
