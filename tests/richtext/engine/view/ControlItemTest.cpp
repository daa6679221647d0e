// Controls hosted in a viewer's document: placed with their line and moved
// by scrolling, sized by the document's width, shown and hidden, leaving
// and rejoining the viewer through undo, their marks, their printed
// picture and their records in the native format, and what the viewer
// is told and asked about them; bullets find their image list through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/ScrollBars.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/TestCanvases.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/view/ViewerFormFixture.h"
#include "richtext/engine/view/ZoroZudo.h"

namespace {

// The viewer's form, and buttons as items of its document.
struct TControlFixture : TViewerFixture {
    // A button of 80 x 24 as an item; the item owns it.
    TRVControlItemInfo& AddButton(const AnsiString& Caption = "Press") {
        // The button has no owner of its own, since the item's smart pointer frees it; an owner
        // would free it too. The reference returned is good while the item stays in the document.
        auto item = std::make_unique<TRVControlItemInfo>(&Data());
        auto button = std::make_unique<TButton>(nullptr);
        button->SetCaption(Caption);
        button->SetBounds(0, 0, 80, 24);
        item->Control = std::move(button);
        TRVControlItemInfo& added = *item;
        Data().AddItem("button", std::move(item));
        return added;
    }
    // The cast is to a reference, so an item that holds another kind of control throws instead of
    // giving a null pointer.
    TButton& Button(TRVControlItemInfo& Item) const { return dynamic_cast<TButton&>(*Item.Control); }
    // Reads the layout, so the document must be formatted first, and the drawing item is to be
    // fetched again after each formatting.
    const TRVDrawLineInfo& DrawItemOf(int ItemNo) const {
        int d = -1;
        EXPECT_TRUE(Data().GetItemFirstDrawItem(ItemNo, d));
        return *Data().DrawItems[d];
    }
};

TEST(ControlItem, JoinsTheViewerAndMovesWithItsLine) {
    TControlFixture f;
    // Forty lines above the button make the document taller than the window, without which it
    // could not scroll.
    for (int i = 0; i < 40; ++i)
        f.Data().AddTextItem("Line " + IntToStr(i), 0, 0);
    TRVControlItemInfo& item = f.AddButton();
    f.Data().AddTextItem("after", 0, 0);
    f.Viewer->FormatDocument();
    PumpViewerEvents();
    TButton& button = f.Button(item);
    ASSERT_EQ(button.Parent(), f.Viewer) << "the control joins the viewer that shows it";
    EXPECT_TRUE(button.Visible());
    int itemNo = f.Data().GetItemNo(&item);
    const TRVDrawLineInfo& d = f.DrawItemOf(itemNo);
    // The item takes Spacing on both sides of the control, and the control stands Spacing in from
    // the item's corner.
    EXPECT_EQ(d.Width, 80 + 2 * item.Spacing);
    EXPECT_EQ(button.Left(), d.Left + item.Spacing);
    EXPECT_EQ(button.Top(), d.Top + item.Spacing);
    // The Qt widget stands where the control says.
    EXPECT_EQ(button.Widget()->geometry().top(), button.Top());

    // Scrolling moves it with its line.
    int top = button.Top();
    f.Viewer->ScrollTo(100);
    PumpViewerEvents();
    // Without this check the comparison below would also hold for a viewer that had not scrolled
    // at all.
    ASSERT_GT(f.Data().GetVOffs(), 0);
    // Top is measured in the window, so it is the place in the document less the scrolled pixels.
    EXPECT_EQ(button.Top(), top - f.Data().GetVOffs());
    EXPECT_EQ(button.Widget()->geometry().top(), button.Top());

    // Formatting again places it where the line now stands.
    f.Viewer->ScrollTo(0);
    // The ten lines removed stood above the button, so its line moves up.
    f.Data().DeleteItems(0, 10);
    f.Viewer->FormatDocument();
    PumpViewerEvents();
    // Formatting lays the document out anew, so the drawing item is looked up again. The viewer is
    // scrolled to the top, which makes its Top directly comparable with the button's.
    const TRVDrawLineInfo& moved = f.DrawItemOf(f.Data().GetItemNo(&item));
    EXPECT_EQ(button.Top(), moved.Top + item.Spacing);
    EXPECT_LT(button.Top(), top);
}

// A viewer turned right to left and back: its control stands at its Left
// in the window again, with both bars shown, as the bar leaves the left.
TEST(ControlItem, StandsAtItsLeftWhenTheViewerTurnsBackToLeftToRight) {
    TControlFixture f;
    f.AddParagraphs(40);
    TRVControlItemInfo& item = f.AddButton();
    // Wider than the window: the horizontal bar shows too.
    f.AddButton("Wide");
    // The wide button is the last item added, and its width is set before formatting so that the
    // layout takes it in.
    f.Button(*static_cast<TRVControlItemInfo*>(f.Data().GetItem(f.Data().ItemCount() - 1))).SetWidth(900);
    f.Viewer->FormatDocument();
    PumpViewerEvents();
    TButton& button = f.Button(item);
    QWidget* window = f.Viewer->Widget();
    // Gives the button's place in the viewer's whole widget, scroll bars included, where Left
    // counts from the client area alone.
    auto shownAt = [&] { return button.Widget()->mapTo(window, QPoint(0, 0)); };
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    // The order matters: the second pass checks the return from right to left, not a viewer that
    // was left to right all along.
    for (TRVBiDiMode mode : {rvbdRightToLeft, rvbdLeftToRight}) {
        const bool left = mode == rvbdRightToLeft;
        SCOPED_TRACE(left ? "right to left" : "back to left to right");
        f.Viewer->SetBiDiMode(mode);
        PumpViewerEvents();
        // Both bars must be showing, or the offset below would be checked without a bar that could
        // cause it.
        ASSERT_TRUE(ScrollBarVisible(f.Viewer, SB_VERT));
        ASSERT_TRUE(ScrollBarVisible(f.Viewer, SB_HORZ));
        // Right to left puts the vertical bar on the left, and the client area begins after it.
        // The button's Left stays as it was, while its place in the widget shifts by the bar's
        // width.
        EXPECT_EQ(f.Viewer->ClientOffset().X, left ? bar : 0);
        EXPECT_EQ(shownAt(), QPoint(button.Left() + (left ? bar : 0), button.Top()));
    }
}

// With a document 600 wide, 50 percent gives a drawing width of 300 and a button of 300 - 2 = 298,
// the spacing being 1 on each side. KeepSize leaves the button at 80 but still reserves the 300.
// At 0 and at 150 percent neither width is touched, yet the minimum differs: 82 is the button with
// its spacing, while a percentage, even 150, gives 20.
TEST(ControlItem, FollowsTheDocumentWidthInPercent) {
    TControlFixture f;
    TRVControlItemInfo& item = f.AddButton();
    TFixedMetricsCanvas canvas;
    struct TCase {
        int Percent;
        bool KeepSize;
        int Width;
        int DrawWidth; // 0: the drawing item's width is left alone
        int MinWidth;
    } cases[] = {
        {50, false, 300 - 2, 300, 20},
        {50, true, 80, 300, 20},
        {0, false, 80, 0, 80 + 2},
        {150, false, 80, 0, 20},
    };
    for (const TCase& c : cases) {
        item.PercentWidth = c.Percent;
        // The case before may have resized the button, so each one starts from 80.
        f.Button(item).SetWidth(80);
        // A fresh drawing item has width 0, which is how a width left alone is recognised below.
        TRVDrawLineInfo d;
        // Both start at -1, a value the call has to replace.
        int descent = -1, shift = -1;
        item.AdjustToDocWidth(600, d, c.KeepSize, false, canvas, &f.Data(), nullptr, false, descent, shift);
        EXPECT_EQ(f.Button(item).Width(), c.Width) << c.Percent << " " << c.KeepSize;
        EXPECT_EQ(d.Width, c.DrawWidth) << c.Percent;
        EXPECT_EQ(descent, item.Spacing);
        EXPECT_EQ(shift, 0);
        EXPECT_EQ(item.GetMinWidth(nullptr, nullptr, nullptr), c.MinWidth) << c.Percent;
        EXPECT_EQ(item.GetBoolValueEx(iqxDeviceSized, nullptr), c.DrawWidth != 0) << c.Percent;
    }
    // In the viewer a narrower window narrows the control.
    item.PercentWidth = 50;
    f.Viewer->FormatDocument();
    // FormatDocument is not called after this: the viewer lays the document out again by itself
    // when it handles the resize.
    f.Form.SetBounds(40, 40, 400, 400);
    PumpViewerEvents();
    // The width is worked out from the real client area, because the frame and a scroll bar take a
    // part of the 400 that depends on the platform.
    int doc = f.Viewer->ClientWidth() - f.Data().GetLeftMargin() - f.Data().GetRightMargin();
    EXPECT_EQ(f.Button(item).Width(), doc * 50 / 100 - 2 * item.Spacing);
    // Resizable with the mouse only at its own width.
    item.Resizable = true;
    // A width that follows the document would undo a drag with the mouse, so Resizable counts only
    // while PercentWidth is 0.
    item.PercentWidth = 0;
    EXPECT_TRUE(item.GetBoolValue(iqResizable));
    item.PercentWidth = 50;
    EXPECT_FALSE(item.GetBoolValue(iqResizable));
}

TEST(ControlItem, HidesThroughItsPropertyAtOnceOnlyWhenShown) {
    TControlFixture f;
    TRVControlItemInfo& shown = f.AddButton();
    f.Viewer->FormatDocument();
    ASSERT_TRUE(f.Button(shown).Visible());
    // The button is item 0, the only one in the document. The property is set through the
    // document, not on the item directly.
    EXPECT_TRUE(f.Data().SetItemExtraIntProperty(0, rvepVisible, 0));
    EXPECT_FALSE(f.Button(shown).Visible()) << "a control in a document hides at once";
    // The control's own flag and the Qt widget are checked apart, as the one could change without
    // the other.
    EXPECT_FALSE(f.Button(shown).Widget()->isVisible());
    f.Viewer->FormatDocument();
    EXPECT_FALSE(f.Button(shown).Visible()) << "placing keeps it hidden";

    // Without a parent only the flag changes.
    TRVControlItemInfo loose(nullptr);
    auto button = std::make_unique<TButton>(nullptr);
    TButton* b = button.get();
    loose.Control = std::move(button);
    bool before = b->Visible();
    // Set to the opposite of what the button has now, so a change passed on to it would show.
    EXPECT_TRUE(loose.SetExtraIntProperty(rvepVisible, before ? 0 : 1));
    EXPECT_EQ(b->Visible(), before);
    // The item remembers the wish in its own Visible field, to be applied once the control is
    // placed in a viewer.
    EXPECT_EQ(loose.Visible, !before);
}

TEST(ControlItem, LeavesTheViewerForTheUndoListAndComesBack) {
    TControlFixture f;
    TRVControlItemInfo& item = f.AddButton();
    f.Viewer->FormatDocument();
    // The notice is sent by hand while the item stays in the document, so only the control's
    // parent is tested. The item keeps the button, which is why it can be looked at without a
    // parent and can join the viewer again.
    item.MovingToUndoList(0, &f.Data(), nullptr);
    EXPECT_EQ(f.Button(item).Parent(), nullptr);
    item.MovingFromUndoList(0, &f.Data());
    EXPECT_EQ(f.Button(item).Parent(), f.Viewer);
    // Inserted in the safe mode it waits without a parent, hidden.
    AnsiString text = "button";
    // The last argument asks for the safe mode.
    item.Inserting(&f.Data(), text, true);
    EXPECT_EQ(f.Button(item).Parent(), nullptr);
    EXPECT_FALSE(f.Button(item).Visible());
}

TEST(ControlItem, DrawsOnlyItsMarks) {
    TControlFixture f;
    TRVControlItemInfo& item = f.AddButton();
    // The three colours differ, so the pen in a recorded call tells which of the states drew the
    // rectangle.
    f.Style->CurrentItemColor = clRed;
    f.Style->SelColor = clBlue;
    f.Style->InactiveSelColor = clGray;
    struct TCase {
        const char* Name;
        TRVItemDrawStates State;
        bool Visible;
        // Painted at (11, 21), the button of 80 x 24 with a spacing of 1 has a box of 82 x 26,
        // from 11,21 to 93,47. The selection follows this box, and the mark of the current item
        // goes one pixel beyond it on each side, 10,20 to 94,48. The pen is the TColor in hex, so
        // red reads 0000FF.
        std::vector<AnsiString> Rectangles;
    } cases[] = {
        {"plain", 0, true, {}},
        {"current: one pixel outside the box", rvidsCurrent, true, {"10,20-94,48 pen=0000FF"}},
        {"selected, focused", rvidsSelected | rvidsControlFocused, true, {"11,21-93,47 pen=FF0000"}},
        {"selected, not focused", rvidsSelected, true, {"11,21-93,47 pen=808080"}},
        {"hidden", rvidsCurrent | rvidsSelected, false, {}},
    };
    for (const TCase& c : cases) {
        item.Visible = c.Visible;
        TRecordingCanvas canvas;
        // The last argument, the document, is null: the marks need only the style, the state and
        // the item's own size.
        item.Paint(11, 21, canvas, c.State, *f.Style, nullptr);
        std::vector<AnsiString> calls = canvas.Calls("Rectangle");
        // The counts must agree before the loop uses one index for both lists.
        ASSERT_EQ(calls.size(), c.Rectangles.size()) << c.Name;
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_NE(calls[i].find(c.Rectangles[i]), AnsiString::npos) << c.Name << ": " << calls[i];
        // The caption is left to the control, which paints itself in its own window.
        EXPECT_TRUE(canvas.Calls("Text").empty()) << c.Name;
    }
}

TEST(ControlItem, PrintsItsPictureOnlyWhenVisible) {
    TControlFixture f;
    TRVControlItemInfo& item = f.AddButton("Print me");
    f.Viewer->FormatDocument();
    PumpViewerEvents();
    // Centred in a larger bitmap, which it leaves as large.
    TBitmap bitmap(120, 40);
    // A colour the button does not have at its middle marks the pixels that printing left alone.
    bitmap.Canvas()->Brush()->SetColor(clLime);
    bitmap.Canvas()->FillRect(Rect(0, 0, 120, 40));
    ASSERT_TRUE(item.PrintToBitmap(bitmap, false, rvcmColor, -1, nullptr, nullptr));
    EXPECT_EQ(bitmap.Width(), 120);
    // The picture of 80 x 24 leaves (120 - 80) / 2 = 20 pixels free on the left and (40 - 24) / 2
    // = 8 above. So (5, 5) is still background, and (60, 20) is the middle of the button.
    EXPECT_EQ(bitmap.Pixel(5, 5), clLime) << "left of the centred picture";
    EXPECT_NE(bitmap.Pixel(60, 20), clLime);
    // A smaller bitmap grows to the picture.
    TBitmap small(10, 10);
    ASSERT_TRUE(item.PrintToBitmap(small, false, rvcmColor, -1, nullptr, nullptr));
    EXPECT_EQ(small.Width(), 80);
    EXPECT_EQ(small.Height(), 24);
    item.Visible = false;
    // False tells the caller that there is no picture to print; the item's flag alone decides
    // this, for the button in the viewer is not hidden here.
    EXPECT_FALSE(item.PrintToBitmap(small, false, rvcmColor, -1, nullptr, nullptr));
}

// Saves the whole document, not a selection, with the options it has at the time, so callers set
// those first.
std::string SaveRvf(TCustomRVData& Data) {
    TRVMemoryStream stream;
    EXPECT_TRUE(Data.SaveRvf(stream, false, nullptr, clNone));
    // The length is passed along because a binary body may contain zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

TEST(ControlItem, TravelsThroughTheNativeFormat) {
    struct TCase {
        const char* Name;
        TRVFOptions Options;
        bool ControlBack;
    } cases[] = {
        {"text body", rvfoSaveControlsBody, true},
        {"binary body", rvfoSaveControlsBody | rvfoSaveBinary, true},
        {"no body: without a control the item is dropped", 0, false},
    };
    for (const TCase& c : cases) {
        // Writer and reader are separate viewers, so whatever is found in the second one can only
        // have come from the bytes.
        TControlFixture f;
        f.Data().AddTextItem("before", 0, 0);
        TRVControlItemInfo& item = f.AddButton("Go");
        item.Resizable = true;
        // Hidden in the item only: the flag has to travel with the item and reach the new button
        // when the document is formatted.
        item.Visible = false;
        item.MinHeightOnPage = 7;
        f.Button(item).SetBounds(0, 0, 90, 30);
        // The document is saved under the options of the case, which decide whether the button's
        // own properties go into the file at all.
        f.Data().SetRVFOptions(c.Options | rvfoSaveTextStyles);
        std::string bytes = SaveRvf(f.Data());

        TControlFixture g;
        int index = 0;
        TColor color = clNone;
        ASSERT_TRUE(RVReadRvf(bytes, g.Data(), index, true, nullptr, color)) << c.Name;
        // Without a body the reader has nothing to build the button from, and no handler supplies
        // one, so just the text is left. Reading still succeeds.
        ASSERT_EQ(g.Data().ItemCount(), c.ControlBack ? 2 : 1) << c.Name;
        if (!c.ControlBack) continue;
        auto& read = dynamic_cast<TRVControlItemInfo&>(g.Data().LiveItem(1));
        auto* button = dynamic_cast<TButton*>(read.Control.get());
        ASSERT_NE(button, nullptr) << c.Name;
        EXPECT_EQ(button->Caption(), "Go");
        EXPECT_EQ(button->Width(), 90);
        EXPECT_EQ(button->Height(), 30);
        // The button gets its parent while the document is read, before any formatting.
        EXPECT_EQ(button->Parent(), g.Viewer) << c.Name;
        EXPECT_TRUE(read.Resizable);
        EXPECT_FALSE(read.Visible);
        EXPECT_EQ(read.MinHeightOnPage, 7);
        g.Viewer->FormatDocument();
        EXPECT_FALSE(button->Visible()) << "a hidden item keeps its control hidden";
    }
}

TEST(ControlItem, RefusesAnUnknownControlClassUnlessTold) {
    TControlFixture f;
    f.AddButton("Go");
    f.Data().SetRVFOptions(rvfoSaveControlsBody);
    std::string bytes = SaveRvf(f.Data());
    // The class name stands in the saved bytes as readable text.
    std::size_t at = bytes.find("TButton");
    ASSERT_NE(at, std::string::npos);
    // The new name is seven characters long like the old one, so the size of the record does not
    // change and only the class is unknown.
    bytes.replace(at, 7, "TNoSuch");
    struct TCase {
        TRVFOptions Options;
        bool Read;
    } cases[] = {{0, false}, {rvfoIgnoreUnknownCtrls, true}};
    for (const TCase& c : cases) {
        TControlFixture g;
        g.Data().SetRVFOptions(c.Options);
        int index = 0;
        TColor color = clNone;
        // The option decides only whether the whole reading fails. In both cases the item is
        // dropped and the warning is set, so a caller that ignores unknown controls can still
        // learn that one was lost.
        EXPECT_EQ(RVReadRvf(bytes, g.Data(), index, true, nullptr, color), c.Read) << c.Options;
        EXPECT_EQ(g.Data().ItemCount(), 0) << "an item without a control is dropped";
        EXPECT_TRUE(g.Data().GetRVFWarnings() & rvfwUnknownControlClass) << c.Options;
    }
}

TEST(ControlItem, TellsTheViewerWhatHappensToIt) {
    TControlFixture f;
    std::vector<AnsiString> log;
    // Installs the same handler on either viewer; both write to one log, which is cleared between
    // the parts of the test.
    auto record = [&](TControlFixture& Fixture) {
        Fixture.Viewer->OnControlAction = [&log, &Fixture](TObject* Sender, TRVControlAction Action,
                                                           int ItemNo, TComponent*& Ctrl) {
            EXPECT_EQ(Sender, Fixture.Viewer);
            // Indexed by the action's value, so the names must stay in the order of the
            // TRVControlAction enumeration.
            static const char* const names[] = {"after load",      "destroy",     "to undo",   "from undo",
                                                "destroy in undo", "before save", "after save"};
            // A control that is missing or is no button is logged as nil, so the entry is kept and
            // not lost in a failed cast.
            auto* button = dynamic_cast<TButton*>(Ctrl);
            log.push_back(AnsiString(names[Action]) + " " + IntToStr(ItemNo) + " " +
                          (button ? button->Caption() : AnsiString("nil")));
        };
    };
    record(f);
    f.Data().AddTextItem("before", 0, 0);
    TRVControlItemInfo& item = f.AddButton("Go");
    f.Data().SetRVFOptions(rvfoSaveControlsBody);
    std::string bytes = SaveRvf(f.Data());
    // The second save leaves the body out and must add nothing to the log, which is why it shows a
    // single pair of save entries.
    f.Data().SetRVFOptions(0);
    SaveRvf(f.Data());
    // The item number is handed in by the caller and passed on to the handler; the button is item
    // 1, after the text.
    item.MovingToUndoList(1, &f.Data(), nullptr);
    item.MovingFromUndoList(1, &f.Data());
    f.Data().DeleteItems(1, 1);
    EXPECT_EQ(log, (std::vector<AnsiString>{"before save 1 Go", "after save 1 Go", "to undo 1 Go",
                                            "from undo 1 Go", "destroy 1 Go"}))
        << "only a saved body is announced";

    log.clear();
    TControlFixture g;
    record(g);
    g.Data().AddTextItem("first", 0, 0);
    // Reading starts at position 1, behind "first". The text "before" becomes item 1 and the
    // button item 2, the number both log entries carry.
    int index = 1;
    TColor color = clNone;
    ASSERT_TRUE(RVReadRvf(bytes, g.Data(), index, false, nullptr, color));
    g.Data().Clear();
    EXPECT_EQ(log, (std::vector<AnsiString>{"after load 2 Go", "destroy 2 Go"}));

    // Only the viewer's own document tells.
    log.clear();
    // Without the root flag the document stands for one nested in another, and the same bytes are
    // read without a word to the handler.
    g.Data().SetFlags(g.Data().GetFlags() & ~rvflRoot);
    ASSERT_TRUE(RVReadRvf(bytes, g.Data(), index, true, nullptr, color));
    // The flag is put back before the fixture is destroyed, so the document ends in the state it
    // was made in.
    g.Data().SetFlags(g.Data().GetFlags() | rvflRoot);
    EXPECT_TRUE(log.empty());
    g.Viewer->OnControlAction = nullptr;
}

TEST(ControlItem, AControlStoredByNameComesFromTheViewer) {
    TControlFixture f;
    f.Data().AddTextItem("before", 0, 0);
    TRVControlItemInfo& saved = f.AddButton("Go");
    // The tag and the item's text, "button", are what the viewer is given to recognise the control
    // by.
    saved.Tag = 12;
    // No options means no body: the file holds the item, but nothing that says what the button
    // looked like.
    f.Data().SetRVFOptions(0);
    std::string bytes = SaveRvf(f.Data());

    TControlFixture g;
    std::vector<AnsiString> asked;
    g.Viewer->OnRVFControlNeeded = [&](TObject* Sender, const AnsiString& Name, const TRVTag& Tag,
                                       std::unique_ptr<TComponent>& Ctrl) {
        EXPECT_EQ(Sender, g.Viewer);
        // std::get throws if the tag came back as anything but an integer, so this checks its type
        // as well as its value.
        asked.push_back(Name + " " + IntToStr(std::get<int32_t>(Tag)));
        auto button = std::make_unique<TButton>(nullptr);
        button->SetCaption("Made");
        button->SetBounds(0, 0, 70, 20);
        // The handler hands the button over, and the item then owns it like one read from a body.
        Ctrl = std::move(button);
    };
    int index = 0;
    TColor color = clNone;
    ASSERT_TRUE(RVReadRvf(bytes, g.Data(), index, true, nullptr, color));
    EXPECT_EQ(asked, (std::vector<AnsiString>{"button 12"}));
    ASSERT_EQ(g.Data().ItemCount(), 2);
    auto& read = dynamic_cast<TRVControlItemInfo&>(g.Data().LiveItem(1));
    TButton& button = g.Button(read);
    EXPECT_EQ(button.Caption(), "Made");
    EXPECT_EQ(button.Parent(), g.Viewer);
    // Until formatting has given it a position, a visible button would show at a place that has
    // nothing to do with its line.
    EXPECT_FALSE(button.Visible()) << "hidden until it is placed";
    g.Viewer->FormatDocument();
    PumpViewerEvents();
    EXPECT_TRUE(button.Visible());
}

TEST(ControlItem, ItsTextHtmlAndRtfComeFromTheViewer) {
    TControlFixture f;
    f.Data().AddTextItem("before", 0, 0);
    f.AddButton("Go");
    std::vector<TRVSaveFormat> asked;
    // The handler reads this variable when it is called, so setting it before a save chooses what
    // that save gets.
    AnsiString answer;
    f.Viewer->OnSaveComponentToFile = [&](TObject*, const AnsiString&, TPersistent* SaveMe,
                                          TRVSaveFormat Format, AnsiString& OutStr) {
        // The handler is given the control itself, not the item that holds it.
        EXPECT_EQ(dynamic_cast<TButton*>(SaveMe)->Caption(), "Go");
        asked.push_back(Format);
        OutStr = answer;
    };
    auto text = [&] {
        TRVMemoryStream stream;
        EXPECT_TRUE(f.Data().SaveTextStream("", stream, 80, false, false, false, false));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    };
    auto html = [&] {
        TRVMemoryStream stream;
        int imageNo = 0;
        EXPECT_TRUE(
            f.Data().SaveHtml(stream, "", "t", "img", 0, clWhite, imageNo, 0, 0, 0, 0, nullptr, nullptr));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    };
    auto rtf = [&] {
        TRVMemoryStream stream;
        EXPECT_TRUE(f.Data().SaveRtf(stream, "", false, 0, clWhite, nullptr, true));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    };
    answer = "<button>Go</button>";
    EXPECT_NE(html().find("<button>Go</button>"), std::string::npos);
    // The braces and the backslash come out as they are, so the answer must already be valid in
    // the format being saved. The same goes for the tags in the HTML answer above.
    answer = "{\\b Go}";
    EXPECT_NE(rtf().find("{\\b Go}"), std::string::npos);
    answer = "[Go]";
    // The button begins a line of its own after the text. The message saves once more, but is
    // evaluated only on failure, so it adds no entry to asked when the check passes.
    EXPECT_NE(text().find("before\r\n[Go]"), std::string::npos) << text();
    // One entry for each save, in the order of the calls above: the handler is asked once for the
    // control, with the format being written.
    EXPECT_EQ(asked, (std::vector<TRVSaveFormat>{rvsfHTML, rvsfRTF, rvsfText}));
    // Without an answer nothing is written.
    f.Viewer->OnSaveComponentToFile = nullptr;
    // The text still ends its line, but the button leaves nothing, not even its caption.
    EXPECT_EQ(text(), "before\r\n");
    EXPECT_EQ(html().find("Go"), std::string::npos);
    EXPECT_EQ(rtf().find("Go"), std::string::npos);
}

TEST(BulletItem, ItsImageListComesBackFromTheViewer) {
    TControlFixture f;
    TImageList icons(nullptr);
    icons.SetSize(8, 8);
    // At 8 pixels each, the strip gives the list the images 0 to 2, so both indices of the bullet
    // below are valid.
    TBitmap strip(24, 8);
    icons.Add(&strip);
    // A file cannot hold a pointer to the list, so this number is written in its place and handed
    // to the viewer on reading.
    icons.Tag = 4;
    f.Data().AddTextItem("before", 0, 0);
    auto bullet = std::make_unique<TRVHotspotItemInfo>(&f.Data());
    bullet->ImageList = &icons;
    bullet->ImageIndex = 1;
    bullet->HotImageIndex = 2;
    bullet->ParaNo = -1;
    f.Data().AddItem("dot", std::move(bullet));
    std::string bytes = SaveRvf(f.Data());

    // The second pass leaves the handler's ImageList untouched, as a viewer would that does not
    // know the tag.
    for (bool known : {true, false}) {
        TControlFixture g;
        g.Viewer->OnRVFImageListNeeded = [&](TObject* Sender, int ImageListTag, TComponent*& ImageList) {
            EXPECT_EQ(Sender, g.Viewer);
            EXPECT_EQ(ImageListTag, 4);
            if (known) ImageList = &icons;
        };
        int index = 0;
        TColor color = clNone;
        // Reading succeeds in both passes: an image list that is not found costs the bullet, not
        // the document.
        ASSERT_TRUE(RVReadRvf(bytes, g.Data(), index, true, nullptr, color));
        ASSERT_EQ(g.Data().ItemCount(), known ? 2 : 1) << "without its list a bullet is dropped";
        if (!known) continue;
        auto& read = dynamic_cast<TRVHotspotItemInfo&>(g.Data().LiveItem(1));
        // The very same list is expected, not a copy: the bullet only points at it, so the list
        // must outlive the document. Here it is declared before the reading viewer.
        EXPECT_EQ(read.ImageList, &icons);
        EXPECT_EQ(read.ImageIndex, 1);
        EXPECT_EQ(read.HotImageIndex, 2);
        g.Viewer->FormatDocument();
        int d = -1;
        ASSERT_TRUE(g.Data().GetItemFirstDrawItem(1, d));
        // The layout uses the image's width from the list, 8, with the spacing on both sides, so
        // the list is really in use after reading.
        EXPECT_EQ(g.Data().DrawItems[d]->Width, 8 + 2 * read.Spacing);
    }
}

} // namespace
