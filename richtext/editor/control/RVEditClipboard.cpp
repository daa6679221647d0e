// Cut and paste: the clipboard formats the editor reads, in the order it
// prefers them, each inserted through the editor's insertions; a block
// that claims more bytes than it holds is refused, and native data the
// reader refuses gives way to the next format.
#include <algorithm>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/DropFiles.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/engine/view/RVClipFormats.h"

// The command goes down through nested in-place editors until one has no further editor open, and
// only that one cuts its own selection.
void TCustomZoroZudoEdit::CutSelection() {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->CutSelection();
        return;
    }
    // Asked before the copy, so a refused cut leaves the clipboard's content alone too.
    if (!CanChange()) return;
    // Nothing leaves the document that the clipboard did not take.
    if (!CopySelection()) return;
    DeleteSelection();
    Invalidate();
}

// Tells only whether one of the listed formats is on the clipboard; whether the editor is
// read-only is asked in CanPasteFormat. A clipboard that raises its exception counts as holding
// nothing.
bool TCustomZoroZudoEdit::CanPaste() {
    // Comes before the list is built, because the list copies the values of ClipboardFormatRTF and
    // ClipboardFormatRVF.
    RegisterClipboardFormats();
    try {
        TClipboard* clipboard = Clipboard();
        for (TClipFormat format : {CF_TEXT, CF_UNICODETEXT, CF_BITMAP, CF_METAFILEPICT, CF_HDROP,
                                   ClipboardFormatRTF, ClipboardFormatRVF})
            if (clipboard->HasFormat(format)) return true;
    } catch (const EClipboardException&) {
    }
    return false;
}

// A Format of 0 asks for any format Paste can use. One outside the known list is answered false
// even when the clipboard holds it, since Paste has no branch for it.
bool TCustomZoroZudoEdit::CanPasteFormat(TClipFormat Format) {
    if (GetReadOnly()) return false;
    if (Format == 0) return CanPaste();
    RegisterClipboardFormats();
    const TClipFormat known[] = {CF_TEXT,  CF_BITMAP,          CF_METAFILEPICT,   CF_UNICODETEXT,
                                 CF_HDROP, ClipboardFormatRTF, ClipboardFormatRVF};
    if (std::find(std::begin(known), std::end(known), Format) == std::end(known)) return false;
    try {
        return Clipboard()->HasFormat(Format);
    } catch (const EClipboardException&) {
        return false;
    }
}

void TCustomZoroZudoEdit::Paste() {
    if (TCustomZoroZudoEdit* inner = GetInplaceEditor()) {
        inner->Paste();
        return;
    }
    if (!CanChange()) return;
    RegisterClipboardFormats();
    try {
        bool doDefault = true;
        // The handler may paste by itself and clear doDefault to stop the rest. It is given the
        // root editor as sender, also when the paste happens in a cell's in-place editor.
        if (OnPaste) OnPaste(GetRootEditor(), doDefault);
        if (!doDefault) return;
        TClipboard* clipboard = Clipboard();
        // Native data the reader refuses changed nothing: the next format
        // holds the same content.
        const bool native = clipboard->HasFormat(ClipboardFormatRVF);
        if (native && PasteRVF()) return;
        if (clipboard->HasFormat(ClipboardFormatRTF) && PasteRTF()) return;
        bool hasText = clipboard->HasFormat(CF_TEXT);
        // The current text style picks between the two text formats. With both on the clipboard, a
        // Unicode style takes PasteTextW and any other style takes PasteText; with CF_UNICODETEXT
        // alone, PasteTextW is taken whatever the style.
        bool unicodeStyle = Style()->TextStyles().GetItem(GetActualCurTextStyleNo())->Unicode;
        if (clipboard->HasFormat(CF_UNICODETEXT) && (unicodeStyle || !hasText))
            PasteTextW();
        else if (hasText)
            PasteText();
        else if (!PasteGraphicFiles(false)) {
            // Pictures are tried only after text and files. The beep in the last branch is for
            // native data that was refused with no other format to take its place; a clipboard
            // with none of these formats stays silent.
            if (clipboard->HasFormat(CF_BITMAP))
                PasteBitmap(false);
            else if (clipboard->HasFormat(CF_METAFILEPICT))
                PasteMetafile(false);
            else if (native)
                EditData()->BeepRefusal();
        }
    } catch (const std::exception&) {
        // An exception from the handler, a reader or an insertion ends here as a beep and does not
        // reach the caller of Paste.
        EditData()->BeepRefusal();
    }
}

