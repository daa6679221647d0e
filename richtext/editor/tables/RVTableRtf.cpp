// The table's RTF writer: its colours, then row by row the row and cell
// definitions, nested tables in place, and the cells' documents.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/formats/rtf/RVRtfBoxes.h"
#include "richtext/engine/formats/rtf/RVRtfTables.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

void AddBorderColors(TRVColorList& Colors, TRVTableBorderStyle Style, TColor Color, TColor LightColor) {
    switch (Style) {
    case rvtbRaised:
    case rvtbLowered:
        Colors.AddUniqueColor(clBtnHighlight);
        Colors.AddUniqueColor(clBtnShadow);
        Colors.AddUniqueColor(clBtnFace);
        break;
    case rvtbColor:
        Colors.AddUniqueColor(Color);
        break;
    default:
        Colors.AddUniqueColor(Color);
        Colors.AddUniqueColor(LightColor);
        break;
    }
}

// The light side of a 3-D border, as it looks on paper: a light colour
// that white paper would swallow (the screen's white highlight) is written
// in the border's own colour, so that another word processor shows every
// side of the table.
TColor PaperLightColor(TColor Light, TColor Color) {
    const TColor rgb = ColorToRGB(Light);
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    constexpr int kPaperLight = 0xD0;
    return std::min({r, g, b}) >= kPaperLight ? Color : Light;
}

// What the screen's boundaries are stretched by on the page, for a table
// that could not be laid out for the save: a table of a per cent of the
// width fills that per cent of the page's text (of its stretched cell when
// nested), an automatic one shrinks to fit, a fixed one keeps its width.
// Without a page in the header the screen's widths stay.
double RtfPageScale(int BestWidth, int Level, double ScreenWidth, const TRVRTFTables& Tables) {
    if (Tables.PageTextWidth <= 0 || ScreenWidth <= 0 || BestWidth > 0) return 1;
    if (Level > 0) return BestWidth < 0 ? Tables.TableScale : std::min(1.0, Tables.TableScale);
    if (BestWidth < 0) return Tables.PageTextWidth * (-BestWidth / 100.0) / ScreenWidth;
    return std::min(1.0, Tables.PageTextWidth / ScreenWidth);
}

// The border of the table's paragraph (a text frame's box that it stands
// in), in a group of this program's that other readers pass over: their
// paragraphs hold no table. Its sides are written as a paragraph's, a side
// without a line keeping its space.
AnsiString TableBoxRtf(const TRVBorder& Border, const TRVRTFTables& Tables) {
    if (Border.Style == rvbNone || Tables.ColorIndex(Border.Color) < 0) return AnsiString();
    return "{\\*\\zorozudotablebox" + RtfBorderSides(Border, Tables) + "}";
}

} // namespace

TColor TRVTableItemInfo::GetCellRTFColor(const TRVTableCellData& Cell) const {
    return Cell.Color != clNone ? Cell.Color : Color;
}

void TRVTableItemInfo::FillRTFTables(TRVRTFTables& Tables, TCustomRVData*) const {
    TRVColorList& colors = Tables.ColorList;
    colors.AddUniqueColor(Color);
    AddBorderColors(colors, BorderStyle, BorderColor, BorderLightColor);
    AddBorderColors(colors, CellBorderStyle, CellBorderColor, CellBorderLightColor);
    if (VRuleWidth > 0) colors.AddUniqueColor(VRuleColor);
    if (HRuleWidth > 0) colors.AddUniqueColor(HRuleColor);
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = GetCell(r, c)) {
                colors.AddUniqueColor(cell->Color);
                colors.AddUniqueColor(cell->BorderColor);
                colors.AddUniqueColor(cell->BorderLightColor);
                cell->GetRVData()->FillRtfTables(Tables, false);
            }
}

void TRVTableItemInfo::WriteRTFBorder(TStream& Stream, TRVTableBorderStyle Style, int Width, TColor Color,
                                      TColor LightColor, const TRVBooleanRect* Visible, const char* Prefix,
                                      const TRVRTFTables& Tables) const {
    if (Width <= 0) return;
    AnsiString width = IntToStr(Tables.Twips(Width));
    auto side = [&](TColor K) {
        switch (Style) {
        case rvtbRaised:
            return "\\brdroutset\\brdrw" + width;
        case rvtbLowered:
            return "\\brdrinset\\brdrw" + width;
        default:
            return "\\brdrs\\brdrw" + width + "\\brdrcf" + IntToStr(Tables.ColorIndex(K));
        }
    };
    TColor topLeft = Color, bottomRight = Color;
    if (Style == rvtbRaisedColor) topLeft = PaperLightColor(LightColor, Color);
    if (Style == rvtbLoweredColor) bottomRight = PaperLightColor(LightColor, Color);
    AnsiString prefix = Prefix, out;
    if (!Visible || Visible->Left) out += "\\" + prefix + "brdrl" + side(topLeft);
    if (!Visible || Visible->Top) out += "\\" + prefix + "brdrt" + side(topLeft);
    if (!Visible || Visible->Right) out += "\\" + prefix + "brdrr" + side(bottomRight);
    if (!Visible || Visible->Bottom) out += "\\" + prefix + "brdrb" + side(bottomRight);
    WriteText(Stream, out);
}

