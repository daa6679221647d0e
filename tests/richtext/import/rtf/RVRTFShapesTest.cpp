// Drawing shapes that hold other things: a text frame's words and pictures
// read as the document's text, and the shapes of a group shown or counted.
#include <cstdio>

#include "RVRTFTestSupport.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "support/PictureSamples.h"

namespace {

using picture_samples::HalfClearPng;
using picture_samples::HalfRedWmfBody;
using picture_samples::HexOf;

// A document as Summary gives it, pictures as the size they are shown at.
std::string ShapeSummary(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (i > 0) out += item.GetContinuesParagraph() ? "+" : "|";
        if (auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&item))
            out += "[" + std::to_string(picture->GetImageWidth(nullptr)) + "x" +
                   std::to_string(picture->GetImageHeight(nullptr)) + "]";
        else
            out += ItemUtf8(Data, i);
    }
    return out;
}

struct TShapeCase {
    const char* Name;
    std::string Body;
    const char* Expected;
    int Unshown;
};

// With ReadBack, the document is also saved as RTF, which reads as the
// same document with nothing left to count.
void RunShapeCases(const std::vector<TShapeCase>& Cases, bool ReadBack = false) {
    for (const TShapeCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        TRVRTFReadResult r = ReadChecked("{\\rtf1\\ansi\\ansicpg1251 " + c.Body + "}", options);
        ASSERT_EQ(r.Code, rtf_ec_OK);
        EXPECT_EQ(ShapeSummary(*r.Document), c.Expected);
        EXPECT_EQ(options.UnshownShapes, c.Unshown);
        if (!ReadBack) continue;
        TRVMemoryStream stream;
        ASSERT_TRUE(r.Document->SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        TRVRTFReaderProperties again;
        SetRtfDocumentReadOptions(again);
        TRVRTFReadResult back = ReadChecked(
            std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size())), again);
        ASSERT_EQ(back.Code, rtf_ec_OK);
        EXPECT_EQ(ShapeSummary(*back.Document), c.Expected) << "read back";
        EXPECT_EQ(again.UnshownShapes, 0) << "read back";
    }
}

// A text frame (an inch by half an inch) holding Text, as word processors
// write one; After follows its instructions in its group.
std::string TextFrame(const std::string& Text, const std::string& After = "") {
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv "
           "202}}"
           "{\\sp{\\sn fillColor}{\\sv 65535}}{\\shptxt " +
           Text + "}}" + After + "}";
}

const std::string Png = "{\\pict\\pngblip\\picw4\\pich2 " + HexOf(HalfClearPng()) + "}";
// A picture as word processors write one in text: the PNG and a metafile
// for readers that take no PNG.
const std::string ShapePicture = "{\\*\\shppict" + Png +
                                 "}{\\nonshppict{\\pict\\wmetafile8\\picw2540\\pich1270 " +
                                 HexOf(HalfRedWmfBody()) + "}}";
const std::string NotDrawn =
    "{\\shp{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 4}}}}";

// The frame's paragraphs stand where the frame is anchored, between the
// parts of the paragraph around it; its box is not drawn.
TEST(RVRTFShapesTest, ATextFramesWordsAndPicturesAreTheDocumentsText) {
    RunShapeCases({
        {"its words", "a" + TextFrame("\\u1058?\\u1077?\\u1082?\\u1089?\\u1090?\\par") + "b\\par",
         "a|Текст|b", 0},
        {"its words and a picture, and a second frame",
         TextFrame("FRAME WORDS\\par " + ShapePicture + "\\par\\pard") + "A\\par B" +
             TextFrame("SECOND FRAME WORDS\\par\\pard") + "\\par After.\\par",
         "FRAME WORDS|[4x2]|A|B|SECOND FRAME WORDS|After.", 0},
        {"words not ended by a paragraph mark", "a" + TextFrame("words") + "b\\par c\\par", "a|words|b|c", 0},
        {"a paragraph of nothing but the frame adds none",
         "a\\par " + TextFrame("words\\par") + "\\par\\par c\\par", "a|words||c", 0},
        {"its result, which repeats its words, is not read",
         "a" + TextFrame("words\\par", "{\\shprslt{\\pard words again\\par}}") + "b\\par", "a|words|b", 0},
        {"a frame in a frame",
         "a" + TextFrame("outer\\par " + TextFrame("inner\\par") + "end\\par") + "b\\par",
         "a|outer|inner|end|b", 0},
        {"a shape in its text that cannot be drawn is counted",
         "a" + TextFrame("words" + NotDrawn + "\\par") + "b\\par", "a|words|b", 1},
        {"a frame without text is still drawn",
         "a{\\shp{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 202}}}}b\\par",
         "a+[96x48]+b", 0},
    });
}