bool TCustomZoroZudoEdit::PasteRVF() {
    TClipboard* clipboard = Clipboard();
    HGLOBAL block = clipboard->GetAsHandle(ClipboardFormatRVF);
    if (!block) return false;
    // The length first; a block shorter than it claims is refused whole.
    std::optional<TBytes> rvf = ReadSizedBlock(*block);
    if (!rvf) return false;
    TRVMemoryStream stream;
    if (!rvf->empty()) stream.WriteBuffer(rvf->data(), int64_t(rvf->size()));
    // Writing leaves the position at the end, and the reader starts from the current one.
    stream.SetPosition(0);
    return InsertRVFFromStream(stream);
}

// True means that a block was there and was handed to the reader, and Paste then looks at no
// further format. False comes only from a missing block.
bool TCustomZoroZudoEdit::PasteRTF() {
    TClipboard* clipboard = Clipboard();
    HGLOBAL block = clipboard->GetAsHandle(ClipboardFormatRTF);
    if (!block) return false;
    TRVRTFInsertion* reader = GetRTFReadProperties();
    TRVMemoryStream stream;
    if (!block->empty()) stream.WriteBuffer(block->data(), int64_t(block->size()));
    stream.SetPosition(0);
    if (reader) reader->SetBasePath(GetHTMLSourceURL());
    // The base path belongs to this one paste. The guard empties it even when the insertion
    // throws, so that a later RTF read does not inherit this page's folder.
    TScopeGuard clear([reader] {
        if (reader) reader->SetBasePath(AnsiString());
    });
    InsertRTFFromStream(stream);
    return true;
}

