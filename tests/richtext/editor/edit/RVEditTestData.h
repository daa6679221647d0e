// What the editing data's tests share: an editor stand-in that records what
// the data tells it, a top-level editing document with a view's geometry on
// the fixed-metrics canvas, a style sheet with the styles the caret and the
// primitives care about, and a document written out item by item.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/TestCanvases.h"
#include "richtext/editor/edit/RVERVData.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/viewdata/RVControlHost.h"

// The answers a test may vary (ReadOnly, Options, Focused, CustomCaretInterval) are plain fields
// to set. The rest record what arrived: counters only grow, so a test compares against a value
// taken beforehand, while Modified, CaretShown and ShownCaret hold the latest state.
class TFakeEditor : public TRVEditorLink {
public:
    // Not owned. DoChange with ClearRedo and both style setters use it without a null check, so it
    // has to point at the live data before the first edit and be set again whenever a test
    // replaces the data object.
    TRVEditRVData* Data = nullptr;
    bool ReadOnly = false;
    TRVEditorOptions Options = RVDefaultEditorOptions;
    bool Focused = true;
    int CustomCaretInterval = 0;
    bool Modified = false;
    int Changes = 0;
    int CaretMoves = 0;
    int TextStyleEvents = 0;
    int ParaStyleEvents = 0;
    int Beeps = 0;
    bool CaretShown = false;
    TRect ShownCaret;

    bool IsReadOnly() const override { return ReadOnly; }
    TRVEditorOptions GetEditorOptions() const override { return Options; }
    bool IsFocused() const override { return Focused; }
    bool IsDestroying() const override { return false; }
    int GetCustomCaretInterval() const override { return CustomCaretInterval; }
    void SetModified(bool Value) override { Modified = Value; }
    // The redo list goes only when the caller asks for it; a change reported with false is counted
    // and sets Modified but leaves redo intact.
    void DoChange(bool ClearRedo) override {
        Modified = true;
        ++Changes;
        if (ClearRedo) Data->RedoList->Clear();
    }
    void DoCaretMove() override { ++CaretMoves; }
    // The current style is kept in the data, not here. Setting the number already current counts
    // no event unless rvesStylesAnnounceAgain is set: with style 1 current, a call with 1 adds
    // nothing, and the same call with the flag set adds one.
    void SetCurTextStyleNo(int Value) override {
        if (Value != Data->CurrentTextStyle || (Data->EditStates & rvesStylesAnnounceAgain)) {
            Data->CurrentTextStyle = Value;
            ++TextStyleEvents;
        }
        // The flag is used up here even if the number changed anyway. SetCurParaStyleNo reads the
        // same flag without clearing it, so a paragraph call has to come before the text call to
        // be announced again.
        Data->EditStates &= ~TRVEditStates(rvesStylesAnnounceAgain);
    }
    void SetCurParaStyleNo(int Value) override {
        if (Value != Data->CurrentParaStyle || (Data->EditStates & rvesStylesAnnounceAgain)) {
            Data->CurrentParaStyle = Value;
            ++ParaStyleEvents;
        }
    }
    // HideSystemCaret leaves ShownCaret as it was, so the rectangle is current only while
    // CaretShown is true.
    void ShowSystemCaret(const TRect& Rect) override {
        CaretShown = true;
        ShownCaret = Rect;
    }
    void HideSystemCaret() override { CaretShown = false; }
    void Beep() override { ++Beeps; }
    bool ItemTextEdit(const AnsiString&, TCustomRVData*, int, TRVTag&, int&) override { return false; }
};

// The control side of a document without a window: a client area of
// Width x Height on a canvas, no margins, an editor's flags.
class TTestHost : public IRVControlHost {
public:
    TRVControlSettings Config;
    TRVControlEvents Handlers;
    TObject Control;
    TCanvas* DrawCanvas = nullptr;
    int Width = 200;
    int Height = 100;
    // Zero until the first UpdateScrollBars call, which is the only place that sets them.
    int AreaWidth = 0, AreaHeight = 0;

    TTestHost() {
        Config.LeftMargin = Config.RightMargin = Config.TopMargin = Config.BottomMargin = 0;
        Config.Flags = RVEditorControlFlags;
    }
    TRVControlSettings& Settings() override { return Config; }
    TRVControlEvents& Events() override { return Handlers; }
    TObject* Sender() override { return &Control; }
    // Answers true although there is none; the window operations further down, such as Invalidate,
    // SetFocus and SetTimer, have empty bodies.
    bool HasWindow() const override { return true; }
    bool Destroying() const override { return false; }
    int ClientWidth() const override { return Width; }
    int ClientHeight() const override { return Height; }
    // Both positions stay 0 because VScrollTo and HScrollTo do nothing. A request to scroll is
    // accepted, yet cannot be seen in the position afterwards.
    int HScrollPosition() const override { return 0; }
    int VScrollPosition() const override { return 0; }
    int VSmallStep() const override { return 10; }
    int DocumentAreaWidth() const override { return AreaWidth; }
    int DocumentAreaHeight() const override { return AreaHeight; }
    bool VScrollVisible() const override { return false; }
    // Keeps the reported size so that DocumentAreaWidth and DocumentAreaHeight answer with it, as
    // a real control's scroll ranges would.
    void UpdateScrollBars(int W, int H, bool, bool) override {
        AreaWidth = W;
        AreaHeight = H;
    }
    void VScrollTo(int, bool) override {}
    void HScrollTo(int) override {}
    void SetVSmallStep(int) override {}
    TCanvas* Canvas() override { return DrawCanvas; }
    void Invalidate() override {}
    void InvalidateRect(const TRect&) override {}
    void Update() override {}
    void SetFocus() override {}
    bool FocusNextControl(bool) override { return false; }
    void SetCursor(TCursor) override {}
    void ShowHint(const AnsiString&) override {}
    void SetTimer(unsigned, unsigned) override {}
    void KillTimer(unsigned) override {}
};

