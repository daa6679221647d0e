// The table's HTML writer.
#include "richtext/editor/tables/RVTableHtml.h"

#include <filesystem>

#include "richtext/engine/style/RVStyle.h"

namespace {

// A length: pixels as a number, per cent as "N%" (quoted on request).
AnsiString HtmlLength(int Value, bool Quoted) {
    // Zero means that no size is set; the empty text makes Attribute leave the whole attribute
    // out.
    if (Value == 0) return "";
    if (Value > 0) return IntToStr(Value);
    // A negative value is a percentage, so -50 becomes "50%". Widening to 64 bits before the
    // negation keeps the lowest int from overflowing.
    AnsiString s = IntToStr(-int64_t(Value)) + "%";
    return Quoted ? "\"" + s + "\"" : s;
}

// The enum value is the array index, so the names must stay in the order of the enum's values. The
// last, empty name makes Attribute drop valign, and a cell then follows its row.
const char* VAlignName(TRVCellVAlign Value) {
    static const char* const names[] = {"top", "middle", "bottom", ""};
    return names[Value];
}

// Writes only the hidden sides. Each "none" must come after the border-style that covers all four
// sides, because the later declaration wins in CSS; callers therefore append these last among the
// border rules.
void HiddenSides(AnsiString& Css, const TRVBooleanRect& Visible) {
    if (!Visible.Top) AppendWithSpace(Css, "border-top: none;");
    if (!Visible.Right) AppendWithSpace(Css, "border-right: none;");
    if (!Visible.Bottom) AppendWithSpace(Css, "border-bottom: none;");
    if (!Visible.Left) AppendWithSpace(Css, "border-left: none;");
}

// The CSS goes between double quotes, so text put into it must use single quotes, as the
// url('...') values do.
AnsiString StyleAttribute(const AnsiString& Css) {
    return Css.empty() ? AnsiString() : " style=\"" + Css + "\"";
}

} // namespace

// Gives the attribute with a leading space, ready to append to an open tag, or nothing when the
// value is empty or equals Default. With the default "1", a colspan of 1 disappears and a colspan
// of 3 is written.
AnsiString TRVTableHtmlWriter::Attribute(const char* Name, const AnsiString& Value,
                                         const AnsiString& Default) const {
    if (Value.empty() || Value == Default) return "";
    return AnsiString(" ") + Name + "=" + HtmlQuoteAttribute(Value, Options);
}

// Builds the border part of a cell's style. A null Cell gives the result for a cell without
// colours of its own, which Write computes once and shares.
AnsiString TRVTableHtmlWriter::CellBorderCss(const TRVTableItemInfo& T, const TRVTableCellData* Cell) const {
    if (!CssMode()) return "";
    // The two colours fall back to the table's separately, so a cell may set one and take the
    // other from the table.
    TColor c = Cell && Cell->BorderColor != clNone ? Cell->BorderColor : T.CellBorderColor;
    TColor l = Cell && Cell->BorderLightColor != clNone ? Cell->BorderLightColor : T.CellBorderLightColor;
    AnsiString css;
    // The table's border attribute already gives cells a border of 1 pixel, or none when it is 0.
    // The width is written only where that does not fit: table 3 with cells 1 needs nothing, table
    // 1 with cells 2 gets 2px.
    bool sameThin = T.BorderWidth == T.CellBorderWidth && T.BorderWidth <= 1;
    bool thinInThick = T.CellBorderWidth == 1 && T.BorderWidth > 1;
    if (!sameThin && !thinInThick)
        AppendWithSpace(css, "border-width : " + IntToStr(T.CellBorderWidth) + "px;");
    if (T.CellBorderWidth > 0) {
        // CSS lists border colours as top, right, bottom, left, so A colours the top and left
        // sides and B the right and bottom. Raised passes the light colour as A, lowered passes it
        // as B.
        auto four = [&](TColor A, TColor B) {
            return "border-color : " + ColorToHtml(A) + " " + ColorToHtml(B) + " " + ColorToHtml(B) + " " +
                   ColorToHtml(A) + "; border-style: solid;";
        };
        bool asTable = c == T.BorderColor && l == T.BorderLightColor &&
                       (T.BorderStyle == rvtbRaisedColor || T.BorderStyle == rvtbLoweredColor);
        switch (T.CellBorderStyle) {
        case rvtbRaised:
            AppendWithSpace(css, "border-style: outset;");
            break;
        case rvtbLowered:
            AppendWithSpace(css, "border-style: inset;");
            break;
        case rvtbColor:
            AppendWithSpace(css, "border-color: " + ColorToHtml(c) + "; border-style: solid;");
            break;
        case rvtbRaisedColor:
            AppendWithSpace(css, four(l, c));
            break;
        case rvtbLoweredColor:
            if (!asTable) AppendWithSpace(css, four(c, l));
            break;
        }
    }
    return css;
}

