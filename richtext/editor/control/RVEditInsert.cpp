// The editor's public insertions and style applications: the prologue that
// asks for consent, opens the undo group and deletes the selection, the
// insertion itself through the editing data, the epilogue that reports the
// change; item properties changed with undo and the page-break removal.
#include <fstream>

#include "platform/gui/Mask.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/style/RVStyleTemplates.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVFuncs.h"
#include "richtext/engine/text/RVUni.h"

// Creates the RTF reader on first use and keeps it, so settings such as the base path survive
// between calls. The editor owns the object and callers just borrow it. The result can be null
// when none could be made, which callers test; the next call then tries again.
TRVRTFInsertion* TCustomZoroZudoEdit::GetRTFReadProperties() {
    if (!FRTFReadProperties) FRTFReadProperties = MakeRTFInsertion();
    return FRTFReadProperties.get();
}

// Turns the stored current text style into a real index of a text style, with the current
// paragraph style as context. Code that looks up style properties, as InsertStringTag does, needs
// this number and not the raw CurrentTextStyle.
int TCustomZoroZudoEdit::GetActualCurTextStyleNo() const {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->GetActualCurTextStyleNo();
    const TRVEditRVData& data = *EditData();
    return data.ResolveStyleNo(data.CurrentTextStyle, data.CurrentParaStyle);
}

// Follows an active inplace editor down to the innermost one, so the item may belong to a nested
// document and not to this editor's own data. Returns null when there is no current item.
TCustomRVItemInfo* TCustomZoroZudoEdit::GetCurrentItem() {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->GetCurrentItem();
    int itemNo = GetCurItemNo();
    return itemNo >= 0 ? EditData()->GetItem(itemNo) : nullptr;
}

// Looks at this editor's own data without forwarding to an inplace editor; the public methods
// forward before they get here. A negative caret item, meaning no item at the caret, counts as
// permission.
bool TCustomZoroZudoEdit::CanInsertHere() {
    TRVEditRVData& data = *EditData();
    int itemNo = data.GetCaretItemNo();
    // A read-only paragraph takes nothing.
    return itemNo < 0 || !data.IsParaOptionSet(data.GetItemPara(itemNo), rvpaoReadOnly);
}

// ---------------------------------------------------------------- prologue and epilogue

bool TCustomZoroZudoEdit::BeginInsertion() {
    // Shared start of the simple insertions. False means that no undo group was opened and nothing
    // was deleted, so the caller must return without running its closing steps. After true the
    // caller has to end the group mode and report the change, through EndInsertion or its own
    // guard.
    TRVEditRVData& data = *EditData();
    if (data.PartialSelectedItem || !CanInsertHere()) {
        data.BeepRefusal();
        return false;
    }
    // Asked after the place has been checked, so a caret in a read-only paragraph beeps without
    // bothering the user for consent, and before the undo group, so a refusal leaves no empty
    // group behind.
    if (!CanChange()) return false;
    data.BeginUndoGroup(rvutInsert, true);
    // Group mode stays on past this method, so the deletion of the selection and the insertion
    // that follows are undone as one step.
    data.SetUndoGroupMode(true);
    // Deleting the selection can move the caret into text of another style and change the current
    // style with it. The number is saved here and put back below, so the new content gets the
    // style that was current when the command was given.
    int textStyle = data.CurrentTextStyle;
    // Has to come before the deletion, while the caret still stands where the user left it.
    data.RememberCaretTag();
    if (data.SelectionExists()) data.DeleteSelection();
    data.Deselect(true);
    SetCurTextStyleNo(textStyle);
    return true;
}

// Closing half of BeginInsertion for insertions that repaint here. The group mode ends before
// Change, so whatever reacts to the change finds the undo group closed and the new content already
// painted.
void TCustomZoroZudoEdit::EndInsertion() {
    EditData()->SetUndoGroupMode(false);
    Invalidate();
    Update();
    Change();
}

namespace {

// The data's text-insertion flag around a text insertion.
class TTextInsertion {
public:
    // Sets the flag for the lifetime of the object, so early returns and exceptions clear it too.
    // The methods below declare it before their closing guard; locals are destroyed in reverse
    // order, so Change still runs with the flag set.
    explicit TTextInsertion(TRVEditRVData& Data) : FData(Data) { FData.EditStates |= rvesControlInsertsText; }
    ~TTextInsertion() { FData.EditStates &= ~TRVEditStates(rvesControlInsertsText); }

private:
    TRVEditRVData& FData;
};

} // namespace

