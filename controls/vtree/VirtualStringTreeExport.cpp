// The string tree's text exports: tab-separated 8-bit and UTF-16 text, CSV,
// RTF and HTML, and their rendering for the clipboard and drags.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "controls/vtree/VirtualStringTree.h"
#include "controls/vtree/VirtualTreesBuffers.h"
#include "platform/canvas/Graphics.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// Takes the place of a surrogate without its partner, which has no valid form in UTF-8 or UTF-16.
constexpr char16_t ReplacementCharacter = 0xFFFD;

// The nodes of one export in output order, gathered before anything is written because the first
// row already depends on the deepest level.
struct TExportNodes {
    std::vector<PVirtualNode> Nodes;
    // Deepest level among Nodes, 0 for an empty export. No node's level exceeds it, so MaxLevel
    // minus a level never wraps below zero.
    uint32_t MaxLevel = 0;
};

bool IsHighSurrogate(char16_t C) {
    return C >= 0xD800 && C <= 0xDBFF;
}

bool IsLowSurrogate(char16_t C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}

// Code units with every surrogate that is not half of a pair replaced.
WideString PairedSurrogates(const WideString& Text) {
    // Each bad unit is replaced by one unit, so the length stays the same. For D83D DE00 0041 DC00
    // the pair and the letter are kept and only the last unit becomes FFFD.
    WideString result = Text;
    for (size_t i = 0; i < result.size(); ++i) {
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // counts as unpaired. The extra step skips the low half, which would otherwise be replaced
        // on its own.
        if (IsHighSurrogate(result[i]) && i + 1 < result.size() && IsLowSurrogate(result[i + 1]))
            ++i;
        else if (IsHighSurrogate(result[i]) || IsLowSurrogate(result[i]))
            result[i] = ReplacementCharacter;
    }
    return result;
}

// Writes one code point as one to four bytes, the lead byte telling the length and each later byte
// carrying six bits. U+20AC falls in the three-byte range and becomes E2 82 AC. Surrogates must be
// joined or replaced before the call, as HtmlText does.
void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

// UTF-8 of Text with the characters HTML gives a meaning escaped.
std::string HtmlText(const WideString& Text) {
    const WideString units = PairedSurrogates(Text);
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (IsHighSurrogate(units[i])) {
            // Reading the next unit needs no bound check, since PairedSurrogates leaves a high
            // surrogate only in front of a low one. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((char32_t(units[i]) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            AppendUtf8(out, c);
        }
    }
    return out;
}

// Goes through UTF-16 so that 8-bit names also come out as UTF-8, the charset the document
// declares.
std::string HtmlText(const AnsiString& Text) {
    return HtmlText(AnsiToWide(Text));
}

// A cell that holds the separator, a quote or a line break is quoted, its
// quotes doubled, so that a reader splits the line where the writer meant.
template <class S> S QuotedCell(const S& Text, typename S::value_type Separator) {
    // A first pass decides whether quoting is needed, and a cell without special characters is
    // returned unchanged. With a semicolon as separator, a;"b" becomes "a;""b""".
    bool quote = false;
    for (auto c : Text)
        if (c == Separator || c == '"' || c == '\r' || c == '\n') quote = true;
    if (!quote) return Text;
    S result;
    result.reserve(Text.size() + 2);
    result += '"';
    for (auto c : Text) {
        if (c == '"') result += '"';
        result += c;
    }
    result += '"';
    return result;
}

std::string HtmlColor(TColor Color) {
    // System colours are resolved to real red, green and blue values first, as the output can't
    // refer to them.
    const TColor rgb = ColorToRGB(Color);
    // Holds the hash sign, six hex digits and the terminating zero, with nothing to spare. Red
    // 255, green 128 and blue 0 give #FF8000.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    return text;
}

std::string Number(int64_t Value) {
    return std::to_string(Value);
}

// A copy of a font's visible properties that outlasts later changes to the canvas font. The HTML
// export compares two of them to see whether a cell was restyled, and the RTF writer takes its
// font, colour and size from one.
struct TFontLook {
    AnsiString Name;
    int Size = 0;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    friend bool operator==(const TFontLook&, const TFontLook&) = default;
};