// Gives empty text when there is no visible picture, no document or no callback. The callback may
// save a file and advance the image counter, so Write calls this once per background and keeps the
// result.
AnsiString TRVTableHtmlWriter::Location(const TRVBackground* Background, TColor Color, int ItemNo,
                                        const AnsiString& FileName, const TCustomRVData* Data) const {
    if (!Background || !Background->HasVisibleImage() || !PictureLocation || !Data) return AnsiString();
    return PictureLocation(*Background, Color, ItemNo, FileName, const_cast<TCustomRVData&>(*Data));
}

// Writes the opening tag, then row by row the cells, straight to the stream. There are three
// cases: UseCSS puts colours and pictures into styles, rvhsNonTextCSS alone writes styles beside
// the old attributes, and with neither only attributes are written.
void TRVTableHtmlWriter::Write(TStream& Stream, const TRVTableItemInfo& T) const {
    bool css = CssMode();
    bool xhtml = Options & rvhsXHTML;
    // HTML has one cellspacing for both directions, so the two are averaged: 2 and 4 give 3.
    int spacing = int(Round((T.CellVSpacing + T.CellHSpacing) / 2.0));
    AnsiString out = "<table";
    out += Attribute("width", HtmlLength(T.BestWidth, true));
    // A border of 0 would also take the borders off the cells. When only the cells have borders,
    // CSS mode writes 1 here, and the style below sets the table's own border back to 0px.
    out += " border=" +
           HtmlIntAttribute(css && T.BorderWidth <= 0 && T.CellBorderWidth != 0 ? 1 : T.BorderWidth, Options);
    out += Attribute("cellpadding", IntToStr(T.CellVPadding));
    if (!UseCSS) {
        if (T.BorderStyle == rvtbColor) out += Attribute("bordercolor", ColorToHtml(T.BorderColor, true));
        if (T.BorderStyle == rvtbRaisedColor)
            out += Attribute("bordercolorlight", ColorToHtml(T.BorderLightColor, true)) +
                   Attribute("bordercolordark", ColorToHtml(T.BorderColor, true));
        // Lowered is raised with the two colours exchanged.
        if (T.BorderStyle == rvtbLoweredColor)
            out += Attribute("bordercolorlight", ColorToHtml(T.BorderColor, true)) +
                   Attribute("bordercolordark", ColorToHtml(T.BorderLightColor, true));
    }
    out += Attribute("cellspacing", IntToStr(spacing));
    // Fetched in every mode, since the result goes either into the background attribute or into
    // the style.
    AnsiString tablePicture =
        Location(T.GetTableBackground(), T.Color, T.GetItemNo(), T.BackgroundFileName, T.Rows.HostData);
    if (!UseCSS) {
        out += Attribute("bgcolor", ColorToHtml(T.Color, true));
        if (!tablePicture.empty()) out += " background=\"" + tablePicture + "\"";
    }
    if (css) {
        AnsiString style;
        if (T.BorderWidth <= 0) {
            AppendWithSpace(style, "border-width: 0px;");
        } else {
            AnsiString dark = ColorToHtml(T.BorderColor), light = ColorToHtml(T.BorderLightColor);
            switch (T.BorderStyle) {
            // Nothing to write: browsers draw the border of a table with a border attribute as
            // outset.
            case rvtbRaised:
                break;
            case rvtbLowered:
                AppendWithSpace(style, "border-style: inset;");
                break;
            case rvtbColor:
                // Without UseCSS the bordercolor attribute above already carries this colour.
                if (UseCSS) AppendWithSpace(style, "border-color: " + dark + "; border-style: solid;");
                break;
            case rvtbRaisedColor:
                AppendWithSpace(style, "border-color: " + light + " " + dark + " " + dark + " " + light +
                                           "; border-style: solid;");
                break;
            case rvtbLoweredColor:
                AppendWithSpace(style, "border-color: " + dark + " " + light + " " + light + " " + dark +
                                           "; border-style: solid;");
                break;
            }
        }
        // Stretched and centred pictures come out alike: shown once, in the middle, without
        // scaling.
        if (T.BackgroundStyle == rvbsStretched || T.BackgroundStyle == rvbsCentered)
            AppendWithSpace(style, "background-position: center center; background-repeat: no-repeat;");
        if (UseCSS && !tablePicture.empty())
            AppendWithSpace(style, "background-image: url('" + tablePicture + "');");
        if (AnsiString color = ColorToHtml(T.Color); !color.empty())
            AppendWithSpace(style, "background-color: " + color + ";");
        // A negative average stands for borders that share one line.
        if (spacing < 0) AppendWithSpace(style, "border-collapse: collapse;");
        if (T.BorderWidth > 0) HiddenSides(style, T.VisibleBorders);
        out += StyleAttribute(style);
    }
    WriteTextLine(Stream, out + ">");
    AnsiString defaultBorder = CellBorderCss(T, nullptr);
    for (int r = 0; r < T.RowCount(); ++r) {
        WriteTextLine(Stream, "<tr" + Attribute("valign", VAlignName(T.Rows[r]->VAlign)) + ">");
        for (int c = 0; c < T.ColCount(); ++c) {
            const TRVTableCellData* cell = T.GetCell(r, c);
            // A position covered by a merged cell has no cell of its own. The colspan or rowspan
            // of the covering cell already takes its place, and another td would push the rest of
            // the row to the right.
            if (!cell) continue;
            out = "<td";
            out += Attribute("colspan", IntToStr(cell->ColSpan), "1");
            out += Attribute("rowspan", IntToStr(cell->RowSpan), "1");
            // For XHTML with UseCSS the sizes go into the style further down instead.
            if (!(UseCSS && xhtml))
                out += Attribute("width", HtmlLength(cell->BestWidth, true)) +
                       Attribute("height", HtmlLength(cell->BestHeight, true));
            out += Attribute("valign", VAlignName(cell->VAlign));
            AnsiString cellPicture = Location(cell->GetCellBackground(), T.GetEffectiveCellColor(*cell), -1,
                                              cell->BackgroundImageFileName, cell);
            if (!UseCSS) {
                // The table's colour is the default here, so only a cell that differs from it gets
                // a bgcolor.
                out += Attribute("bgcolor", ColorToHtml(cell->Color, true), ColorToHtml(T.Color, true));
                if (!cellPicture.empty()) out += " background=\"" + cellPicture + "\"";
            }
            if (css) {
                // With both colours unset CellBorderCss would fall back to the table's for each,
                // so the shared text is the same and is not built again.
                AnsiString style = cell->BorderColor == clNone && cell->BorderLightColor == clNone
                                       ? defaultBorder
                                       : CellBorderCss(T, cell);
                if (TRVBackground* picture = cell->GetCellBackground();
                    picture && picture->HasVisibleImage()) {
                    auto placed = [](TRVItemBackgroundStyle Style) {
                        return Style == rvbsStretched || Style == rvbsCentered;
                    };
                    // The cell's own placement decides first. A cell whose picture is not centred,
                    // in a table whose picture is, states tiling from the top left explicitly.
                    if (placed(cell->BackgroundStyle))
                        AppendWithSpace(style,
                                        "background-position: center center; background-repeat: no-repeat;");
                    else if (placed(T.BackgroundStyle))
                        AppendWithSpace(style, "background-position: left top; background-repeat: repeat;");
                    if (UseCSS && !cellPicture.empty())
                        AppendWithSpace(style, "background-image: url('" + cellPicture + "');");
                }
                if (T.CellBorderWidth > 0) HiddenSides(style, cell->VisibleBorders);
                if (cell->Color != T.Color)
                    if (AnsiString color = ColorToHtml(cell->Color); !color.empty())
                        AppendWithSpace(style, "background-color: " + color + ";");
                if (UseCSS && xhtml) {
                    if (cell->BestWidth)
                        AppendWithSpace(style, "width: " + HtmlLength(cell->BestWidth, false) + ";");
                    if (cell->BestHeight)
                        AppendWithSpace(style, "height: " + HtmlLength(cell->BestHeight, false) + ";");
                }
                out += StyleAttribute(style);
            }
            WriteText(Stream, out + ">");
            if (cell->HasContent(true) && WriteDocument) {
                // The cell's document sits inside the page being written, so it must add neither a
                // head nor closing page tags, whatever the caller asked for.
                TRVHtmlSaveOptions options =
                    TRVHtmlSaveOptions((Options | rvhsBodyOnly) & ~(rvhsHeadOnly | rvhsEndOnly));
                WriteDocument(Stream, *cell->GetRVData(), T.GetEffectiveCellColor(*cell), options);
            } else {
                // A cell without content, or a writer without WriteDocument, still gets a line
                // break so that the td is not empty.
                WriteTextLine(Stream, "<br" + HtmlTagCloser(Options) + ">");
            }
            WriteTextLine(Stream, "</td>");
        }
        WriteTextLine(Stream, "</tr>");
    }
    WriteTextLine(Stream, "</table>");
}