// Each paragraph of Data (of Style), by its first item, with the visible
// sides of its border ("-" for none) and the border's colour and width when
// there is one; a note's paragraphs follow its paragraph's, in brackets, and
// a table stands as its cells', in braces, followed by its own paragraph's
// sides when it has a border.
std::string ParagraphBorders(const TCustomRVData& Data, TRVStyle& Style) {
    std::string out, notes;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(Data.GetItem(i)))
            notes += "[" + ParagraphBorders(*note->Document, Style) + "]";
        if (i > 0 && Data.GetItem(i)->GetContinuesParagraph()) continue;
        out += notes;
        notes.clear();
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i))) {
            out += out.empty() ? "{" : "|{";
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        out += (r + c > 0 ? "," : "") + ParagraphBorders(*cell, Style);
            out += "}";
        }
        const TRVBorder& border = Style.ParaStyles()[Data.GetItemPara(i)]->Border();
        const TRVBooleanRect& v = border.VisibleBorders();
        std::string sides = "-";
        if (border.Style != rvbNone) {
            char colour[16];
            std::snprintf(colour, sizeof colour, " %06X/%d", unsigned(border.Color), int(border.Width));
            sides = std::string(v.Left ? "L" : "") + (v.Top ? "T" : "") + (v.Right ? "R" : "") +
                    (v.Bottom ? "B" : "") + colour;
        }
        if (dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i))) {
            if (sides != "-") out += ":" + sides;
            continue;
        }
        const bool picture = dynamic_cast<const TRVGraphicItemInfo*>(Data.GetItem(i));
        out +=
            (out.empty() ? "" : "|") + (picture ? std::string("[picture]") : ItemUtf8(Data, i)) + ":" + sides;
    }
    return out + notes;
}

// Where a paragraph of a box goes on in the next (no line between them),
// the sides that both draw run on over the spacing between them: the space
// each keeps to its border reaches the other's. Empty when they do, else the
// first paragraph where they break.
std::string SidesBreakAt(const TCustomRVData& Data, TRVStyle& Style) {
    const TParaInfo* before = nullptr;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (i > 0 && Data.GetItem(i)->GetContinuesParagraph()) continue;
        const TParaInfo& para = *Style.ParaStyles()[Data.GetItemPara(i)];
        const TRVBorder& border = para.Border();
        if (before && border.Style != rvbNone && border.VisibleBorders().Left &&
            !border.VisibleBorders().Top) {
            const int spacing = before->SpaceAfter + para.SpaceBefore;
            const int reach = before->Border().BorderOffsets().Bottom + border.BorderOffsets().Top;
            if (reach < spacing)
                return ItemUtf8(Data, i) + ": " + std::to_string(reach) + " < " + std::to_string(spacing);
        }
        before = border.Style != rvbNone && border.VisibleBorders().Left && !border.VisibleBorders().Bottom
                     ? &para
                     : nullptr;
    }
    return "";
}

