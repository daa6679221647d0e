// A text of everything a document holds, item by item (note bodies
// included), and a comparison of two style sheets: what round trips of
// the engine's formats compare.
#pragma once

#include <typeinfo>

#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/items/RVTextItems.h"
#include "richtext/engine/style/RVStyle.h"

// String tags are quoted and integer tags are not, so the text "5" dumps as '5' and the number 5
// as plain 5, and a round trip that changes the kind of a tag shows up.
inline AnsiString DumpTag(const TRVTag& Tag) {
    if (const auto* text = std::get_if<AnsiString>(&Tag)) return "'" + *text + "'";
    return IntToStr(std::get<int32_t>(Tag));
}

inline AnsiString DumpCheckpoint(const TRVCPInfo* CP) {
    // No checkpoint gives no text at all, while one with an empty name still leaves its " cp("
    // part, so the two stay distinct.
    if (!CP) return "";
    // The two flags are written with nothing between them: name a, tag 5, RaiseEvent 1 and
    // Persistent 0 give " cp(a,5,10)".
    return " cp(" + CP->Name + "," + DumpTag(CP->Tag) + "," + IntToStr(CP->RaiseEvent) +
           IntToStr(CP->Persistent) + ")";
}

inline AnsiString DumpRVData(const TCustomRVData& Data) {
    AnsiString out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = Data.LiveItem(i);
        // The typeid of a reference gives the item's run-time class. Its name depends on the
        // compiler, so compare dumps made by the same build rather than stored text. Item text
        // goes out in hex, which keeps line breaks and unprintable bytes visible on one line.
        out += IntToStr(i) + ": " + typeid(item).name() + " s" + IntToStr(item.StyleNo) + " p" +
               IntToStr(item.ParaNo) + " o" + IntToStr(item.ItemOptions) + " t" + DumpTag(item.Tag) + " h'" +
               item.Hint + "' '" + StringToHex(Data.GetItemText(i)) + "'" +
               DumpCheckpoint(item.Checkpoint.get());
        // This cast and those below are separate tests, not an else chain, so an item adds a part
        // for every listed class it is or derives from.
        if (auto* rect = dynamic_cast<const TRVRectItemInfo*>(&item))
            out += " rect(" + IntToStr(rect->VAlign) + "," + IntToStr(rect->VShift) + "," +
                   IntToStr(rect->VShiftAbs) + "," + IntToStr(rect->Spacing) + "," +
                   IntToStr(rect->Unremovable) + ")";
        if (auto* brk = dynamic_cast<const TRVBreakItemInfo*>(&item))
            out += " break(" + IntToStr(brk->LineWidth) + "," + IntToStr(brk->BreakStyle) + "," +
                   IntToStr(int(brk->Color)) + ")";
        if (auto* tab = dynamic_cast<const TRVTabItemInfo*>(&item))
            out += " tab(" + IntToStr(tab->TextStyleNo) + ")";
        if (auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(&item)) {
            // The picture is saved only to measure it: two images of one class and equal stored
            // size dump alike even if their pixels differ.
            TRVMemoryStream bytes;
            if (pic->Image) pic->Image->SaveToStream(bytes);
            out += " pic(" + (pic->Image ? pic->Image->GraphicClassName() : AnsiString("nil")) + "," +
                   IntToStr(bytes.Size()) + "," + IntToStr(pic->ImageWidth) + "x" +
                   IntToStr(pic->ImageHeight) + "," + IntToStr(pic->Resizable) + IntToStr(pic->NoHtmlSize) +
                   "," + pic->Alt + "," + pic->ImageFileName + "," + IntToStr(pic->MinHeightOnPage) + "," +
                   IntToStr(pic->AnimationInterval) + ")";
        }
        // The image list is identified by its Tag, not its address, with -1 when there is none.
        if (auto* bullet = dynamic_cast<const TRVBulletItemInfo*>(&item))
            out += " bullet(" + IntToStr(int(bullet->ImageList ? bullet->ImageList->Tag : -1)) + "," +
                   IntToStr(bullet->ImageIndex) + "," + IntToStr(bullet->GetImageIndex(true)) + "," +
                   IntToStr(bullet->NoHtmlSize) + "," + bullet->Alt + ")";
        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item))
            out += " marker(" + IntToStr(marker->ListNo) + "," + IntToStr(marker->Level) + "," +
                   IntToStr(marker->StartFrom) + "," + IntToStr(marker->Reset) + "," +
                   IntToStr(marker->Counter) + (marker->OwnIndents ? ",own indents" : "") + ")";
        // The last number is 1 only when the label's owner is the very document being dumped,
        // which for a label in a note is the note's own.
        if (auto* label = dynamic_cast<const TRVLabelItemInfo*>(&item))
            out += " label('" + label->Text + "'," + IntToStr(label->TextStyleNo) + "," +
                   IntToStr(label->MinWidth()) + "," + IntToStr(label->Alignment) + "," +
                   IntToStr(label->ProtectTextStyleNo) + "," + IntToStr(label->OwnerRVData == &Data) + ")";
        if (auto* seq = dynamic_cast<const TRVSeqItemInfo*>(&item))
            out += " seq(" + seq->SeqName + "," + IntToStr(seq->GetNumberType()) + "," +
                   IntToStr(seq->Reset) + "," + IntToStr(seq->StartFrom) + "," + IntToStr(seq->Counter) +
                   ",'" + seq->FormatString + "')";
        // The nested dump numbers its items from 0 again and ends with its own "pending" line
        // before the brace. Document must not be null.
        if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item))
            out += " note{\n" + DumpRVData(*note->Document) + "}";
        out += "\n";
    }
    // Written even for a document with no items, which dumps as "pending count 0" when it has no
    // checkpoint.
    out +=
        "pending" + DumpCheckpoint(Data.PendingCheckpoint.get()) + " count " + IntToStr(Data.CheckpointCount);
    return out;
}

// Empty when the two collections hold styles alike in every property.
inline AnsiString CompareStyles(TCustomRVInfos& A, TCustomRVInfos& B) {
    // Comparing counts first keeps the index below valid in both collections.
    if (A.Count() != B.Count()) return "count " + IntToStr(A.Count()) + " and " + IntToStr(B.Count());
    // Styles are paired by index, so the same styles in another order count as different; only the
    // first mismatch is reported.
    for (int i = 0; i < A.Count(); ++i)
        if (!A.InfoItems(i)->SameAs(*B.InfoItems(i), false, false))
            return "style " + IntToStr(i) + " differs";
    return "";
}