// Bases are constructed in the order they are listed, so inheriting this first makes TestHost
// exist before TRVEditRVData's constructor takes a reference to it, and outlive that base on
// destruction. As a member of TTestEditData it would be built too late.
struct TTestHostHolder {
    TTestHost TestHost;
};

// An editing document as an editor control's would be, without a window.
class TTestEditData : private TTestHostHolder, public TRVEditRVData {
public:
    // Style and canvas are filled in after the base constructor has run, so that constructor still
    // meets a null DrawCanvas. Both are passed as plain pointers and stay the caller's to delete.
    TTestEditData(TRVStyle* AStyle, TCanvas* ACanvas, TRVEditorLink* AEditor)
        : TRVEditRVData(TestHost, AEditor) {
        TestHost.Config.Style = AStyle;
        TestHost.DrawCanvas = ACanvas;
    }
    TRVControlSettings& Config() { return TestHost.Config; }
    // References into the host, so assigning Width on the data changes what ClientWidth answers.
    int& Width = TestHost.Width;
    int& Height = TestHost.Height;
};

// Text styles: 0 and 1 plain, 2 a hyperlink, 3 kept from automatic
// switching, 4 Unicode. Paragraph styles: 0 and 1 plain, 2 protected.
// Characters are 8 pixels wide, lines 14 high.
inline std::unique_ptr<TRVStyle> MakeEditStyle() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    // Cleared first so that the numbers count from 0 whatever the constructor put there. Tests
    // name styles by number, so the order of the Add calls matters and a new style belongs at the
    // end.
    style->TextStyles().Clear();
    style->TextStyles().Add();
    style->TextStyles().Add()->Style = TFontStyles(fsBold);
    TFontInfo* link = style->TextStyles().Add();
    link->Jump = true;
    link->HoverColor = clRed;
    style->TextStyles().Add()->Protection = rvprDoNotAutoSwitch;
    style->TextStyles().Add()->Unicode = true;
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    // One character's width on the fixed-metrics canvas.
    style->ParaStyles().Add()->FirstIndent = 8;
    style->ParaStyles().Add()->Options = rvpaoStyleProtect;
    return style;
}

// Everything undo must give back, item by item.
inline std::vector<std::string> ItemStates(const TCustomRVData& Data) {
    std::vector<std::string> out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = Data.LiveItem(i);
        std::ostringstream s;
        // The type name's spelling depends on the compiler, so these strings are for comparing two
        // snapshots of one run, not for literal expectations. After the name, a text "abc" in text
        // style 0 and paragraph style 1, with no options and tag 7, reads " s0 p1 o0 'abc' t7".
        s << typeid(item).name() << " s" << item.StyleNo << " p" << item.ParaNo << " o"
          << int(item.ItemOptions) << " '" << Data.GetItemText(i) << "'";
        // The tag is a variant. Quotes around a string tag keep the number 7 and the text '7'
        // apart.
        if (const auto* n = std::get_if<int32_t>(&item.Tag))
            s << " t" << *n;
        else
            s << " t'" << std::get<AnsiString>(item.Tag) << "'";
        if (item.Checkpoint) s << " cp'" << item.Checkpoint->Name << "'" << item.Checkpoint->Persistent;
        // Left unset on purpose: it is read only after GetExtraIntProperty has returned true, so a
        // property the item lacks leaves no trace in the string instead of a zero.
        int value;
        if (item.GetExtraIntProperty(rvepUnremovable, value)) s << " u" << value;
        if (item.GetExtraIntProperty(rvepSpacing, value)) s << " sp" << value;
        s << " a" << item.GetAssociatedTextStyleNo();
        out.push_back(s.str());
    }
    // The document's own checkpoint state goes last, and is written even for a document without
    // items.
    std::ostringstream end;
    end << "checkpoints " << Data.CheckpointCount << (Data.PendingCheckpoint ? " pending" : "");
    out.push_back(end.str());
    return out;
}

// The drawing items as "item:offs+length left,top widthxheight".
inline std::vector<std::string> DrawStates(const TCustomRVFormattedData& Data) {
    std::vector<std::string> out;
    for (int i = 0; i < Data.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& d = *Data.DrawItems[i];
        std::ostringstream s;
        // A piece of item 0 with Offs 1 and Length 3, at 0,0, 24 wide and 14 high and starting a
        // line, reads "0:1+3 0,0 24x14 N".
        s << d.ItemNo << ':' << d.Offs << '+' << d.Length << ' ' << d.Left << ',' << d.Top << ' ' << d.Width
          << 'x' << d.Height << (d.FromNewLine ? " N" : "");
        // A marker's number, which its width follows.
        if (const auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&Data.LiveItem(d.ItemNo)))
            s << " '" << marker->DisplayString << "'";
        out.push_back(s.str());
    }
    return out;
}