// A text frame's line is drawn as the border of its paragraphs, one box
// down the frame's words, as LibreOffice writes its frames (a line of 635
// EMUs, under a pixel): the first paragraph has the top side, the last the
// bottom one, and none a line between them, also where they keep space
// between them. A table stands in the box, as LibreOffice draws the frame's
// line round the tables of its text; another frame and a paragraph with a
// border of its own stand between boxes. The words after a frame in its paragraph stand
// apart and outside its box, also where the frame is the result of a SHAPE
// field, as LibreOffice writes a frame it holds as a drawing shape. The
// document saves them so.
TEST(RVRTFShapesTest, ATextFramesLineBordersItsParagraphs) {
    auto frame = [](const std::string& Line, const std::string& Text) {
        return "{\\shp{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 202}}" + Line +
               "{\\shptxt " + Text + "}}}";
    };
    auto shapeField = [](const std::string& Shape) {
        return "{\\field{\\*\\fldinst SHAPE }{\\fldrslt" + Shape + "}}";
    };
    const std::string libreOffice = "{\\sp{\\sn lineColor}{\\sv 0}}{\\sp{\\sn lineWidth}{\\sv 635}}";
    const std::string red = "{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn lineWidth}{\\sv 38100}}";
    const std::string table = "\\trowd\\cellx1000\\pard\\intbl cell\\cell\\row\\pard ";
    const std::string own = "\\pard\\brdrb\\brdrs\\brdrw30\\brdrcf1 own\\par\\pard ";
    struct TCase {
        const char* Name;
        std::string Body;
        const char* Borders;
    };
    const TCase cases[] = {
        {"two paragraphs", "a\\par " + frame(libreOffice, "\\pard one\\par two\\par") + "b\\par",
         "a:-|one:LTR 000000/1|two:LRB 000000/1|b:-"},
        {"one paragraph not ended", "a" + frame(libreOffice, "one") + "b\\par", "a:-|one:LTRB 000000/1|b:-"},
        {"the last paragraph not ended, a word processor's \\pard after it",
         "a" + frame(libreOffice, "\\pard\\qc one\\par two") + "b\\par",
         "a:-|one:LTR 000000/1|two:LRB 000000/1|b:-"},
        {"words in groups of their own, as LibreOffice writes them",
         "a" + frame(libreOffice, "\\s20\\ql{\\loch one}\\par \\s20\\ql{" + ShapePicture + "}\\par \\pard") +
             "b\\par",
         "a:-|one:LTR 000000/1|[picture]:LRB 000000/1|b:-"},
        {"no words", "a" + frame(libreOffice, "") + "b\\par", "a:-|b:-"},
        {"a picture among its words",
         "a" + frame(libreOffice, "one\\par " + ShapePicture + "\\par") + "b\\par",
         "a:-|one:LTR 000000/1|[picture]:LRB 000000/1|b:-"},
        {"spacing before and after each paragraph, a thick line",
         frame(red, "\\pard\\sb120\\sa240 one\\par two\\par\\sb360\\sa0 three\\par") + "b\\par",
         "one:LTR 0000FF/4|two:LR 0000FF/4|three:LRB 0000FF/4|b:-"},
        {"a line of its own colour and width, the default line",
         frame(red, "one\\par") + frame("", "two\\par") + "b\\par",
         "one:LTRB 0000FF/4|two:LTRB 000000/1|b:-"},
        {"two frames one under the other, a box each",
         frame(libreOffice, "one\\par two\\par") + frame(libreOffice, "three\\par four\\par") + "b\\par",
         "one:LTR 000000/1|two:LRB 000000/1|three:LTR 000000/1|four:LRB 000000/1|b:-"},
        {"no line", frame("{\\sp{\\sn fLine}{\\sv 0}}" + libreOffice, "one\\par") + "b\\par", "one:-|b:-"},
        {"a paragraph's own border stays", frame(libreOffice, own + "two\\par three\\par") + "b\\par",
         "own:B 000000/2|two:LTR 000000/1|three:LRB 000000/1|b:-"},
        {"a paragraph with a border of its own between two boxes",
         frame(libreOffice, "\\pard one\\par " + own + "two\\par") + "b\\par",
         "one:LTRB 000000/1|own:B 000000/2|two:LTRB 000000/1|b:-"},
        {"a frame in a frame",
         frame(libreOffice, "outer\\par " + frame(red, "inner\\par") + "end\\par") + "b\\par",
         "outer:LTRB 000000/1|inner:LTRB 0000FF/4|end:LTRB 000000/1|b:-"},
        {"a table in the box", frame(libreOffice, "one\\par " + table + "two\\par three\\par") + "b\\par",
         "one:LTR 000000/1|{cell:-}:LR 000000/1|two:LR 000000/1|three:LRB 000000/1|b:-"},
        {"a table at the end", frame(libreOffice, "one\\par two\\par " + table) + "b\\par",
         "one:LTR 000000/1|two:LR 000000/1|{cell:-}:LRB 000000/1|b:-"},
        {"a table alone", frame(libreOffice, table) + "b\\par", "{cell:-}:LTRB 000000/1|b:-"},
        {"a note's paragraphs are not the frame's",
         frame(libreOffice, "one{\\footnote\\pard note\\par more} two\\par three\\par") + "b\\par",
         "one:LTR 000000/1[note:-|more:-]|three:LRB 000000/1|b:-"},
        {"a frame in a table's cell",
         "\\trowd\\cellx4000\\pard\\intbl a" + frame(libreOffice, "\\pard one\\par two\\par") +
             "b\\cell\\row\\pard c\\par",
         "{a:-|one:LTR 000000/1|two:LRB 000000/1|b:-}|c:-"},
        {"in a SHAPE field, words after it",
         "a\\par " + shapeField(frame(libreOffice, "\\pard one\\par \\pard two\\par")) + "b words\\par",
         "a:-|one:LTR 000000/1|two:LRB 000000/1|b words:-"},
        {"in a SHAPE field in a group, words in a group after it",
         "a\\par{" +
             shapeField(frame(libreOffice, "\\s20\\ql{\\loch one}\\par \\s20\\ql{\\loch two}\\par \\pard")) +
             "}{\\loch b}\\par",
         "a:-|one:LTR 000000/1|two:LRB 000000/1|b:-"},
        {"in a SHAPE field, its last paragraph not ended",
         shapeField(frame(libreOffice, "\\pard one\\par \\pard two")) + "b\\par",
         "one:LTR 000000/1|two:LRB 000000/1|b:-"},
        {"in a SHAPE field, nothing after it in its paragraph",
         "a\\par " + shapeField(frame(libreOffice, "\\pard one\\par")) + "\\par b\\par",
         "a:-|one:LTRB 000000/1|b:-"},
        {"in a SHAPE field in a table's cell",
         "\\trowd\\cellx4000\\pard\\intbl " + shapeField(frame(libreOffice, "\\pard one\\par two\\par")) +
             "b\\cell\\row\\pard c\\par",
         "{one:LTR 000000/1|two:LRB 000000/1|b:-}|c:-"},
    };
    // Tables as table items, whose cells keep their paragraphs.
    TRVRTFTableItemBuilder tables;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &tables;
        TRVRTFReadResult r =
            ReadChecked("{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;}" + c.Body + "}", options);
        ASSERT_EQ(r.Code, rtf_ec_OK);
        EXPECT_EQ(ParagraphBorders(*r.Document, *r.Document->Style), c.Borders);
        EXPECT_EQ(SidesBreakAt(*r.Document, *r.Document->Style), "");
        EXPECT_EQ(options.UnshownShapes, 0);
        TRVMemoryStream stream;
        ASSERT_TRUE(r.Document->SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        TRVRTFReaderProperties again;
        SetRtfDocumentReadOptions(again);
        again.TableBuilder = &tables;
        TRVRTFReadResult back = ReadChecked(
            std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size())), again);
        ASSERT_EQ(back.Code, rtf_ec_OK);
        EXPECT_EQ(ParagraphBorders(*back.Document, *back.Document->Style), c.Borders) << "read back";
        EXPECT_EQ(SidesBreakAt(*back.Document, *back.Document->Style), "") << "read back";
    }
}