// Returns false when the insertion was refused. CaretBefore is handed to the data's own insertion,
// which does the actual work between prologue and guard.
bool TCustomZoroZudoEdit::InsertText(const AnsiString& Text, bool CaretBefore) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertText(Text, CaretBefore);
    TRVEditRVData& data = *EditData();
    TTextInsertion flag(data);
    if (!BeginInsertion()) return false;
    // Created after BeginInsertion has succeeded, since a refused insertion has no group to close
    // and no change to report. Unlike EndInsertion it requests no repaint.
    TScopeGuard end([&] {
        data.SetUndoGroupMode(false);
        Change();
    });
    data.InsertText(Text, true, CaretBefore);
    return true;
}

bool TCustomZoroZudoEdit::InsertTextW(const AnsiString& Text) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertTextW(Text);
    TRVEditRVData& data = *EditData();
    TTextInsertion flag(data);
    if (!BeginInsertion()) return false;
    TScopeGuard end([&] {
        data.SetUndoGroupMode(false);
        Change();
    });
    // Done after the prologue for two reasons: a refused insertion must not alter the current
    // style, and the prologue ends by restoring the style it saved at its start.
    SwitchToUnicodeStyle();
    data.InsertTextW(Text, true, false);
    return true;
}

// A refused insertion returns true here, where InsertText returns false, so true does not prove
// that text was inserted. Once the prologue has passed, the result is that of reading and
// inserting the file.
bool TCustomZoroZudoEdit::InsertTextFromFile(const AnsiString& FileName) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertTextFromFile(FileName);
    TRVEditRVData& data = *EditData();
    TTextInsertion flag(data);
    if (!BeginInsertion()) return true;
    TScopeGuard end([&] {
        data.SetUndoGroupMode(false);
        Change();
    });
    return data.InsertTextFromFile(FileName, false, false);
}

// Inserts the text as one item carrying Tag, built here and placed at the caret, instead of going
// through the data's plain text insertion.
bool TCustomZoroZudoEdit::InsertStringTag(const AnsiString& Text, const TRVTag& Tag) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertStringTag(Text, Tag);
    TRVEditRVData& data = *EditData();
    TTextInsertion flag(data);
    if (!BeginInsertion()) return false;
    TScopeGuard end([&] {
        data.SetUndoGroupMode(false);
        Change();
    });
    int styleNo = data.CurrentTextStyle;
    auto item = data.CreateTextItem(Tag, data.CurrentParaStyle, false, false, styleNo);
    TRVStyle* style = Style();
    // Tabs become spaces because the string goes into a single text item. The width comes from the
    // style when it is positive; with no style, or a value of 0 or less, it is 8.
    AnsiString text = ExpandTabs(Text, style && style->SpacesInTab > 0 ? style->SpacesInTab : 8);
    // The item keeps the requested style number, but whether its text must be Unicode depends on
    // the style that number resolves to.
    int actual = GetActualCurTextStyleNo();
    if (style && style->TextStyles().GetItem(actual)->Unicode) {
        // The bytes and the item's Unicode option must change together: converted bytes without
        // the option would be read as single-byte text, and the option without conversion would
        // pair up unrelated characters. The code page is that of the resolved style.
        text = AnsiToRawUnicode(unsigned(data.GetStyleCodePage(actual)), text);
        item->ItemOptions |= ioUnicodeText;
    }
    AnsiString split;
    return data.InsertItemAtCaret(std::move(item), text, false, false, false, split);
}

// A tab is an item of its own with an empty text. Its StyleNo holds the kind of item, so the text
// style that formats it is kept separately in TextStyleNo.
bool TCustomZoroZudoEdit::InsertTab() {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertTab();
    TRVEditRVData& data = *EditData();
    if (!BeginInsertion()) return false;
    TScopeGuard end([&] { EndInsertion(); });
    auto tab = std::make_unique<TRVTabItemInfo>(&data);
    tab->StyleNo = rvsTab;
    tab->TextStyleNo = data.CurrentTextStyle;
    AnsiString text, split;
    return data.InsertItemAtCaret(std::move(tab), text, false, false, false, split);
}

