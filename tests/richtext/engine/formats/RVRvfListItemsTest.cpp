// List items read from RTF through the native format: boxed and plain
// items, and items whose own indents are not their level's, in the body, in
// a cell and in a note, laid out and saved as RTF as they were before.
#include <gtest/gtest.h>

#include "platform/rtl/Random.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVDocumentDump.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFTestSupport.h"

namespace {

const char* const OwnHead =
    R"({\rtf1\ansi\ansicpg1251\deff0\uc1{\fonttbl{\f0\fnil\fcharset204 Arial;}})"
    R"({\colortbl;\red0\green0\blue0;}\f0\fs20 )"
    R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\leveljc0)"
    R"(\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720})"
    R"(\listid1}}{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}})";

// A document laid out in a window of fixed metrics, 700 pixels wide.
struct TOwnIndentsDoc {
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    TTestFormattedData Document{Style.get(), &Canvas};

    TOwnIndentsDoc() {
        Document.Width = 700;
        Document.Flags |= rvflRoot;
        Document.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveTextStyles | rvfoSaveParaStyles);
    }
    bool ReadRtf(const std::string& Rtf) {
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        auto stream = StreamOf(Rtf);
        const bool read = options.LoadRTFFromStream(*stream, &Document) == rtf_ec_OK;
        Document.Format();
        return read;
    }
    bool ReadRvf(const std::string& Bytes) {
        auto stream = StreamOf(Bytes);
        TColor color = clNone;
        const bool read = Document.LoadRvf(*stream, color, nullptr);
        Document.Format();
        return read;
    }
    std::string Rvf(bool Binary) {
        Document.SetRVFOptions(Binary ? Document.GetRVFOptions() | rvfoSaveBinary
                                      : Document.GetRVFOptions() & ~rvfoSaveBinary);
        TRVMemoryStream stream;
        EXPECT_TRUE(Document.SaveRvf(stream, false, nullptr, clNone));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
    // Its list identifiers drawn from one seed, the same for every save.
    std::string Rtf() {
        SetRandomSource(std::make_unique<TSeededRandomSource>(1));
        TScopeGuard clockSeeded([] { SetRandomSource(nullptr); });
        TRVMemoryStream stream;
        EXPECT_TRUE(Document.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
};

// Every drawing item of a document and of its tables' cells, where the
// window puts it.
std::string OwnIndentsLayout(const TCustomRVFormattedData& Data) {
    std::string out;
    for (const std::string& line : DrawItemTexts(Data))
        out += line + "\n";
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        out += "cell " + std::to_string(r) + "," + std::to_string(c) + "\n" +
                               OwnIndentsLayout(*cell);
    return out;
}

// The items of a document and of its tables' cells.
std::string OwnIndentsItems(const TCustomRVData& Data) {
    std::string out = DumpRVData(Data) + "\n";
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        out += "cell " + std::to_string(r) + "," + std::to_string(c) + "\n" +
                               OwnIndentsItems(*cell);
    return out;
}

} // namespace

// Boxed list items among plain ones and items whose indents are their own,
// read from RTF, saved in the native format (its text and binary forms)
// and read back: each item stands where it stood, its own indents and its
// box's room kept, and the RTF save is the same, byte for byte.
TEST(RVRvfListItems, ItemsKeepTheirOwnIndentsAndBoxes) {
    RegisterTableItemClass();
    const std::string item = R"(\pard\ls1\ilvl0\li720\fi-360)", box = R"(\box\brdrs\brdrw20\brdrcf1\brsp200)";
    const std::string own = R"(\pard\ls1\ilvl0\li1440\fi-360 Wide\par\pard\ls1\ilvl0\li600\fi-120 Narrow\par)"
                            R"(\pard\ls1\ilvl0\li0\fi0 None\par\pard\ls1\ilvl0\li300 Left)";
    struct TCase {
        const char* Name;
        std::string Body;
    } cases[] = {
        {"boxed items after a plain one",
         item + " Plain\\par" + item + box + " Boxed1\\par" + item + box + " Boxed2\\par\\pard after\\par"},
        {"a plain item after boxed ones",
         item + box + " Boxed1\\par" + item + box + " Boxed2\\par" + item + " Plain\\par\\pard after\\par"},
        {"indents of their own", own + "\\par\\pard after\\par"},
        {"in a cell", R"(\trowd\cellx6000)" + std::string(R"(\pard\intbl\ls1\ilvl0\li720\fi-360 Plain\par)") +
                          R"(\pard\intbl\ls1\ilvl0\li720\fi-360)" + box +
                          R"( Boxed\par\pard\intbl\ls1\ilvl0\li1440\fi-360 Wide\cell\row\pard after\par)"},
        {"in a note", R"(\pard text{\footnote )" + own + R"(\par)" + item + box + R"( Boxed})" + "\\par"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOwnIndentsDoc original;
        ASSERT_TRUE(original.ReadRtf(OwnHead + c.Body + "}"));
        ASSERT_NE(OwnIndentsItems(original.Document).find("own indents"), std::string::npos);
        for (bool binary : {false, true}) {
            SCOPED_TRACE(binary ? "binary" : "text");
            const std::string rvf = original.Rvf(binary);
            TOwnIndentsDoc copy;
            ASSERT_TRUE(copy.ReadRvf(rvf)) << rvf;
            EXPECT_EQ(CheckRVDataInvariants(copy.Document), "");
            EXPECT_EQ(OwnIndentsItems(copy.Document), OwnIndentsItems(original.Document));
            EXPECT_EQ(OwnIndentsLayout(copy.Document), OwnIndentsLayout(original.Document));
            EXPECT_EQ(copy.Rtf(), original.Rtf());
        }
    }
}

// Markers of other origins write no line of their own, so that a file of
// them is what it was; one that keeps its indents writes one more, an
// extra property that a reader which does not know it passes over.
TEST(RVRvfListItems, OnlyAnItemOfItsOwnIndentsWritesTheirLine) {
    TOwnIndentsDoc doc;
    doc.Document.SetRVFOptions(0);
    doc.Style->ListStyles().Add()->Levels().Add()->ListType = rvlstDecimal;
    doc.Document.ApplyListMarker(-1, 0, 0, 1, false, 0);
    doc.Document.AddTextItem("item", 0, -1);
    const std::string plain = "-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n0 1 -1 1 0 0\r\nitem\r\n",
                      own = "-8 1 3\r\n-11 1 0 0 0 0 0 0 1 0\r\nownindents=1\r\n0 1 -1 1 0 0\r\nitem\r\n";
    EXPECT_EQ(doc.Rvf(false), plain);
    static_cast<TRVMarkerItemInfo*>(doc.Document.GetItem(0))->OwnIndents = true;
    EXPECT_EQ(doc.Rvf(false), own);
    for (bool withLine : {false, true}) {
        const std::string& bytes = withLine ? own : plain;
        TOwnIndentsDoc read;
        read.Style->ListStyles().Add()->Levels().Add()->ListType = rvlstDecimal;
        ASSERT_TRUE(read.ReadRvf(bytes));
        auto* marker = dynamic_cast<TRVMarkerItemInfo*>(read.Document.GetItem(0));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->OwnIndents, withLine) << bytes;
    }
}