TFontLook LookOf(const TFont& Font) {
    return {Font.Name(), Font.Size(), Font.Style(), Font.Color()};
}

TFontLook LookOf(const TVTHeaderFont& Font) {
    const int size =
        Font.Height < 0 ? int(std::lround(-Font.Height * 72.0 / ScreenPixelsPerInch)) : Font.Height;
    return {Font.Name, size, Font.Style, Font.Color};
}

// The CSS of a font: a named class, or a style attribute without a name.
std::string HtmlStyle(const TFontLook& Font, const char* Name) {
    std::string out = Name ? std::string(".") + Name + "{font:" : std::string(" style=\"{font:");
    if (Font.Style & fsUnderline) out += " underline";
    if (Font.Style & fsItalic) out += " italic";
    if (Font.Style & fsBold) out += " bold";
    out += " " + Number(Font.Size) + "pt &quot;" + HtmlText(Font.Name) + "&quot;;";
    out += "color:" + HtmlColor(Font.Color) + ";}";
    if (!Name) out += '"';
    return out;
}

// Each mode other than plain left-to-right counts as right-to-left, whatever else it says about
// alignment or scroll bars.
bool RightToLeft(TBiDiMode Mode) {
    return Mode != bdLeftToRight;
}

// Swaps left and right for right-to-left text; centred text has no side to swap. The string edit
// link mirrors its alignment by the same rule, so exports and editor agree.
TAlignment Mirrored(TAlignment Alignment, bool RightToLeft) {
    if (!RightToLeft || Alignment == taCenter) return Alignment;
    return Alignment == taLeftJustify ? taRightJustify : taLeftJustify;
}