// Takes ownership of Graphic in every case: it moves into the new item or to the inplace editor,
// and a refused insertion destroys it on return. Name becomes the item's text.
bool TCustomZoroZudoEdit::InsertPicture(const AnsiString& Name, std::unique_ptr<TRVGraphic> Graphic,
                                        TRVVAlign VAlign) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor())
        return inner->InsertPicture(Name, std::move(Graphic), VAlign);
    TRVEditRVData& data = *EditData();
    if (!BeginInsertion()) return false;
    TScopeGuard end([&] { EndInsertion(); });
    auto item = std::make_unique<TRVGraphicItemInfo>(&data, std::move(Graphic), VAlign);
    AnsiString text = Name, split;
    return data.InsertItemAtCaret(std::move(item), text, false, false, false, split);
}

// ---------------------------------------------------------------- documents

bool TCustomZoroZudoEdit::InsertDocument(TStream& Stream, bool Rtf) {
    // Common path of the native and RTF insertions; both public callers have already forwarded to
    // an inplace editor. False means the document could not be read or inserted. A refused edit
    // gives true, so a caller that tries another format after false does not ask or beep again.
    TRVEditRVData& data = *EditData();
    if (!CanChange()) return true;
    if (data.PartialSelectedItem || !CanInsertHere()) {
        data.BeepRefusal();
        return true;
    }
    // Checked before the group is opened and the selection deleted, because without a reader the
    // RTF branch could do nothing afterwards.
    if (Rtf && !GetRTFReadProperties()) return false;
    // Native data is read whole before the selection goes: data the reader
    // refuses leaves everything as it was, for the caller to try another
    // format.
    std::unique_ptr<TRVFReader> read;
    if (!Rtf && !(read = data.ReadRvfForInsertion(Stream))) return false;
    data.BeginUndoGroup(rvutInsert, true);
    data.SetUndoGroupMode(true);
    TScopeGuard end([&] {
        data.SetUndoGroupMode(false);
        Change();
    });
    if (data.SelectionExists()) data.DeleteSelection();
    // The two formats differ in timing: RTF is parsed from the stream at this point, with the
    // selection already gone, while native data was parsed above and is just placed here.
    return Rtf ? data.InsertRtfAtCaret(Stream) : data.InsertReadRvf(*read);
}

bool TCustomZoroZudoEdit::InsertRVFFromStream(TStream& Stream) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertRVFFromStream(Stream);
    return InsertDocument(Stream, false);
}

bool TCustomZoroZudoEdit::InsertRTFFromStream(TStream& Stream) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertRTFFromStream(Stream);
    return InsertDocument(Stream, true);
}

// Loads the whole file into memory and continues as a stream insertion. A file that cannot be read
// and an exception thrown on the way both end as false.
bool TCustomZoroZudoEdit::InsertRVFFromFile(const AnsiString& FileName) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertRVFFromFile(FileName);
    try {
        TRVMemoryStream stream;
        if (!ReadFileToStream(FileName, stream)) return false;
        return InsertRVFFromStream(stream);
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomZoroZudoEdit::InsertRTFFromFile(const AnsiString& FileName) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) return inner->InsertRTFFromFile(FileName);
    // Fetched outside the try block so that the handler below can still store an error code in it.
    TRVRTFInsertion* reader = GetRTFReadProperties();
    if (!reader) return false;
    try {
        TRVMemoryStream stream;
        if (!ReadFileToStream(FileName, stream)) return false;
        size_t slash = FileName.find_last_of('/');
        // Gives the reader the file's folder with its final slash: for "docs/a.rtf" the slash is
        // at 4 and the first 5 characters, "docs/", are kept. A name without a slash gives an
        // empty path.
        reader->SetBasePath(slash == AnsiString::npos ? AnsiString() : FileName.substr(0, slash + 1));
        // The reader outlives this call, so the path is cleared on every way out; otherwise a
        // later insertion from a stream would still use this file's folder.
        TScopeGuard clear([reader] { reader->SetBasePath(AnsiString()); });
        return InsertRTFFromStream(stream);
    } catch (const std::exception&) {
        reader->SetErrorCode(8);
        return false;
    }
}

// ---------------------------------------------------------------- styles