// A rectangle's text is drawn with it: a picture among that text is shown
// besides, and the rectangle too.
TEST(RVRTFShapesTest, APictureInADrawnShapesTextLeavesTheShapeDrawn) {
    RunShapeCases({
        {"a picture in a rectangle's words",
         "a{\\shp{\\*\\shpinst\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 1}}{\\shptxt words " +
             ShapePicture + "}}}b\\par",
         "a+[4x2]+[96x48]+b", 0},
    });
}

// The cells of every table read, as their text.
class TCellRecorder : public TRVRTFTableBuilder {
public:
    std::vector<std::string> Cells;
    void BuildTable(TRVRTFTableGrid& Grid, int ParaNo, TRVRTFTablePlacer& Placer) override {
        for (int r = 0; r < Grid.RowCount(); ++r)
            for (int c = 0; c < Grid.ColCount(); ++c)
                if (const TRVRTFGridCell* cell = Grid.Cell(r, c)) Cells.push_back(ShapeSummary(*cell->Data));
        TRVRTFParagraphTableBuilder().BuildTable(Grid, ParaNo, Placer);
    }
};

// The frame's paragraphs in a table's cell stay in that cell, whatever
// table their own properties name, and the table goes on.
TEST(RVRTFShapesTest, AFrameInACellKeepsItsTable) {
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    TCellRecorder cells;
    options.TableBuilder = &cells;
    TRVRTFReadResult r =
        ReadChecked("{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl a" + TextFrame("\\pard words\\par") +
                        "b\\cell c\\cell\\row\\pard after\\par}",
                    options);
    ASSERT_EQ(r.Code, rtf_ec_OK);
    EXPECT_EQ(cells.Cells, (std::vector<std::string>{"a|words|b", "c"}));
    const std::string summary = ShapeSummary(*r.Document);
    EXPECT_EQ(summary.substr(summary.size() - 6), "|after") << summary;
}