// Column boundaries in twips from the first column's box, each column with
// its gap (its paddings, borders and the spacing after it), which readers
// take out of it again, so that the boundaries a file gave are saved as
// they were. The save lays the table out again across the page's text, or
// across its cell there when nested, so that no width the window gave it
// (a per cent of it, or automatic width spread over it) reaches the file:
// CellGains then says how much wider each cell is than on screen. Without a
// canvas to lay it out on, the screen's widths are stretched by Scale, and
// a table never laid out is spread evenly over 600 pixels.
std::vector<int64_t> TRVTableItemInfo::RTFColumnBoundaries(TCustomRVData* RVData, int Level,
                                                           const TRVRTFTables& Tables, double& Scale,
                                                           std::optional<std::vector<int>>& CellGains) {
    auto* host = dynamic_cast<TCustomRVFormattedData*>(RVData);
    TCanvas* canvas = host ? host->GetCanvas() : nullptr;
    if (FormatInfo.TotalWidth == 0 && canvas) BuildLayout(600, FormatInfo, true, *canvas);
    CellGains.reset();
    // On the page, the table's paragraph takes its indents off the text.
    int indents = 0;
    if (TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr) {
        const TParaInfo& para = *style->ParaStyles().GetItem(ParaNo);
        indents = para.LeftIndent + para.RightIndent;
    }
    const int savedWidth =
        Level == 0 ? std::max(int(Round(Tables.TablesTextWidth() / Tables.TwipsPerPixel)) - indents, 0)
        : Tables.CellWidthGain && FormatWidth >= 0 ? FormatWidth + *Tables.CellWidthGain
                                                   : -1;
    TRVTableItemFormattingInfo saved;
    const TRVTableItemFormattingInfo* layout = &FormatInfo;
    if (canvas && savedWidth >= 0 && FormatInfo.TotalWidth != 0) {
        BuildLayout(savedWidth, saved, true, *canvas);
        const std::vector<int> screen = CellWidthsIn(FormatInfo), inSave = CellWidthsIn(saved);
        CellGains.emplace(screen.size(), 0);
        for (std::size_t i = 0; i < screen.size() && i < inSave.size(); ++i)
            (*CellGains)[i] = inSave[i] - screen[i];
        layout = &saved;
    }
    const double f = Tables.TwipsPerPixel;
    const int n = ColCount();
    const auto& left = layout->ColLeftList;
    const auto& width = layout->ColWidthList;
    const bool laidOut = left.size() == std::size_t(n) && width.size() == std::size_t(n);
    const int64_t gaps = ScaleX(
        int(std::clamp<int64_t>(int64_t(n) * (2 * (int64_t(CellHPadding) + CellBorderWidth) + CellHSpacing),
                                INT32_MIN / 2, INT32_MAX / 2)));
    auto screenBoundary = [&](int Col) {
        if (!laidOut) return 600.0 * (Col + 1) / n * f;
        if (Col + 1 < n) return double(left[std::size_t(Col) + 1] - left[0]) * f;
        int64_t right = gaps;
        for (int32_t w : width)
            right += w;
        return double(right) * f;
    };
    Scale = CellGains ? 1 : RtfPageScale(BestWidth, Level, screenBoundary(n - 1), Tables);
    // Columns narrower than a pixel come out as boundaries far enough apart
    // that a reader keeps them apart, so the grid reads back as it was.
    std::vector<int64_t> boundaries(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        boundaries[std::size_t(c)] =
            std::max<int64_t>(int64_t(Round(screenBoundary(c) * Scale)),
                              (c > 0 ? boundaries[std::size_t(c - 1)] : 0) + RVTableRtfColumnGap);
    return boundaries;
}

// One cell's definition in its row's: merging, width, borders, shading,
// alignment, padding and its right boundary.
void TRVTableItemInfo::WriteRTFCellDefinition(TStream& Stream, const TRVTableCellData& Main, bool Own,
                                              int Row, int Col, int64_t Boundary, TCustomRVData* RVData,
                                              const TRVRTFTables& Tables) {
    const double f = Tables.TwipsPerPixel;
    auto T = [&](double X) { return IntToStr(int(Round(X * f))); };
    AnsiString out;
    if (Own && Main.RowSpan > 1) out += "\\clvmgf";
    if (!Own) out += "\\clvmrg";
    if (Own) {
        if (Main.BestWidth > 0)
            out += (Options & rvtoRTFSaveCellPixelBestWidth)
                       ? "\\clwWidth" + T(Main.BestWidth) + "\\clftsWidth3"
                       : AnsiString("\\clwWidth0");
        else if (Main.BestWidth < 0)
            out += "\\clwWidth" + IntToStr(-50 * int64_t(Main.BestWidth)) + "\\clftsWidth2";
        else
            out += "\\clftsWidth1";
        out += "\\zorozudocbw" + IntToStr(Main.BestWidth) + "\\zorozudocbh" + IntToStr(Main.BestHeight);
    }
    WriteText(Stream, out);
    WriteRTFBorder(Stream, CellBorderStyle, CellBorderWidth,
                   Main.BorderColor != clNone ? Main.BorderColor : CellBorderColor,
                   Main.BorderLightColor != clNone ? Main.BorderLightColor : CellBorderLightColor,
                   &Main.VisibleBorders, "cl", Tables);
    out.clear();
    if (TColor shade = GetCellRTFColor(Main); shade != clNone)
        out += "\\clcbpat" + IntToStr(Tables.ColorIndex(shade));
    TRVCellVAlign valign = Main.GetRealVAlign();
    if (valign == rvcMiddle) out += "\\clvertalc";
    if (valign == rvcBottom) out += "\\clvertalb";
    // \clpadl is the top padding and \clpadt the left one.
    out += "\\clpadt" + T(Main.PaddingOf(rvcsLeft)) + "\\clpadft3\\clpadl" + T(Main.PaddingOf(rvcsTop)) +
           "\\clpadfl3\\clpadr" + T(Main.PaddingOf(rvcsRight)) + "\\clpadfr3\\clpadb" +
           T(Main.PaddingOf(rvcsBottom)) + "\\clpadfb3";
    AnsiString extra;
    if (RVData) RVData->DoSaveRTFExtra(rv_rtfs_CellProps, this, Row, Col, false, extra);
    out += extra + "\\cellx" + IntToStr(Boundary);
    WriteText(Stream, out);
}

void TRVTableItemInfo::SaveRTF(TStream& Stream, const AnsiString& Path, TCustomRVData* RVData, int,
                               const AnsiString&, int Level, TRVRTFTables& Tables) {
    if (Rows.IsEmpty()) return;
    const TRVTableMeasureOnce measureOnce;
    double scale = 1;
    std::optional<std::vector<int>> gains;
    const std::vector<int64_t> boundaries = RTFColumnBoundaries(RVData, Level, Tables, scale, gains);
    const double f = Tables.TwipsPerPixel;
    auto T = [&](double X) { return IntToStr(int(Round(X * f))); };
    auto H = [&](double X) { return IntToStr(int(Round(X * f / 2))); };
    int n = ColCount(), m = RowCount();
    // The cells' documents are written inside the stretched cells.
    const double outerScale = Tables.TableScale;
    const std::optional<int> outerGain = Tables.CellWidthGain;
    Tables.TableScale = scale;
    TScopeGuard restoreScale([&] {
        Tables.TableScale = outerScale;
        Tables.CellWidthGain = outerGain;
    });
    AnsiString nest = Level > 0 ? "nest" : "";
    AnsiString itap = IntToStr(Level + 1);
    AnsiString align;
    // A table on the left stands at its paragraph's indent: the row's
    // start, from which the boundaries count, as other word processors
    // place a row whose left padding is 0.
    int64_t indent = 0;
    if (TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr) {
        const TParaInfo& para = *style->ParaStyles().GetItem(ParaNo);
        TRVAlignment a = para.Alignment;
        if (a == rvaRight) align = "\\trqr";
        if (a == rvaCenter) align = "\\trqc";
        if (a == rvaLeft) indent = int64_t(Round(para.LeftIndent * f));
    }
    // A nested row is defined after its cells, in the group that ends it:
    // cells written inside that group are lost by readers once tables nest
    // three deep.
    auto writeRowDefinition = [&](int r) {
        AnsiString out = "\\trowd" + align + "\\trgaph" +
                         H((CellHPadding + CellBorderWidth) * 2 + CellHSpacing) + "\\trleft" +
                         IntToStr(indent) + "\\itap" + itap;
        if (r < HeadingRowCount) out += "\\trhdr";
        int rowHeight = 0;
        for (int c = 0; c < n; ++c)
            if (TRVTableCellData* cell = GetCell(r, c); cell && cell->RowSpan == 1)
                rowHeight = std::max(rowHeight, cell->BestHeight);
        if (rowHeight > 0) out += "\\trrh" + T(rowHeight);
        // Every cell states its padding, which is how other word processors
        // write and read it; the row's left one they take for an indent of
        // the table, so it stays 0 here.
        out += "\\trpaddl0\\trpaddt" + T(CellVPadding) + "\\trpaddr" + T(CellHPadding) + "\\trpaddb" +
               T(CellVPadding) + "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3";
        out += "\\trspdl" + H(CellHSpacing) + "\\trspdr" + H(CellHSpacing) + "\\trspdfl3\\trspdfr3";
        out += "\\trspdt" + H(r == 0 ? BorderVSpacing : CellVSpacing) + "\\trspdft3";
        out += "\\trspdb" + H(r == m - 1 ? BorderVSpacing : CellVSpacing) + "\\trspdfb3";
        // LibreOffice stretches a nested table of automatic width over its
        // cell and scales one of another width to it, and widens one of
        // automatic width left of the text by its indent: those are given
        // the width of their boundaries, as the save lays them out.
        if ((Level > 0 && BestWidth >= 0) || (indent < 0 && BestWidth == 0))
            out += "\\trwWidth" + IntToStr(boundaries.back()) + "\\trftsWidth3";
        else if (BestWidth > 0)
            out += "\\trwWidth" + T(BestWidth + 2 * BorderWidth) + "\\trftsWidth3";
        else if (BestWidth < 0)
            out += "\\trwWidth" + IntToStr(-50 * int64_t(BestWidth)) + "\\trftsWidth2";
        else
            out += AnsiString("\\trftsWidth1") + ((Options & rvtoRTFAllowAutofit) ? "\\trautofit1" : "");
        if (!(PrintOptions & rvtoRowsSplit)) out += "\\trkeep\\trkeepfollow";
        if (r == m - 1 && Level == 0) out += "\\lastrow";
        out += "\\zorozudotbw" + IntToStr(BestWidth) + "\\zorozudotph" + IntToStr(CellHPadding) +
               "\\zorozudotpv" + IntToStr(CellVPadding);
        if (r == 0 && RVData)
            if (TRVStyle* style = RVData->GetRVStyle())
                out += TableBoxRtf(style->ParaStyles().GetItem(ParaNo)->Border(), Tables);
        WriteText(Stream, out);
        WriteRTFBorder(Stream, BorderStyle, BorderWidth, BorderColor, BorderLightColor, &VisibleBorders, "tr",
                       Tables);
        AnsiString extra;
        if (RVData) RVData->DoSaveRTFExtra(rv_rtfs_RowProps, this, r, -1, false, extra);
        WriteText(Stream, extra);
        for (int c = 0; c < n; ++c) {
            int mr, mc;
            TRVTableCellData* main = Rows.GetMainCell(r, c, mr, mc);
            if (c > mc) continue;
            WriteRTFCellDefinition(Stream, *main, mr == r, r, c,
                                   indent + boundaries[std::size_t(mc + main->ColSpan - 1)], RVData, Tables);
        }
    };
    for (int r = 0; r < m; ++r) {
        // The row's group keeps its paragraph words from what follows it.
        WriteText(Stream, "{");
        if (Level == 0) writeRowDefinition(r);
        WriteText(Stream, "\\pard\\intbl\\itap" + itap + "{");
        for (int c = 0; c < n; ++c) {
            int mr, mc;
            TRVTableCellData* main = Rows.GetMainCell(r, c, mr, mc);
            if (c > mc) continue;
            WriteText(Stream, "{");
            if (gains)
                Tables.CellWidthGain = (*gains)[std::size_t(r) * std::size_t(n) + std::size_t(c)];
            else
                Tables.CellWidthGain.reset();
            if (mr == r) main->GetRVData()->SaveRtf(Stream, Path, false, Level + 1, clNone, &Tables, false);
            WriteText(Stream, "\\" + nest + "cell}");
        }
        if (Level == 0) {
            WriteText(Stream, "}\\pard\\intbl\\itap" + itap + "\\row}");
        } else {
            WriteText(Stream, "}\\pard\\intbl\\itap" + itap + "{\\*\\nesttableprops");
            writeRowDefinition(r);
            WriteText(Stream, "\\nestrow}}");
        }
    }
    Tables.ParagraphClosed = true;
}
