// The viewer's painting of a document whose drawing fails: the rest is
// drawn and the failure is written in red at the top left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "platform/testing/TestCanvases.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "support/QtWaits.h"

namespace {

// A picture whose drawing fails.
class TBrokenPictureItem : public TRVGraphicItemInfo {
public:
    explicit TBrokenPictureItem(TCustomRVData* RVData)
        : TRVGraphicItemInfo(RVData, std::make_unique<TRVBitmapImage>(10, 10), vaBaseline) {}
    // The picture has a size of 10 x 10, so formatting gives it a place like any other; the
    // exception comes when the painter reaches it.
    void Paint(int, int, TCanvas&, TRVItemDrawStates, TRVStyle&, TRVDrawLineInfo*) override {
        throw EZoroZudoError("picture lost");
    }
};

TEST(ViewerPaintBuffered, AFailedDrawingIsToldInRedAtTheTopLeft) {
    std::unique_ptr<TRVStyle> style = MakePlainStyle();
    TForm form(nullptr);
    form.SetBounds(40, 40, 300, 200);
    auto* viewer = new TZoroZudo(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(TAlign::alClient);
    viewer->SetStyle(style.get());
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    TZoroZudoRVData& data = *viewer->RVData();
    data.AddTextItem("text", 0, 0);
    auto broken = std::make_unique<TBrokenPictureItem>(&data);
    broken->ParaNo = 0;
    data.AddItem("", std::move(broken));
    viewer->FormatDocument();
    TRecordingCanvas canvas;
    // The exception must not leave this call; it is caught inside and its text is kept in
    // PaintError.
    data.PaintBuffered(canvas, Rect(0, 0, viewer->ClientWidth(), viewer->ClientHeight()));
    EXPECT_EQ(data.PaintError, "picture lost");
    std::vector<AnsiString> texts = canvas.Calls("Text ");
    ASSERT_FALSE(texts.empty());
    // The first text drawn is the document's own, so the item before the broken picture was not
    // lost.
    EXPECT_NE(texts.front().find("'text'"), AnsiString::npos) << texts.front();
    // The message is the last text drawn, so the document's drawing cannot cover it.
    const AnsiString& told = texts.back();
    // Searching backwards from position 0 can match at the start alone, so this compares a prefix
    // and leaves the font's further details open.
    EXPECT_EQ(told.rfind("Text 0,0 'Error:picture lost' font=Arial", 0), 0u) << told;
    // The colour is written as blue, green, red, so 0000FF is pure red.
    EXPECT_NE(told.find(" color=0000FF"), AnsiString::npos) << told;
    // A drawing that succeeds again tells nothing.
    data.DeleteItems(1, 1);
    // Item 1 was the picture; its lines are still in the old layout until the document is
    // formatted again.
    viewer->FormatDocument();
    TRecordingCanvas again;
    data.PaintBuffered(again, Rect(0, 0, viewer->ClientWidth(), viewer->ClientHeight()));
    EXPECT_EQ(data.PaintError, "");
    for (const AnsiString& line : again.Calls("Text "))
        EXPECT_EQ(line.find("Error:"), AnsiString::npos) << line;
}

} // namespace