// Sets up the writer with two callbacks and runs it. Both capture the parameters by reference, so
// they are valid only during this call, and they share ImageSaveNo, which numbers the background
// pictures and those inside cells in one sequence.
void TRVTableItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int, const AnsiString&,
                                  const AnsiString& Path, const AnsiString& ImagesPrefix, int& ImageSaveNo,
                                  TColor BackColor, TRVHtmlSaveOptions Options, bool UseCSS,
                                  TRVList& Bullets) {
    TRVTableHtmlWriter writer;
    writer.Options = Options;
    writer.UseCSS = UseCSS;
    writer.PictureLocation = [&](const TRVBackground& Background, TColor Color, int PictureItemNo,
                                 const AnsiString& FileName, TCustomRVData& Data) {
        if (Color == clNone) Color = BackColor;
        AnsiString relative;
        // A picture's own file is referred to only if it has a name and the option asks for it;
        // otherwise the image is saved anew.
        bool ownFile = !FileName.empty() && (Options & rvhsItemImageFileNames);
        if (ownFile) {
            // Works on the text of the paths without touching the disk: from /out, /out/img/a.png
            // becomes img/a.png. The result is empty when no relative path exists, as between an
            // absolute and a relative path, and the name is then used unchanged.
            auto path = std::filesystem::path(FileName).lexically_relative(std::filesystem::path(Path));
            relative = path.empty() ? FileName : AnsiString(path.string());
        }
        AnsiString location = relative;
        bool doDefault = true;
        // The handler sees the proposed location and can replace it, but its text counts only if
        // it also clears doDefault; otherwise the location is set again below.
        Data.DoHTMLSaveImage(&Data, PictureItemNo, Path, Color, location, doDefault);
        if (doDefault)
            location = ownFile ? relative
                               : (RVData ? RVData : &Data)
                                     ->SaveImage(rvsfHTML, Path, ImagesPrefix, ImageSaveNo,
                                                 Options & rvhsOverwriteImages, Color, *Background.Image);
        // Empty text tells Write to leave the picture out, so it returns before the conversion to
        // an HTML path.
        if (location.empty()) return location;
        TRVStyle* style = Data.GetRVStyle();
        return FileNameToHtmlPath(location, Options, style ? style->DefCodePage : 0);
    };
    writer.WriteDocument = [&](TStream& Out, TCustomRVData& Document, TColor Color,
                               TRVHtmlSaveOptions CellOptions) {
        bool done;
        // Cells use the same kind of writer as the document around the table, so that one page
        // does not mix the two.
        if (UseCSS) {
            TColor current = Color;
            done = Document.SaveHtmlCss(Out, Path, "", ImagesPrefix, "", "", "", CellOptions, Color, current,
                                        ImageSaveNo, 0, 0, 0, 0, nullptr, &Bullets);
        } else {
            done = Document.SaveHtml(Out, Path, "", ImagesPrefix, CellOptions, Color, ImageSaveNo, 0, 0, 0, 0,
                                     nullptr, &Bullets);
        }
        // A cell that failed fails the whole save rather than leave a hole.
        if (!done) throw EWriteError("Cannot write a table cell");
    };
    // Output goes directly to the stream, so when a cell throws, the part of the table before it
    // has already been written.
    writer.Write(Stream, *this);
}