// A group as word processors write one: its shapes inside its
// instructions, placed in the group's own coordinates (here 2000 x 1000
// over a box of two inches by one, 192 x 96 pixels).
std::string Group(const std::string& Shapes, const std::string& After = "") {
    return "{\\shpgrp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2880\\shpbottom1440"
           "{\\sp{\\sn groupLeft}{\\sv 0}}{\\sp{\\sn groupTop}{\\sv 0}}{\\sp{\\sn groupRight}{\\sv 2000}}"
           "{\\sp{\\sn groupBottom}{\\sv 1000}}" +
           Shapes + "}" + After + "}";
}

// A shape of a group (a group itself with Kind "shpgrp") from (Left, Top)
// to (Right, Bottom) of the group's coordinates.
std::string Member(int Left, int Top, int Right, int Bottom, const std::string& Instructions,
                   const std::string& Kind = "shp") {
    return "{\\" + Kind + "{\\*\\shpinst{\\sp{\\sn relLeft}{\\sv " + std::to_string(Left) +
           "}}{\\sp{\\sn relTop}{\\sv " + std::to_string(Top) + "}}{\\sp{\\sn relRight}{\\sv " +
           std::to_string(Right) + "}}{\\sp{\\sn relBottom}{\\sv " + std::to_string(Bottom) + "}}" +
           Instructions + "}}";
}

const std::string FramedPng = "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " + Png + "}}";
const std::string Rectangle = "{\\sp{\\sn shapeType}{\\sv 1}}";
const std::string OldDrawing = "{\\shprslt{\\*\\do\\dobxcolumn\\dpgroup\\dpcount2\\dpendgroup}}";

TEST(RVRTFShapesTest, AGroupShowsItsShapesAndCountsTheOthers) {
    RunShapeCases({
        {"a picture and a rectangle",
         "a" +
             Group(Member(0, 0, 1000, 500, FramedPng) + Member(1000, 0, 2000, 1000, Rectangle), OldDrawing) +
             "b\\par",
         "a+[96x48]+[96x96]+b", 0},
        {"a picture and a shape not drawn",
         "a" +
             Group(Member(0, 0, 1000, 500, FramedPng) +
                   Member(0, 0, 10, 10, "{\\sp{\\sn shapeType}{\\sv 4}}")) +
             "b\\par",
         "a+[96x48]+b", 1},
        {"a text frame's words",
         "a" + Group(Member(0, 0, 1000, 500, "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt words\\par}")) +
             "b\\par",
         "a|words|b", 0},
        {"a group in a group, in the outer one's coordinates",
         "a" +
             Group(Member(0, 0, 1000, 1000,
                          "{\\sp{\\sn groupRight}{\\sv 100}}{\\sp{\\sn groupBottom}{\\sv 100}}" +
                              Member(0, 0, 50, 50, FramedPng),
                          "shpgrp")) +
             "b\\par",
         "a+[48x48]+b", 0},
        {"a shape of no place in the group's coordinates is shown at its own size",
         "a" + Group("{\\shp{\\*\\shpinst" + FramedPng + "}}") + "b\\par", "a+[4x2]+b", 0},
        {"its result's picture is not shown again",
         "a" + Group(Member(0, 0, 1000, 500, FramedPng), "{\\shprslt " + Png + "}") + "b\\par", "a+[96x48]+b",
         0},
        {"its result's picture stands for shapes not shown",
         "a" + Group(Member(0, 0, 10, 10, "{\\sp{\\sn shapeType}{\\sv 4}}"), "{\\shprslt " + Png + "}") +
             "b\\par",
         "a+[4x2]+b", 0},
        {"no shapes read", "a" + Group("") + "b\\par", "ab", 1},
    });
}

