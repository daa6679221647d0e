// List items that keep the indents a file gave them, and their boxes, on
// every road a copy takes in the editor: the system's clipboard in the
// native format and in RTF, a drag into another editor, and a deletion
// undone and redone.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/testing/ScriptedDrag.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFImport.h"
#include "support/QtWaits.h"

namespace {

void PumpOwnIndents() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A numbered list whose items stand by indents of their own, plain and
// boxed, in the body and in a cell.
const std::string OwnIndentsRtf =
    R"({\rtf1\ansi\ansicpg1251\deff0\uc1{\fonttbl{\f0\fnil\fcharset204 Arial;}})"
    R"({\colortbl;\red0\green0\blue0;}\f0\fs20 )"
    R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\leveljc0\levelstartat1)"
    R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid1}})"
    R"({\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}})"
    R"(\pard\ls1\ilvl0\li720\fi-360 Plain\par)"
    R"(\pard\ls1\ilvl0\li720\fi-360\box\brdrs\brdrw20\brdrcf1\brsp200 Boxed\par)"
    R"(\pard\ls1\ilvl0\li1440\fi-360 Wide\par)"
    R"(\pard\ls1\ilvl0\li600\fi-120 Narrow\par)"
    R"(\trowd\cellx6000\pard\intbl\ls1\ilvl0\li720\fi-360\box\brdrs\brdrw20\brdrcf1\brsp200 CBoxed\par)"
    R"(\pard\intbl\ls1\ilvl0\li300 CLeft\cell\row\pard after\par})";

// An editor of a style sheet of its own or of another editor's, reading
// RTF as the instruction window does.
struct TOwnIndentsEditor {
    TRVStyle OwnStyle{nullptr};
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;

    explicit TOwnIndentsEditor(int Left, TRVStyle* Shared = nullptr) {
        RegisterRTFInsertion();
        RegisterClipboardFormats();
        RegisterTableItemClass();
        RegisterRTFTableItemBuilder();
        Form.SetBounds(Left, 40, 556, 400);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Shared ? Shared : &OwnStyle);
        auto* reader = dynamic_cast<TRVRTFEditInsertion*>(Editor->RTFReadProperties());
        EXPECT_NE(reader, nullptr);
        if (reader) {
            SetRtfDocumentReadOptions(reader->Properties);
            reader->Properties.ReadDocParameters = false;
        }
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        PumpOwnIndents();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    // Where the window draws each list item's number and first word, in
    // the body and in the cells, with whether it keeps its own indents.
    std::string Places() const { return PlacesIn(Data()); }
    static std::string PlacesIn(const TCustomRVFormattedData& Data) {
        std::string out;
        for (int i = 0; i < Data.ItemCount(); ++i) {
            const TCustomRVItemInfo* item = Data.GetItem(i);
            if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (const TRVTableCellData* cell = table->GetCell(r, c)) out += PlacesIn(*cell);
            auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(item);
            if (!marker || i + 1 >= Data.ItemCount()) continue;
            out += Data.GetItemTextAnsi(i + 1) + (marker->OwnIndents ? " own" : " level");
            for (int d = 0; d < Data.DrawItems.Count(); ++d)
                if (Data.DrawItems[d]->ItemNo == i || Data.DrawItems[d]->ItemNo == i + 1)
                    out += " " + std::to_string(Data.DrawItems[d]->Left);
            out += "\n";
        }
        return out;
    }
    // The RTF save, its list identifiers drawn from one seed.
    std::string Rtf() const {
        SetRandomSource(std::make_unique<TSeededRandomSource>(1));
        TScopeGuard clockSeeded([] { SetRandomSource(nullptr); });
        TRVMemoryStream stream;
        EXPECT_TRUE(Editor->SaveRtf(stream, false));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
};

// The clipboard holding Format's block alone.
void KeepOnClipboardOnly(TClipFormat Format) {
    HGLOBAL block = Clipboard()->GetAsHandle(Format);
    ASSERT_TRUE(block);
    const TBytes bytes = *block;
    Clipboard()->Open();
    Clipboard()->Clear();
    Clipboard()->SetBlock(Format, bytes);
    Clipboard()->Close();
}

} // namespace

