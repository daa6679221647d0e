// Pictures of an editing document keep their place in its budget of
// pictures through undo, wherever they lie: at the top level, in a table's
// cells, in a note's body, in a row deleted and brought back.
#include <gtest/gtest.h>

#include <functional>

#include "platform/canvas/PngCodec.h"
#include "richtext/editor/edit/RVEditTestData.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVPictures.h"

namespace {

// The budget of a document's pictures, for one test.
class TPictureBudget {
public:
    explicit TPictureBudget(int64_t Bytes) { RVDocumentPictureBudget = Bytes; }
    ~TPictureBudget() { RVDocumentPictureBudget = FKept; }

private:
    int64_t FKept = RVDocumentPictureBudget;
};

// A PNG of 2048 x 2048 pixels of one colour: 16 MB as it is drawn.
std::unique_ptr<TRVGraphicItemInfo> LargePicture(TCustomRVData* Data, uint32_t Colour) {
    TPngPixels pixels;
    pixels.Width = pixels.Height = 2048;
    pixels.Pixels.assign(std::size_t(2048) * 2048, 0xFF000000u | Colour);
    const std::vector<uint8_t> file = WritePng(pixels);
    auto png = std::make_unique<TRVPngImage>();
    png->LoadFromBytes(file.data(), file.size());
    return std::make_unique<TRVGraphicItemInfo>(Data, std::move(png), vaBaseline);
}

struct TPicturesFixture {
    // Two of the pictures fit, a third does not.
    TPictureBudget Budget{int64_t(40) << 20};
    std::unique_ptr<TRVStyle> Style = MakeEditStyle();
    TFixedMetricsCanvas Canvas;
    TFakeEditor Editor;
    TTestEditData Data{Style.get(), &Canvas, &Editor};
    std::vector<TRVGraphicItemInfo*> Pictures;

    TPicturesFixture() {
        RegisterTableItemClass();
        Editor.Data = &Data;
        Data.Width = 2000;
    }
    TRVGraphicItemInfo* Picture(TCustomRVData* Where, uint32_t Colour) {
        auto picture = LargePicture(Where, Colour);
        Pictures.push_back(picture.get());
        return picture.release();
    }
    // Items Start to End selected and deleted, and the deletion undone.
    void DeleteAndUndo(int Start, int End) {
        Data.SetSelectionBounds(Start, 0, End, 1);
        ASSERT_TRUE(Data.DeleteSelection());
        Data.Undo();
    }
};

struct TPlaceCase {
    const char* Name;
    // Builds "before", the two pictures somewhere, "after".
    std::function<void(TPicturesFixture&)> Build;
    // Takes them out of the document and brings them back through undo.
    std::function<void(TPicturesFixture&)> Undone;
};

std::unique_ptr<TRVTableItemInfo> TableOf(TPicturesFixture& F, int Rows, int Cols) {
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, &F.Data);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            table->GetCell(r, c)->Clear();
            table->GetCell(r, c)->AddTextItem("t", 0, 0);
        }
    return table;
}

const TPlaceCase PlaceCases[] = {
    {"top-level pictures",
     [](TPicturesFixture& F) {
         F.Data.AddItem("", std::unique_ptr<TCustomRVItemInfo>(F.Picture(&F.Data, 0x0000FF)));
         F.Data.AddItem("", std::unique_ptr<TCustomRVItemInfo>(F.Picture(&F.Data, 0x00FF00)));
     },
     [](TPicturesFixture& F) { F.DeleteAndUndo(1, 2); }},
    {"a table",
     [](TPicturesFixture& F) {
         auto table = TableOf(F, 1, 2);
         for (int c = 0; c < 2; ++c)
             table->GetCell(0, c)->AddItem("", std::unique_ptr<TCustomRVItemInfo>(
                                                   F.Picture(table->GetCell(0, c), c ? 0x00FF00 : 0x0000FF)));
         F.Data.AddItem("", std::move(table));
     },
     [](TPicturesFixture& F) { F.DeleteAndUndo(1, 1); }},
    {"a note",
     [](TPicturesFixture& F) {
         auto note = std::make_unique<TRVFootnoteItemInfo>(&F.Data, 0, 1, false);
         note->Document->AddTextItem("n", 0, 0);
         for (uint32_t colour : {0x0000FFu, 0x00FF00u})
             note->Document->AddItem(
                 "", std::unique_ptr<TCustomRVItemInfo>(F.Picture(note->Document.get(), colour)));
         F.Data.AddItem("", std::move(note));
     },
     [](TPicturesFixture& F) { F.DeleteAndUndo(1, 1); }},
    {"a deleted row",
     [](TPicturesFixture& F) {
         auto table = TableOf(F, 2, 1);
         for (int r = 0; r < 2; ++r)
             table->GetCell(r, 0)->AddItem("", std::unique_ptr<TCustomRVItemInfo>(
                                                   F.Picture(table->GetCell(r, 0), r ? 0x00FF00 : 0x0000FF)));
         F.Data.AddItem("", std::move(table));
     },
     [](TPicturesFixture& F) {
         auto& table = static_cast<TRVTableItemInfo&>(F.Data.LiveItem(1));
         table.DeleteRows(1, 1, false);
         F.Data.Undo();
     }},
};

} // namespace

// Budget 40 MB, two pictures of 16 MB each taken out and brought back by
// undo: they are shown and still take their room, so a third of 16 MB
// inserted after them is framed.
TEST(RVPicturePlacesUndo, PicturesBroughtBackByUndoKeepTheirPlaceInTheBudget) {
    for (const TPlaceCase& c : PlaceCases) {
        SCOPED_TRACE(c.Name);
        TPicturesFixture f;
        f.Data.AddTextItem("before", 0, 0);
        c.Build(f);
        f.Data.AddTextItem("after", 0, 0);
        f.Data.Format();
        const TPictureStore store = f.Data.PictureStore();
        ASSERT_EQ(f.Pictures.size(), 2u);
        const int64_t held = store.Held();
        ASSERT_GE(held, int64_t(32) << 20);
        c.Undone(f);
        EXPECT_EQ(store.Held(), held) << "the pictures' room after undo";
        for (const TRVGraphicItemInfo* picture : f.Pictures)
            EXPECT_FALSE(picture->Unshown());
        EXPECT_EQ(store.Unshown(), 0);

        f.Data.SetCaretAt(f.Data.ItemCount() - 1, 1);
        f.Data.BeginUndoGroup(rvutInsert);
        AnsiString text, split;
        auto third = LargePicture(&f.Data, 0xFF0000);
        const TRVGraphicItemInfo* inserted = third.get();
        ASSERT_TRUE(f.Data.InsertItemAtCaret(std::move(third), text, false, false, false, split));
        EXPECT_TRUE(inserted->Unshown()) << "48 MB would pass the budget of 40";
        EXPECT_EQ(store.Unshown(), 1);
        EXPECT_LE(store.Held(), store.Budget());
    }
}