// The RTF of a font name: the name in the declared code page, with the
// characters that end a group or start a control word escaped.
std::string RtfFontName(const AnsiString& Name) {
    std::string out;
    // The bytes must be unsigned here: with a signed char the test for 0x80 and above would never
    // hold, and the hex output would be sign-extended.
    for (unsigned char c : Name) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x80 || c < 0x20) {
            char hex[5];
            // Four characters and the terminating zero fill the buffer exactly; byte 0xCF becomes
            // \'cf.
            std::snprintf(hex, sizeof(hex), "\\'%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

// The state of an RTF export: the font and colour tables and what the text
// written so far has set.
struct TRtfWriter {
    // A font's position is its number in the \f control word, so entries are only appended and
    // never moved or removed.
    std::vector<AnsiString> Fonts;
    // Positions are one less than the \cf number, because entry 0 of the written colour table is
    // the empty default.
    std::vector<TColor> Colors;
    // What the body has switched to so far, with -1 for nothing yet. Text writes a control word
    // only when one of these changes, so code that appends \plain or its own font words to Body
    // would make them untrue.
    int CurrentFont = -1;
    int CurrentColor = -1;
    int CurrentSize = -1;
    // Kept apart from the header, because the font and colour tables stand before the text in the
    // file but are complete only after the last cell.
    TBufferedString Body;

    // Appends one run of text in the given look. Underline, italic and bold are switched off again
    // at the end of the run, while font, colour and size stay in force for the next one. An empty
    // text writes nothing and leaves the state as it was.
    void Text(const WideString& Text, const TFontLook& Font) {
        if (Text.empty()) return;
        if (Font.Style & fsUnderline) Body.AppendText("\\ul");
        if (Font.Style & fsItalic) Body.AppendText("\\i");
        if (Font.Style & fsBold) Body.AppendText("\\b");
        int font = -1;
        for (size_t i = 0; i < Fonts.size(); ++i)
            if (SameText(Fonts[i], Font.Name)) font = int(i);
        // An unknown font is added and selected at once. The first font of a document gets number
        // 0, which differs from the initial -1.
        if (font < 0) {
            Fonts.push_back(Font.Name);
            font = int(Fonts.size()) - 1;
            CurrentFont = font;
            Body.AppendText("\\f" + Number(font));
        } else if (font != CurrentFont) {
            CurrentFont = font;
            Body.AppendText("\\f" + Number(font));
        }
        int color = -1;
        for (size_t i = 0; i < Colors.size(); ++i)
            if (Colors[i] == Font.Color) color = int(i);
        if (color < 0) {
            Colors.push_back(Font.Color);
            color = int(Colors.size()) - 1;
            CurrentColor = color;
            // The first colour added is written as \cf1, since number 0 means the default colour.
            Body.AppendText("\\cf" + Number(color + 1));
        } else if (color != CurrentColor) {
            CurrentColor = color;
            Body.AppendText("\\cf" + Number(color + 1));
        }
        if (Font.Size != CurrentSize) {
            CurrentSize = Font.Size;
            // RTF counts font sizes in half points, so 10 points are written as \fs20.
            Body.AppendText("\\fs" + Number(2 * Font.Size));
        }
        Body.AppendText(" ");
        for (char16_t unit : PairedSurrogates(Text)) {
            Body.AppendText("\\u" + Number(int16_t(unit)));
            Body.AppendText("\\'3f");
        }
        if (Font.Style & fsUnderline) Body.AppendText("\\ul0");
        if (Font.Style & fsItalic) Body.AppendText("\\i0");
        if (Font.Style & fsBold) Body.AppendText("\\b0");
    }

    // Puts the header and the finished tables in front of the body. Call it only after the last
    // Text call, since a font or colour added later would be missing from the tables.
    AnsiString Document() const {
        TBufferedString out;
        // The only 8-bit text are the font names, which are in CP1251.
        out.AppendText("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1043{\\fonttbl");
        for (size_t i = 0; i < Fonts.size(); ++i)
            out.AppendText("{\\f" + Number(int64_t(i)) + " " + RtfFontName(Fonts[i]) + ";}");
        // The lone semicolon is the empty entry 0, the default colour; the entries from Colors
        // follow it and are numbered from 1.
        out.AppendText("}{\\colortbl;");
        for (TColor color : Colors) {
            const TColor rgb = ColorToRGB(color);
            out.AppendText("\\red" + Number(GetRValue(rgb)) + "\\green" + Number(GetGValue(rgb)) + "\\blue" +
                           Number(GetBValue(rgb)) + ";");
        }
        out.AppendText("}");
        out.AppendText({Body.BufferStart(), size_t(Body.BufferPosition() - Body.BufferStart())});
        out.AppendText("}");
        return out.AsString();
    }
};

// Left needs no control word because it is the default that \pard restores.
const char* RtfAlignment(TAlignment Alignment) {
    return Alignment == taRightJustify ? "\\qr" : Alignment == taCenter ? "\\qc" : "";
}

const char* HtmlAlignment(TAlignment Alignment) {
    return Alignment == taRightJustify ? " align=right"
           : Alignment == taCenter     ? " align=center"
                                       : " align=left";
}

// Twips of a length in screen pixels, halves to even.
int64_t Twips(int64_t Pixels) {
    return int64_t(std::nearbyint(double(Pixels) * 1440.0 / ScreenPixelsPerInch));
}

} // namespace

// ---- What goes out -----------------------------------------------------------------------

namespace {

// Walks the tree with the pair of first and next calls that matches Source. A source outside the
// listed kinds yields no nodes, and the exporters then write only what surrounds the rows.
TExportNodes CollectNodes(TCustomVirtualStringTree& Tree, TTextSourceKind Source) {
    TExportNodes result;
    PVirtualNode node = nullptr;
    // Called with null it starts the walk, and with a node it moves on; null as the result ends
    // the loop below.
    auto next = [&](PVirtualNode Node) -> PVirtualNode {
        switch (Source) {
        case skAll:
            return Node ? Tree.GetNext(Node) : Tree.GetFirst();
        case skInitialized:
            return Node ? Tree.GetNextInitialized(Node) : Tree.GetFirstInitialized();
        case skSelected:
            return Node ? Tree.GetNextSelected(Node) : Tree.GetFirstSelected();
        case skCutCopy:
            return Node ? Tree.GetNextCutCopy(Node) : Tree.GetFirstCutCopy();
        case skVisible:
            return Node ? Tree.GetNextVisible(Node) : Tree.GetFirstVisible();
        }
        return nullptr;
    };
    for (node = next(nullptr); node; node = next(node)) {
        result.Nodes.push_back(node);
        result.MaxLevel = std::max(result.MaxLevel, Tree.GetNodeLevel(node));
    }
    return result;
}

} // namespace

// ---- Text and CSV ------------------------------------------------------------------------

AnsiString TCustomVirtualStringTree::ExportToText(TTextSourceKind Source, char Separator) {
    const TExportNodes exported = CollectNodes(*this, Source);
    const TColumnsArray columns = Header()->Columns()->GetVisibleColumns();
    const bool useColumns = Header()->HasColumns();
    const TColumnIndex main = Header()->MainColumn();
    const AnsiString levelPad(exported.MaxLevel, Separator);
    // Both views borrow their characters, from levelPad and from the Separator parameter, which
    // must stay unchanged until the text is finished.
    const std::string_view pad = levelPad, separator(&Separator, 1);
    TBufferedString out;
    if (useColumns) {
        for (size_t i = 0; i < columns.size(); ++i) {
            out.AppendText(QuotedCell(WideToAnsi(columns[i]->Text()), Separator));
            if (i + 1 == columns.size()) break;
            // The main caption is followed by as many separators as each row spends on
            // indentation, so that later captions stand over their own columns.
            if (columns[i]->Index() == main) out.AppendText(pad);
            out.AppendText(separator);
        }
        out.AppendNewLine();
    }
    for (PVirtualNode node : exported.Nodes) {
        const uint32_t level = GetNodeLevel(node);
        // Without columns nothing follows the text, so the line is indented by its level and needs
        // no padding behind it.
        if (!useColumns) {
            out.AppendText(pad.substr(0, level));
            out.AppendText(QuotedCell(WideToAnsi(GetCellText(node, NoColumn)), Separator));
            out.AppendNewLine();
            continue;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            const TColumnIndex column = columns[i]->Index();
            // Quoted before the padding is added, because separators inside the quotes would be
            // read as text and not as empty cells.
            const AnsiString text = QuotedCell(WideToAnsi(GetCellText(node, column)), Separator);
            if (column == main) out.AppendText(pad.substr(0, level));
            out.AppendText(text);
            // The rest of the padding follows the text, so that the main column takes the same
            // number of cells at each level. With MaxLevel 2 and a semicolon, text A at level 0
            // gives A;; and at level 1 gives ;A; before the next separator.
            if (column == main) out.AppendText(pad.substr(0, exported.MaxLevel - level));
            if (i + 1 < columns.size()) out.AppendText(separator);
        }
        out.AppendNewLine();
    }
    return out.AsString();
}

// Same layout as ExportToText, so a change to one usually belongs in the other too. The cells are
// never converted to 8 bits, so characters outside the code page survive, and only unpaired
// surrogates are replaced.
WideString TCustomVirtualStringTree::ExportToUnicodeText(TTextSourceKind Source, char16_t Separator) {
    const TExportNodes exported = CollectNodes(*this, Source);
    const TColumnsArray columns = Header()->Columns()->GetVisibleColumns();
    const bool useColumns = Header()->HasColumns();
    const TColumnIndex main = Header()->MainColumn();
    const WideString levelPad(exported.MaxLevel, Separator);
    const std::u16string_view pad = levelPad, separator(&Separator, 1);
    TWideBufferedString out;
    if (useColumns) {
        for (size_t i = 0; i < columns.size(); ++i) {
            out.AppendText(QuotedCell(PairedSurrogates(columns[i]->Text()), Separator));
            if (i + 1 == columns.size()) break;
            if (columns[i]->Index() == main) out.AppendText(pad);
            out.AppendText(separator);
        }
        out.AppendNewLine();
    }
    for (PVirtualNode node : exported.Nodes) {
        const uint32_t level = GetNodeLevel(node);
        if (!useColumns) {
            out.AppendText(pad.substr(0, level));
            out.AppendText(QuotedCell(PairedSurrogates(GetCellText(node, NoColumn)), Separator));
            out.AppendNewLine();
            continue;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            const TColumnIndex column = columns[i]->Index();
            // Surrogates are repaired first and quotes added afterwards; both happen before
            // padding, so the indentation stays outside the quotes.
            const WideString text = QuotedCell(PairedSurrogates(GetCellText(node, column)), Separator);
            if (column == main) out.AppendText(pad.substr(0, level));
            out.AppendText(text);
            if (column == main) out.AppendText(pad.substr(0, exported.MaxLevel - level));
            if (i + 1 < columns.size()) out.AppendText(separator);
        }
        out.AppendNewLine();
    }
    return out.AsString();
}

// ---- RTF ---------------------------------------------------------------------------------

AnsiString TCustomVirtualStringTree::ExportToRTF(TTextSourceKind Source) {
    const TExportNodes exported = CollectNodes(*this, Source);
    const TColumnsArray columns = Header()->Columns()->GetVisibleColumns();
    const bool useColumns = Header()->HasColumns();
    const TColumnIndex main = Header()->MainColumn();
    TCanvas* canvas = Canvas();
    RedirectFontChangeEvent(canvas);
    // Undoes the redirection on each way out, also when a text or paint handler throws. Until then
    // the font changes made for each cell below don't go to the canvas's usual change handler.
    TScopeGuard restore([&] { RestoreFontChangeEvent(canvas); });

    TRtfWriter rtf;
    TBufferedString& body = rtf.Body;
    body.AppendText("\\uc1\\trowd\\trgaph70");
    if (useColumns) {
        int64_t right = 0;
        for (TVirtualTreeColumn* column : columns) {
            // \cellx takes the right edge of a cell and not its width, so the widths are summed.
            // Columns of 100 and 50 pixels at 96 pixels per inch give 1500 and 2250. Converting
            // the sum also keeps rounding errors from adding up.
            right += column->Width();
            body.AppendText("\\cellx" + Number(Twips(right)));
        }
    } else {
        // Without columns the table has one cell, as wide as the tree's client area.
        body.AppendText("\\cellx" + Number(Twips(ClientRect().Width())));
    }
    if (useColumns) {
        body.AppendText("\\pard\\intbl");
        for (TVirtualTreeColumn* column : columns) {
            body.AppendText(RtfAlignment(Mirrored(column->Alignment(), RightToLeft(column->BiDiMode()))));
            rtf.Text(column->Text(), LookOf(Header()->Font()));
            body.AppendText("\\cell");
        }
        body.AppendText("\\row");
    }
    // The level for which tabs was built. Level 0 and an empty string match from the start, and
    // the string is rebuilt only when the level changes.
    uint32_t currentLevel = 0;
    std::string tabs;
    for (PVirtualNode node : exported.Nodes) {
        const uint32_t level = GetNodeLevel(node);
        // Without columns there is one pass, which asks for the text of NoColumn.
        const size_t passes = useColumns ? columns.size() : 1;
        for (size_t i = 0; i < passes; ++i) {
            const TColumnIndex column = useColumns ? columns[i]->Index() : NoColumn;
            const WideString text = GetCellText(node, column);
            body.AppendText("\\pard\\intbl");
            const TAlignment alignment =
                useColumns ? Mirrored(columns[i]->Alignment(), RightToLeft(columns[i]->BiDiMode()))
                           : Mirrored(Alignment(), UseRightToLeftAlignment());
            body.AppendText(RtfAlignment(alignment));
            // The canvas font starts from the tree's font for each cell, or the changes made for
            // one cell would carry over into the next.
            canvas->Font()->Assign(Font());
            // Called for the font it leaves on the canvas, which the text writer then reads. It
            // has to run after the reset above and before LookOf below.
            DoPaintText(node, canvas, column, ttNormal);
            if (column == main || !useColumns) {
                if (level != currentLevel) {
                    currentLevel = level;
                    tabs.clear();
                    for (uint32_t t = 0; t < level; ++t)
                        tabs += "\\tab";
                }
                if (level > 0) {
                    // The indentation is written straight to the body, one tab per level, and only
                    // in the main column or in a tree without columns.
                    body.AppendText(tabs);
                    body.AppendText(" ");
                }
            }
            rtf.Text(text, LookOf(*canvas->Font()));
            body.AppendText("\\cell");
        }
        body.AppendText("\\row");
    }
    // Closes the table with a paragraph outside of it.
    body.AppendText("\\pard\\par");
    return rtf.Document();
}

// ---- HTML --------------------------------------------------------------------------------

namespace {
// The encoding of the texts, as the clipboard's envelope declares it too.
constexpr const char* HTMLCharset = "<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">";
} // namespace

AnsiString TCustomVirtualStringTree::ExportToHTML(TTextSourceKind Source, const WideString& Caption) {
    // Before the style sheet, the declaration opens the head that the parser
    // supplies; the rest is the fragment the clipboard's envelope holds.
    TBufferedString out;
    out.AppendText(HTMLCharset);
    out.AppendNewLine();
    ExportHTMLFragment(out, Source, Caption);
    return out.AsString();
}

// Writes the style sheet and the table, without the charset declaration. ExportToHTML puts that in
// front, while for the clipboard WrapClipboardHTML supplies it, so it appears once either way.
void TCustomVirtualStringTree::ExportHTMLFragment(TBufferedString& Out, TTextSourceKind Source,
                                                  const WideString& Caption) {
    const TExportNodes exported = CollectNodes(*this, Source);
    const TColumnsArray columns = Header()->Columns()->GetVisibleColumns();
    const bool useColumns = Header()->HasColumns();
    const TColumnIndex main = Header()->MainColumn();
    const uint32_t maxLevel = exported.MaxLevel;
    TCanvas* canvas = Canvas();
    RedirectFontChangeEvent(canvas);
    TScopeGuard restore([&] { RestoreFontChangeEvent(canvas); });

    const std::string margin = Number(Margin());
    const std::string cellPad = "padding-left:" + margin + "px;padding-right:" + margin + "px;";
    const std::string indentWidth = Number(Indent());
    std::string tableAttributes = " ";
    if (!Caption.empty()) tableAttributes += "caption=\"" + HtmlText(Caption) + "\"";
    // One is added to the width, so that a border of width 0 still shows as a line of one pixel.
    if (BorderStyle() != TBorderStyle::bsNone)
        tableAttributes += " border=\"" + Number(BorderWidth() + 1) + "\" frame=box";
    const TVTPaintOptions paint = TreeOptions()->PaintOptions();
    const std::string lineStyle = LineStyle() == lsSolid ? "solid;" : "dotted;";

    Out.AppendText("<style type=\"text/css\">");
    Out.AppendNewLine();
    Out.AppendText(HtmlStyle(LookOf(*Font()), "default"));
    Out.AppendNewLine();
    Out.AppendText(HtmlStyle(LookOf(Header()->Font()), "header"));
    Out.AppendNewLine();
    // The noborder class belongs to the coloured indentation cells in front of a node's text; the
    // text cells themselves use normalborder.
    if (paint.Contains(toShowHorzGridLines))
        Out.AppendText(".noborder{border-style:" + lineStyle +
                       " border-bottom:1;border-left:0;border-right:0; border-top:0;");
    else
        Out.AppendText(".noborder{border-style:none;");
    Out.AppendText(cellPad + "}");
    Out.AppendNewLine();
    Out.AppendText(".normalborder {border-top:none; border-left:none; ");
    Out.AppendText(paint.Contains(toShowVertGridLines) ? "border-right:1 " + lineStyle
                                                       : std::string("border-right:none;"));
    Out.AppendText(paint.Contains(toShowHorzGridLines) ? "border-bottom:1 " + lineStyle
                                                       : std::string("border-bottom:none;"));
    Out.AppendText(cellPad + "}</style>");
    Out.AppendNewLine();
    Out.AppendText("<table class=\"default\" bgcolor=" + HtmlColor(Color()) + tableAttributes +
                   " cellspacing=\"0\" cellpadding=" + margin + ">");
    Out.AppendNewLine();

    if (useColumns) {
        Out.AppendText("<tr class=\"header\" style=\"" + cellPad + "\">");
        Out.AppendNewLine();
        for (TVirtualTreeColumn* column : columns) {
            Out.AppendText("<th height=\"" + Number(Header()->Height()) + "px\"");
            const bool rtl = RightToLeft(column->BiDiMode());
            if (rtl) Out.AppendText(" dir=\"rtl\"");
            Out.AppendText(HtmlAlignment(Mirrored(column->Alignment(), rtl)));
            // The main caption covers the indentation cells as well as the text cell. With a
            // deepest level of 3 it spans 4 table columns; a flat list needs no span.
            if (maxLevel > 0 && column->Index() == main)
                Out.AppendText(" colspan=\"" + Number(maxLevel + 1) + "\"");
            Out.AppendText(" bgcolor=" + HtmlColor(clBtnFace));
            Out.AppendText(" width=\"" + Number(column->Width()) + "px\">");
            Out.AppendText(HtmlText(column->Text()));
            Out.AppendText("</th>");
        }
        Out.AppendText("</tr>");
        Out.AppendNewLine();
    }
    for (PVirtualNode node : exported.Nodes) {
        const uint32_t level = GetNodeLevel(node);
        const std::string height = Number(GetNodeHeight(node));
        Out.AppendText(" <tr class=\"default\">");
        Out.AppendNewLine();
        const size_t passes = useColumns ? columns.size() : 1;
        for (size_t i = 0; i < passes; ++i) {
            TVirtualTreeColumn* col = useColumns ? columns[i] : nullptr;
            const TColumnIndex column = col ? col->Index() : NoColumn;
            canvas->Font()->Assign(Font());
            // Taken before DoPaintText, so that only cells whose font was really changed carry a
            // style of their own. The others inherit from the default class.
            const TFontLook before = LookOf(*canvas->Font());
            DoPaintText(node, canvas, column, ttNormal);
            const TFontLook look = LookOf(*canvas->Font());
            if (column == main || !useColumns) {
                // Cells that take over the tree's colour, and trees without columns, get bare
                // indentation cells; otherwise these are filled with the column's own colour.
                const bool plain = !col || col->Options().Contains(coParentColor);
                // One empty cell per level stands for the indentation. In the plain form only the
                // first one gives the row height.
                for (uint32_t l = 0; l < level; ++l) {
                    if (plain)
                        Out.AppendText(l == 0 ? " <td height=\"" + height + "px\">&nbsp;</td>"
                                              : std::string(" <td>&nbsp;</td>"));
                    else
                        Out.AppendText("<td class=\"noborder\" width=\"" + indentWidth + "\" height=\"" +
                                       height + "px\" bgcolor=" + HtmlColor(col->Color()) + ">&nbsp;</td>");
                }
            }
            if (!(look == before))
                Out.AppendText(" <td class=\"normalborder\" " + HtmlStyle(look, nullptr) + " height=\"" +
                               height);
            else
                Out.AppendText(" <td class=\"normalborder\"  height=\"" + height);
            Out.AppendText("px\"");
            const bool rtl = col ? RightToLeft(col->BiDiMode()) : UseRightToLeftAlignment();
            if (rtl) Out.AppendText(" dir=\"rtl\"");
            Out.AppendText(HtmlAlignment(Mirrored(col ? col->Alignment() : Alignment(), rtl)));
            // Makes up for the indentation cells a shallow node lacks. With a deepest level of 3,
            // a node at level 1 has one indentation cell and a text cell spanning 3, which fills
            // the 4 columns of the caption. At the deepest level no span is needed.
            if ((column == main || !useColumns) && maxLevel > 0 && level < maxLevel)
                Out.AppendText(" colspan=\"" + Number(maxLevel - level + 1) + "\"");
            if (col && !col->Options().Contains(coParentColor))
                Out.AppendText(" bgcolor=" + HtmlColor(col->Color()));
            Out.AppendText(">");
            Out.AppendText(HtmlText(GetCellText(node, column)));
            Out.AppendText("</td>");
        }
        Out.AppendText(" </tr>");
        Out.AppendNewLine();
    }
    Out.AppendText("</table>");
}

// Puts a fragment into the clipboard's HTML envelope, in place. The header gives byte offsets from
// the start of the whole data, so the fragment must already be in its final encoding and must not
// be changed afterwards.
void WrapClipboardHTML(AnsiString& HTML) {
    static constexpr const char* DocType = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
    static const std::string Opening =
        "<html><head>" + std::string(HTMLCharset) + "</head><body><!--StartFragment-->";
    static constexpr const char* Closing = "<!--EndFragment--></body></html>";
    const size_t n = HTML.size();
    auto line = [](const char* Name, size_t Value) {
        char text[64];
        // Padding to eight digits gives the header lines a fixed length, so the offsets can be
        // worked out before the header is written. This holds as long as no offset needs a ninth
        // digit.
        std::snprintf(text, sizeof(text), "%s%.8zu\r\n", Name, Value);
        return std::string(text);
    };
    std::string out = "Version:1.0\r\n";
    // Length of the header with its line ends: 13 for the version, then 20, 18, 24 and 22 for the
    // four offsets, together 97. It must be changed along with any header line.
    const size_t startHtml = 97;
    // The opening ends with the start marker, so the fragment begins right behind it; the end
    // offset likewise points just before the end marker.
    const size_t startFragment = startHtml + std::strlen(DocType) + Opening.size();
    const size_t endFragment = startFragment + n;
    out += line("StartHTML:", startHtml);
    out += line("EndHTML:", endFragment + std::strlen(Closing));
    out += line("StartFragment:", startFragment);
    out += line("EndFragment:", endFragment);
    out.reserve(out.size() + startFragment + n + 64);
    out += DocType;
    out += Opening;
    out += HTML;
    out += Closing;
    HTML = std::move(out);
}

// Where the comma is the decimal separator it would split numbers, so a semicolon separates the
// cells instead.
char ListSeparator() {
    return FormatSettings.DecimalSeparator == ',' ? ';' : ',';
}

// ---- Rendering ---------------------------------------------------------------------------

HGLOBAL TCustomVirtualStringTree::RenderClipboardData(TClipFormat Format, TTextSourceKind Source) {
    // Collects the data as raw bytes, including the terminating zero, so that one call at the end
    // can build the block for each format.
    std::string bytes;
    if (Format == CF_TEXT) {
        bytes = ExportToText(Source, '\t');
        bytes += '\0';
    } else if (Format == CF_UNICODETEXT) {
        // The terminator is a whole UTF-16 unit and so adds two zero bytes.
        const WideString text = ExportToUnicodeText(Source, u'\t') + u'\0';
        bytes.resize(2 * text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // The low byte goes first, as Windows expects of Unicode text: 0x20AC becomes AC 20.
            bytes[2 * i] = char(text[i] & 0xFF);
            bytes[2 * i + 1] = char(text[i] >> 8);
        }
    } else if (Format == CSVFormat()) {
        bytes = ExportToText(Source, ListSeparator());
        bytes += '\0';
    } else if (Format == RTFFormat() || Format == RTFNoObjectsFormat()) {
        bytes = ExportToRTF(Source);
        bytes += '\0';
    } else if (Format == HTMLFormat()) {
        TBufferedString fragment;
        // The fragment is used here and not ExportToHTML, because the envelope brings its own head
        // with the charset.
        ExportHTMLFragment(fragment, Source, {});
        bytes = fragment.AsString();
        WrapClipboardHTML(bytes);
        bytes += '\0';
    } else {
        // Null means that the format is not one of the text formats; RenderOLEData then returns
        // the base class's error.
        return nullptr;
    }
    return GlobalBlock(bytes.data(), bytes.size());
}

HRESULT TCustomVirtualStringTree::RenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium,
                                                bool ForClipboard) {
    HRESULT result = TBaseVirtualTree::RenderOLEData(FormatEtcIn, Medium, ForClipboard);
    // The base class goes first, and the text formats are tried only for what it could not
    // deliver.
    if (SUCCEEDED(result)) return result;
    HGLOBAL block;
    try {
        // The clipboard gets the nodes marked for cut or copy, and a drag gets the selected ones.
        block = RenderClipboardData(FormatEtcIn.cfFormat, ForClipboard ? skCutCopy : skSelected);
    } catch (...) {
        Medium = STGMEDIUM{};
        return E_FAIL;
    }
    if (!block) return result;
    Medium = STGMEDIUM{};
    Medium.tymed = TYMED_HGLOBAL;
    // The block is handed over to the medium, and the local variable no longer owns it.
    Medium.hGlobal = std::move(block);
    return S_OK;
}