// The list read from RTF into one editor, then copied into another on each
// road, or deleted there and brought back: each item stands where it stood
// (a boxed one past its box), and the copy saves the same RTF. The native
// format goes between editors of one style sheet; an editor of a sheet of
// its own refuses it for the styles it lacks, and takes the RTF beside it.
TEST(EditorOwnIndents, ListItemsKeepTheirOwnIndentsOnEveryRoad) {
    RegisterClipboardFormats();
    using TRoad = std::function<TOwnIndentsEditor&(TOwnIndentsEditor & Source, TOwnIndentsEditor & Target)>;
    auto paste = [](std::optional<TClipFormat> Alone) {
        return [Alone](TOwnIndentsEditor& Source, TOwnIndentsEditor& Target) -> TOwnIndentsEditor& {
            Source.Editor->SelectAll();
            Source.Editor->CopySelection();
            if (Alone) KeepOnClipboardOnly(*Alone);
            Target.Editor->Paste();
            PumpOwnIndents();
            return Target;
        };
    };
    const struct {
        const char* Name;
        TRoad Road;
        bool OneStyleSheet = true;
    } roads[] = {
        {"copied and pasted through the system's clipboard", paste(std::nullopt)},
        {"the native format alone on the clipboard", paste(ClipboardFormatRVF)},
        {"RTF alone on the clipboard", paste(ClipboardFormatRTF)},
        {"pasted into an editor of a style sheet of its own", paste(std::nullopt), false},
        {"dragged into another editor",
         [](TOwnIndentsEditor& Source, TOwnIndentsEditor& Target) -> TOwnIndentsEditor& {
             Source.Editor->SelectAll();
             TScriptedDrag drag;
             const TPoint to{20, 10};
             drag.MoveTo(Target.Editor, to, MK_LBUTTON | MK_CONTROL).ReleaseAt(Target.Editor, to, MK_CONTROL);
             EXPECT_EQ(Source.Editor->DragSelection(), uint32_t(DROPEFFECT_COPY));
             PumpOwnIndents();
             return Target;
         }},
        {"deleted and the deletion undone",
         [](TOwnIndentsEditor& Source, TOwnIndentsEditor&) -> TOwnIndentsEditor& {
             Source.Editor->SelectAll();
             EXPECT_TRUE(Source.Editor->DeleteSelection());
             Source.Editor->Undo();
             return Source;
         }},
        {"deleted, undone, redone and undone again",
         [](TOwnIndentsEditor& Source, TOwnIndentsEditor&) -> TOwnIndentsEditor& {
             Source.Editor->SelectAll();
             EXPECT_TRUE(Source.Editor->DeleteSelection());
             Source.Editor->Undo();
             Source.Editor->Redo();
             Source.Editor->Undo();
             return Source;
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        TOwnIndentsEditor source(40);
        TOwnIndentsEditor target(640, road.OneStyleSheet ? &source.OwnStyle : nullptr);
        TRVMemoryStream rtf;
        rtf.WriteBuffer(OwnIndentsRtf.data(), int64_t(OwnIndentsRtf.size()));
        rtf.SetPosition(0);
        ASSERT_TRUE(source.Editor->InsertRTFFromStream(rtf));
        source.Editor->FormatDocument();
        const std::string places = source.Places(), saved = source.Rtf();
        ASSERT_NE(places.find("Boxed own"), std::string::npos) << places;
        TOwnIndentsEditor& result = road.Road(source, target);
        result.Editor->FormatDocument();
        EXPECT_EQ(CheckEditInvariants(result.Data()), "");
        EXPECT_EQ(result.Places(), places);
        EXPECT_EQ(result.Rtf(), saved);
    }
    QGuiApplication::clipboard()->clear();
}