// A picture frame shows its own picture once, whatever its text holds: the
// same picture (as word processors write an embedded object in a frame),
// another one (which LibreOffice passes over too) or words. Only a frame
// whose own picture has not come shows its text's pictures instead.
TEST(RVRTFShapesTest, APictureFrameShowsOnePictureWhateverItsTextHolds) {
    const std::string own = "{\\sp{\\sn pib}{\\sv " + Png + "}}";
    auto frame = [](const std::string& Instructions, const std::string& After = "") {
        return "a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720{\\sp{\\sn "
               "shapeType}{\\sv 75}}" +
               Instructions + "}" + After + "}b\\par";
    };
    auto text = [](const std::string& Text) { return "{\\shptxt " + Text + "}"; };
    const std::string object = "{\\object\\objemb{\\*\\objdata 0102}{\\result " + ShapePicture + "}}";
    const std::string metafile = "{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(HalfRedWmfBody()) + "}";
    RunShapeCases(
        {
            {"its picture again in its text", frame(own + text(ShapePicture)), "a+[96x48]+b", 0},
            {"its picture again as an object's result in its text", frame(own + text(object)), "a+[96x48]+b",
             0},
            {"its picture again in its text, an old drawing as its result",
             frame(own + text(ShapePicture),
                   "{\\shprslt{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext " + ShapePicture + "}}}"),
             "a+[96x48]+b", 0},
            {"words in its text", frame(own + text("words")), "a+[96x48]+b", 0},
            {"another picture in its text", frame(own + text(metafile)), "a+[96x48]+b", 0},
            {"no picture of its own", frame(text(ShapePicture)), "a+[4x2]+b", 0},
            {"no picture of its own, an object's result in its text", frame(text(object)), "a+[4x2]+b", 0},
            {"its own picture after its text", frame(text(ShapePicture) + own), "a+[4x2]+b", 0},
            {"in a group", "a" + Group(Member(0, 0, 1000, 500, FramedPng + text(ShapePicture))) + "b\\par",
             "a+[96x48]+b", 0},
        },
        true);
}

// Groups nested 32 deep in a group of no size, each spanning 2^32 - 1 of
// its group's unit, make the size of the shape inside past any number and
// then no number: the shape is counted, whatever its kind. A level fewer,
// its size is 0.
TEST(RVRTFShapesTest, AShapeOfASizePastAnyNumberIsCounted) {
    auto nested = [](int Levels, const std::string& Instructions,
                     const std::string& Box = "\\shpright0\\shpbottom0") {
        const std::string unit = "{\\sp{\\sn groupRight}{\\sv 1}}{\\sp{\\sn groupBottom}{\\sv 1}}";
        std::string shape = Member(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, Instructions);
        for (int i = 0; i < Levels; ++i)
            shape = Member(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, unit + shape, "shpgrp");
        return "a{\\shpgrp{\\*\\shpinst\\shpleft0\\shptop0" + Box + unit + shape + "}}b\\par";
    };
    const std::string line = "{\\sp{\\sn shapeType}{\\sv 20}}";
    RunShapeCases({
        {"a line", nested(32, line), "ab", 1},
        {"a rectangle", nested(32, Rectangle), "ab", 1},
        {"a picture frame", nested(32, FramedPng), "ab", 1},
        {"a picture frame in a group of some size", nested(32, FramedPng, "\\shpright1440\\shpbottom720"),
         "ab", 1},
        {"a picture frame a level fewer, shown at its picture's size", nested(31, FramedPng), "a+[4x2]+b", 0},
    });
}

// Shapes nest a few deep in real files; deeper ones are counted and
// passed over, whatever their number.
TEST(RVRTFShapesTest, ShapesNestedPastTheLimitAreCounted) {
    std::string nested = TextFrame("inner\\par");
    for (int i = 0; i < 200; ++i)
        nested = TextFrame("level\\par " + nested);
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    TRVRTFReadResult r = ReadChecked("{\\rtf1 " + nested + "after\\par}", options);
    ASSERT_EQ(r.Code, rtf_ec_OK);
    EXPECT_GT(options.UnshownShapes, 0);
    const std::string summary = ShapeSummary(*r.Document);
    EXPECT_EQ(summary.substr(summary.size() - 6), "|after");
}

} // namespace
