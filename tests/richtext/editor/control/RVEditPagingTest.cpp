// Page Down and Page Up through a document with a tall picture, in an
// editable and in a read-only editor: every line of text is shown whole at
// least once on the way down and on the way up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <set>

#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "support/QtWaits.h"

namespace {

void PumpPaging() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Lines of text, a picture PictureHeight pixels high, lines after it.
struct TPagingWindow {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;

    TPagingWindow(int LinesBefore, int PictureHeight, int LinesAfter, bool ReadOnly) {
        Form.SetBounds(40, 40, 400, 300);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        Editor->SetReadOnly(ReadOnly);
        for (int i = 0; i < LinesBefore; ++i)
            Data().AddTextItem("before " + std::to_string(i), 0, 0);
        auto picture = std::make_unique<TRVGraphicItemInfo>(&Data());
        picture->Image = std::make_unique<TRVBitmapImage>(200, PictureHeight);
        picture->Spacing = 0;
        Data().AddItemAsIs("", std::move(picture));
        for (int i = 0; i < LinesAfter; ++i)
            Data().AddTextItem("after " + std::to_string(i), 0, 0);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        Editor->SetFocus();
        PumpPaging();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    // The text items whose line lies whole in the view.
    void CollectShown(std::set<int>& Shown) const {
        int top = Data().GetVOffs(), bottom = top + Editor->ClientHeight();
        for (int d = 0; d < Data().DrawItems.Count(); ++d) {
            const TRVDrawLineInfo& di = *Data().DrawItems[d];
            if (Data().GetItemStyle(di.ItemNo) >= 0 && di.Top >= top && di.Top + di.Height <= bottom)
                Shown.insert(di.ItemNo);
        }
    }
    std::string Missing(const std::set<int>& Shown) const {
        std::string out;
        for (int i = 0; i < Data().ItemCount(); ++i)
            if (Data().GetItemStyle(i) >= 0 && !Shown.count(i))
                out += (out.empty() ? "" : ", ") + Data().GetItemText(i);
        return out;
    }
    // Presses Key until the view stops moving; the items shown on the way.
    std::set<int> PageThrough(Qt::Key Key) {
        std::set<int> shown;
        CollectShown(shown);
        for (int press = 0, still = 0; press < 100 && still < 2; ++press) {
            int before = Data().GetVOffs();
            QTest::keyClick(Editor->Widget(), Key);
            PumpPaging();
            CollectShown(shown);
            still = Data().GetVOffs() == before ? still + 1 : 0;
        }
        return shown;
    }
};

} // namespace

TEST(EditorPaging, PageDownAndPageUpShowEveryLineAcrossATallPicture) {
    struct TCase {
        int LinesBefore;
        // Per cent of the view's height.
        int PictureHeight;
    } cases[] = {{3, 60}, {3, 80}, {3, 95}, {10, 80}, {17, 90}, {5, 150}, {8, 260}};
    for (bool readOnly : {false, true})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(readOnly ? "read-only, " : "editable, ") +
                         std::to_string(c.LinesBefore) + " lines, picture " +
                         std::to_string(c.PictureHeight) + "%");
            TPagingWindow w(c.LinesBefore, 1, 25, readOnly);
            // The picture is sized once the view's height is known.
            auto& picture = static_cast<TRVGraphicItemInfo&>(w.Data().LiveItem(c.LinesBefore));
            picture.Image =
                std::make_unique<TRVBitmapImage>(200, w.Editor->ClientHeight() * c.PictureHeight / 100);
            w.Editor->FormatDocument();
            PumpPaging();
            ASSERT_GT(w.Editor->GetDocumentHeight(), 2 * w.Editor->ClientHeight());
            EXPECT_EQ(w.Missing(w.PageThrough(Qt::Key_PageDown)), "") << "paging down";
            EXPECT_EQ(w.Missing(w.PageThrough(Qt::Key_PageUp)), "") << "paging up";
            EXPECT_EQ(w.Data().GetVOffs(), 0);
            EXPECT_EQ(CheckEditInvariants(w.Data()), "");
        }
}