// Finds the folder of the page that the HTML block was copied from, with its closing separator:
// dir/page.htm gives dir/. The answer is empty when there is no HTML block or no SourceURL entry
// in it.
AnsiString TCustomZoroZudoEdit::GetHTMLSourceURL() {
    TClipboard* clipboard = Clipboard();
    if (!clipboard->HasFormat(ClipboardFormatHTML)) return {};
    HGLOBAL block = clipboard->GetAsHandle(ClipboardFormatHTML);
    if (!block) return {};
    const std::string_view html(reinterpret_cast<const char*>(block->data()), block->size());
    size_t at = html.find("SourceURL:");
    if (at == std::string_view::npos) return {};
    // Steps over the 10 characters of "SourceURL:".
    at += 10;
    // The length 3 is given because the set starts with a zero character, which would end an
    // ordinary C string at once. Without any of the three characters the value runs to the end of
    // the block.
    size_t end = html.find_first_of(std::string_view("\0\n\r", 3), at);
    std::string utf8(html.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    // The header is read as UTF-8, code page 65001, and reaches code page 1251 by way of Unicode.
    AnsiString url = RawUnicodeToAnsi(1251, AnsiToRawUnicode(65001, utf8));
    // Only the start of the address is lowered for the test, so Prefix must be given in lower
    // case.
    auto startsWith = [&url](const char* Prefix) {
        return AnsiLowerCase(url.substr(0, std::char_traits<char>::length(Prefix))) == Prefix;
    };
    bool http = false;
    // Both prefixes are 7 characters long. They go before the separator search, so that their own
    // colon and slashes are not found by it; only the http one is put back afterwards.
    if (startsWith("file://")) {
        url.erase(0, 7);
    } else if (startsWith("http://")) {
        url.erase(0, 7);
        http = true;
    }
    // The folder of the page: up to its last separator.
    size_t cut = url.find_last_of("/\\:");
    // The separator itself is kept. The colon counts as one, so c:page.htm gives c: and a name
    // without any separator gives an empty folder.
    url = cut == AnsiString::npos ? AnsiString() : url.substr(0, cut + 1);
    if (http) url = "http://" + url;
    return url;
}

// CanChange is asked here as well as in Paste, so that a direct call is refused in the same way.
bool TCustomZoroZudoEdit::PasteTextW() {
    if (!CanChange()) return false;
    HGLOBAL block = Clipboard()->GetAsHandle(CF_UNICODETEXT);
    if (!block) return false;
    // Up to the first zero unit; an odd last byte belongs to no character.
    WideString text = UnicodeTextFromBlock(*block);
    // InsertTextW takes its characters as raw two-byte units inside a byte string, hence the
    // conversion.
    return InsertTextW(WideToRawUnicode(text));
}

bool TCustomZoroZudoEdit::PasteText() {
    if (!CanChange()) return false;
    return InsertText(Clipboard()->AsText(), false);
}

// With TextAsName the clipboard's text becomes the name of the picture item; Paste passes false
// and leaves the name empty.
bool TCustomZoroZudoEdit::PasteBitmap(bool TextAsName) {
    if (!CanChange()) return false;
    TClipboard* clipboard = Clipboard();
    HGLOBAL block = clipboard->GetAsHandle(CF_BITMAP);
    if (!block) return false;
    std::unique_ptr<TRVGraphic> picture;
    try {
        picture = RVReadDib(block->data(), block->size());
    } catch (const EInvalidGraphic&) {
        // Not a bitmap this program reads: nothing goes in.
        EditData()->BeepRefusal();
        return false;
    }
    AnsiString name = TextAsName && clipboard->HasFormat(CF_TEXT) ? clipboard->AsText() : AnsiString();
    return InsertPicture(name, std::move(picture), vaBaseline);
}

bool TCustomZoroZudoEdit::PasteMetafile(bool TextAsName) {
    if (!CanChange()) return false;
    TClipboard* clipboard = Clipboard();
    HGLOBAL block = clipboard->GetAsHandle(CF_METAFILEPICT);
    if (!block) return false;
    auto picture = std::make_unique<TRVMetafileImage>();
    try {
        // A metafile without units per inch is read at 1440 of them.
        picture->LoadFromBytes(block->data(), block->size());
    } catch (const EInvalidGraphic&) {
        EditData()->BeepRefusal();
        return false;
    }
    // Kept from before the picture is moved into the document, and used only to compare addresses:
    // the size is set just when the current item holds this very image, so another item is never
    // resized.
    const TRVMetafileImage* pasted = picture.get();
    // Read now, because picture is null once it has been moved.
    const int width = picture->Width(), height = picture->Height();
    AnsiString name = TextAsName && clipboard->HasFormat(CF_TEXT) ? clipboard->AsText() : AnsiString();
    if (!InsertPicture(name, std::move(picture), vaBaseline)) return false;
    // The picture keeps the size it came with.
    if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(GetCurrentItem());
        item && item->Image.get() == pasted) {
        item->SetExtraIntProperty(rvepWidth, width);
        item->SetExtraIntProperty(rvepHeight, height);
    }
    return true;
}

// One file that went in is enough for true, and Paste then leaves the bitmap and metafile formats
// alone.
bool TCustomZoroZudoEdit::PasteGraphicFiles(bool FileNamesAsNames) {
    if (!CanChange()) return false;
    HGLOBAL block = Clipboard()->GetAsHandle(CF_HDROP);
    if (!block) return false;
    std::vector<AnsiString> names = FileNamesFromDropBlock(*block);
    TRVEditRVData& data = *EditData();
    // All the files form one undo step. The guard below closes the group also when loading or
    // inserting throws.
    data.BeginUndoGroup(rvutInsert, true);
    data.SetUndoGroupMode(true);
    TScopeGuard end([&data] {
        data.SetUndoGroupMode(false);
        // Files of which none went in leave no undo step that does nothing.
        data.UndoList->DropEmptyGroup();
    });
    bool inserted = false;
    for (const AnsiString& name : names) {
        // A file that is no picture is passed over.
        std::unique_ptr<TRVGraphic> picture = RVLoadGraphicFile(name);
        if (!picture ||
            !InsertPicture(FileNamesAsNames ? name : AnsiString(), std::move(picture), vaBaseline))
            continue;
        inserted = true;
        // Written while the picture just inserted is still the current item, so before the next
        // file goes in. The file name is stored even when it is not used as the item's name.
        SetCurrentItemExtraStrProperty(rvespFileName, name, true);
    }
    return inserted;
}