void TCustomZoroZudoEdit::ApplyTextStyle(int StyleNo) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->ApplyTextStyle(StyleNo);
        return;
    }
    if (!CanChange()) return;
    TRVEditRVData& data = *EditData();
    TRVStyle* style = Style();
    // The data calls this for the styles it converts. Keeping the old number is limited to text:
    // when the call is not for text, even a protected style gives way to the new one. The range
    // test keeps negative or unknown numbers away from the style list.
    data.CurStyleConversion = [style](int OldStyle, int, int UserData, bool AppliedToText, int& NewStyleNo,
                                      bool) {
        // A protected style keeps its number in text.
        bool keep = AppliedToText && style && OldStyle >= 0 && OldStyle < style->TextStyles().Count() &&
                    (style->TextStyles().GetItem(OldStyle)->Protection & rvprStyleProtect);
        NewStyleNo = keep ? OldStyle : UserData;
    };
    // The conversion is a member of the data and would outlast this call, so it is removed even if
    // the application throws. The other conversions below are cleared the same way.
    TScopeGuard clear([&data] { data.CurStyleConversion = nullptr; });
    data.ApplyTextStyleToSelection(StyleNo, 1, false);
    Invalidate();
}

// Lets the OnStyleConversion handler choose the new style for each old one; UserData is passed for
// the handler's own use. Without a handler nothing happens.
void TCustomZoroZudoEdit::ApplyStyleConversion(int UserData) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->ApplyStyleConversion(UserData);
        return;
    }
    if (!OnStyleConversion) return;
    TRVEditRVData& data = *EditData();
    // Consent is asked just when there is a selection, since without one there is no selected text
    // to restyle.
    if (data.SelectionExists() && !CanChange()) return;
    data.CurStyleConversion = [this](int OldStyle, int, int Value, bool AppliedToText, int& NewStyleNo,
                                     bool) {
        OnStyleConversion(this, OldStyle, Value, AppliedToText, NewStyleNo);
    };
    TScopeGuard clear([&data] { data.CurStyleConversion = nullptr; });
    data.ApplyTextStyleToSelection(UserData, 3, false);
    Invalidate();
}

// Needs no conversion callback, as the same paragraph style goes to the whole selection. The undo
// group is opened here, after consent.
void TCustomZoroZudoEdit::ApplyParaStyle(int ParaNo) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->ApplyParaStyle(ParaNo);
        return;
    }
    if (!CanChange()) return;
    TRVEditRVData& data = *EditData();
    data.BeginUndoGroup(rvutPara, true);
    data.ApplyParaStyleToSelection(ParaNo, 0);
    Invalidate();
}

void TCustomZoroZudoEdit::ApplyParaStyleConversion(int UserData) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->ApplyParaStyleConversion(UserData);
        return;
    }
    // The handler is tested first, so an editor without one does not ask for consent in vain.
    if (!OnParaStyleConversion || !CanChange()) return;
    TRVEditRVData& data = *EditData();
    data.BeginUndoGroup(rvutPara, true);
    data.CurStyleConversion = [this](int OldStyle, int, int Value, bool AppliedToText, int& NewStyleNo,
                                     bool) {
        OnParaStyleConversion(this, OldStyle, Value, AppliedToText, NewStyleNo);
    };
    TScopeGuard clear([&data] { data.CurStyleConversion = nullptr; });
    data.ApplyParaStyleToSelection(UserData, 2);
    Invalidate();
}

namespace {

// Checks the upper bound alone, because a negative number is valid here and means removing the
// template. With 3 templates, -1 to 2 pass and 3 fails.
bool IsStyleTemplate(TRVStyle& Style, int TemplateNo) {
    return TemplateNo < Style.StyleTemplates().Count();
}

// The text style StyleNo with template TemplateNo applied (none when
// negative), found among the text styles or added to them.
int TextStyleWithTemplate(TRVStyle& Style, int StyleNo, int ParaNo, int TemplateNo, bool AppliedToText) {
    TFontInfos& styles = Style.TextStyles();
    // Anything that cannot be converted comes back unchanged, so the caller can use the result as
    // the new style number without testing it.
    if (StyleNo < 0 || StyleNo >= styles.Count() || !IsStyleTemplate(Style, TemplateNo)) return StyleNo;
    if (styles.GetItem(StyleNo)->Protection & rvprStyleProtect) return StyleNo;
    // The template is applied to a copy outside the list. Changing the listed style directly would
    // restyle all other text that uses it.
    TFontInfo copy(nullptr);
    copy.Assign(styles.GetItem(StyleNo));
    const TCustomRVParaInfo* para =
        ParaNo >= 0 && ParaNo < Style.ParaStyles().Count() ? Style.ParaStyles().GetItem(ParaNo) : nullptr;
    if (TemplateNo < 0)
        Style.StyleTemplates().ResetTextStyle(copy, para);
    else
        Style.StyleTemplates().GetItem(TemplateNo)->ApplyToTextStyle(copy, para, !AppliedToText);
    // An equal style already in the list is reused, so applying a template repeatedly does not
    // grow the list. If none matches, the copy is appended: with 5 styles, the new one gets number
    // 5.
    int found = styles.FindMatchingStyle(StyleNo, copy, AllTextStyleProperties);
    if (found >= 0) return found;
    TFontInfo* added = styles.Add();
    added->Assign(&copy);
    added->StyleTemplateId = copy.StyleTemplateId;
    added->Standard = false;
    return styles.Count() - 1;
}

// Paragraph counterpart of TextStyleWithTemplate, with the same rules: unusable or protected
// styles return their own number, a negative template resets, and a matching style is preferred to
// a new one.
int ParaStyleWithTemplate(TRVStyle& Style, int ParaNo, int TemplateNo) {
    TParaInfos& styles = Style.ParaStyles();
    if (ParaNo < 0 || ParaNo >= styles.Count() || !IsStyleTemplate(Style, TemplateNo)) return ParaNo;
    if (styles.GetItem(ParaNo)->Options & rvpaoStyleProtect) return ParaNo;
    TParaInfo copy(nullptr);
    copy.Assign(styles.GetItem(ParaNo));
    if (TemplateNo < 0)
        Style.StyleTemplates().ResetParaStyle(copy);
    else
        Style.StyleTemplates().GetItem(TemplateNo)->ApplyToParaStyle(copy, true);
    int found = styles.FindMatchingStyle(ParaNo, copy, AllParaStyleProperties);
    if (found >= 0) return found;
    TParaInfo* added = styles.Add();
    added->Assign(&copy);
    added->StyleTemplateId = copy.StyleTemplateId;
    added->Standard = false;
    return styles.Count() - 1;
}

} // namespace

void TCustomZoroZudoEdit::ApplyTextStyleTemplate(int TemplateNo, bool ToWholeParagraphs) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->ApplyTextStyleTemplate(TemplateNo, ToWholeParagraphs);
        return;
    }
    if (!CanChange()) return;
    TRVEditRVData& data = *EditData();
    TRVStyle* style = Style();
    data.BeginUndoGroup(rvutPara, true);
    data.CurStyleConversion = [style](int OldStyle, int ParaNo, int UserData, bool AppliedToText,
                                      int& NewStyleNo, bool) {
        // Passes ParaNo on because the paragraph's style takes part in working out what the
        // template gives to the text. TemplateNo arrives as UserData.
        NewStyleNo = TextStyleWithTemplate(*style, OldStyle, ParaNo, UserData, AppliedToText);
    };
    TScopeGuard clear([&data] { data.CurStyleConversion = nullptr; });
    data.ApplyTextStyleToSelection(TemplateNo, 5, ToWholeParagraphs);
    Invalidate();
}

void TCustomZoroZudoEdit::ApplyParaStyleTemplate(int TemplateNo) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->ApplyParaStyleTemplate(TemplateNo);
        return;
    }
    if (!CanChange()) return;
    TRVEditRVData& data = *EditData();
    TRVStyle* style = Style();
    data.BeginUndoGroup(rvutPara, true);
    data.CurStyleConversion = [style](int OldStyle, int, int UserData, bool, int& NewStyleNo, bool) {
        NewStyleNo = ParaStyleWithTemplate(*style, OldStyle, UserData);
    };
    TScopeGuard clear([&data] { data.CurStyleConversion = nullptr; });
    data.ApplyParaStyleToSelection(TemplateNo, 4);
    Invalidate();
}

// ---------------------------------------------------------------- item properties

bool TCustomZoroZudoEdit::SetItemExtraIntPropertyEd(int ItemNo, int Prop, int Value, bool AutoReformat) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor())
        return inner->SetItemExtraIntPropertyEd(ItemNo, Prop, Value, AutoReformat);
    TRVEditRVData& data = *EditData();
    int old;
    // Consent comes last in the chain, so the user is not asked about a change that would not take
    // place.
    if (ItemNo < 0 || ItemNo >= data.ItemCount() || !data.GetItemExtraIntProperty(ItemNo, Prop, old) ||
        old == Value || !CanChange())
        return false;
    data.BeginUndoGroup(rvutModifyItem, true);
    int width = 0;
    // The width has to be measured before the property changes, as EndItemModify compares it with
    // the new one. Without AutoReformat neither layout nor change report happens here, and both
    // are left to the caller.
    if (AutoReformat) BeginItemModify(ItemNo, width);
    data.UndoableSetExtraIntProperty(ItemNo, Prop, Value);
    if (AutoReformat) {
        EndItemModify(ItemNo, width);
        Change();
    }
    return true;
}

bool TCustomZoroZudoEdit::SetItemExtraStrPropertyEd(int ItemNo, int Prop, const AnsiString& Value,
                                                    bool AutoReformat) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor())
        return inner->SetItemExtraStrPropertyEd(ItemNo, Prop, Value, AutoReformat);
    TRVEditRVData& data = *EditData();
    AnsiString old;
    if (ItemNo < 0 || ItemNo >= data.ItemCount() || !data.GetItemExtraStrProperty(ItemNo, Prop, old) ||
        old == Value || !CanChange())
        return false;
    data.BeginUndoGroup(rvutModifyItem, true);
    data.UndoableSetExtraStrProperty(ItemNo, Prop, Value);
    // A string property is not followed by a new layout here; AutoReformat just decides whether
    // the change is reported.
    if (AutoReformat) Change();
    return true;
}

bool TCustomZoroZudoEdit::SetCurrentItemExtraStrProperty(int Prop, const AnsiString& Value,
                                                         bool AutoReformat) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor())
        return inner->SetCurrentItemExtraStrProperty(Prop, Value, AutoReformat);
    // With no current item the number is negative, and the range test of the called method turns
    // that into false.
    return SetItemExtraStrPropertyEd(GetCurItemNo(), Prop, Value, AutoReformat);
}

// First half of a pair around an item change: stores the minimum width of the item's paragraph in
// Data, which the caller hands unchanged to EndItemModify.
void TCustomZoroZudoEdit::BeginItemModify(int ItemNo, int& Data) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->BeginItemModify(ItemNo, Data);
        return;
    }
    Data = EditData()->MeasureParaMinWidth(ItemNo);
}

void TCustomZoroZudoEdit::EndItemModify(int ItemNo, int Data) {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->EndItemModify(ItemNo, Data);
        return;
    }
    TRVEditRVData& data = *EditData();
    int now = data.MeasureParaMinWidth(ItemNo);
    // Taken before formatting, which rebuilds the drawn items, so the caret can be put back at the
    // same item and offset afterwards.
    int offs = data.GetCaretItemOffset(), caretItem = data.GetCaretItemNo();
    // The whole document is laid out again when this paragraph may have set the document's width
    // or now exceeds it. With a width of 600, a change from 600 to 400 or from 500 to 700 is full,
    // while 300 to 400 reformats the paragraph alone.
    bool full = now != Data && (Data >= data.DocumentWidth || now > data.DocumentWidth);
    int first, last, firstDraw;
    data.ExpandToParas(ItemNo, ItemNo, first, last);
    // Items without drawn counterparts have no place to start a partial layout from, so they take
    // the full one too.
    if (full || !data.GetItemFirstDrawItem(first, firstDraw)) {
        data.Format();
        Invalidate();
    } else {
        data.FormatParasOfDrawItems(firstDraw, data.GetItemLastDrawItem(last), false, 0);
    }
    if (caretItem >= 0) data.PlaceCaret(caretItem, offs, true);
}

void TCustomZoroZudoEdit::RemoveCurrentPageBreak() {
    // A cell's paragraphs have no page breaks of their own.
    if (GetInplaceEditor()) {
        ++BeepCount;
        ::Beep();
        return;
    }
    TRVEditRVData& data = *EditData();
    int itemNo = data.GetCaretItemNo();
    if (itemNo < 0 || !CanChange()) return;
    int first = data.GetFirstParaItem(itemNo);
    // The break belongs to the first item of the paragraph, wherever in it the caret stands. If it
    // is not set, the method leaves before opening an undo group.
    if (!data.LiveItem(first).GetPageBreakBefore()) return;
    data.BeginUndoGroup(rvutRemovePageBreak, true);
    data.UndoableSetPageBreakBefore(first, false);
    Change();
    Invalidate();
}
