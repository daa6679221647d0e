// Text of the HTML importer: adding the pending text as items, the
// paragraph each item starts or continues, text styles per font and
// paragraph styles per alignment, containers, and the tags that change
// the font, the alignment or the link.
#include <algorithm>

#include "richtext/engine/text/RVCodePages.h"
#include "richtext/import/html/rvhtmlimport_p.h"

namespace {

// Turns pending text into document items and keeps the font, paragraph and container state that
// decides their looks. Tag handlers flush before they change the font, so waiting text keeps the
// style it was read under. Flush cuts the text at line ends, and AddTextItem asks NextParaNo
// whether a piece starts a paragraph or continues one. Font, VShift and LinkOpen describe the
// wanted look; SelectStyle turns them into CurStyle, the style number that items receive. Each
// container has its own stacks of styles and alignments, so a table cell starts afresh and the
// text around it resumes where it was.
bool IsBlankText(std::string_view Text) {
    for (char c : Text)
        if (uint8_t(c) > ' ') return false;
    return true;
}

AnsiString WithoutLineEnds(AnsiString Text) {
    std::erase_if(Text, [](char c) { return c == '\r' || c == '\n'; });
    return Text;
}

} // namespace

void THtmlImportRun::Flush() {
    AnsiString text = std::move(Pending);
    // A moved-from string has no guaranteed content, and Pending must be empty for what is stored
    // in it below.
    Pending.clear();
    std::size_t from = 0;
    // "\r\n", "\r" and "\n" each count as one line end: "a\r\nb" adds "a", then an empty
    // paragraph, and goes on with "b".
    for (std::size_t at = text.find_first_of("\r\n"); at != AnsiString::npos;
         at = text.find_first_of("\r\n", from)) {
        AddTextItem(text.substr(from, at - from));
        AddEmptyParagraph();
        from = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
    }
    AnsiString rest = text.substr(from);
    // Blanks wait in front of the next text.
    if (!AddTextItem(rest)) Pending = rest;
}

bool THtmlImportRun::AddTextItem(const AnsiString& Text) {
    TContainerDataType& c = Top();
    // A waiting list marker is added even when Text is blank, so flushing alone is enough to place
    // it. Setting ParaMark to the current style makes the text that follows continue the marker's
    // paragraph.
    if (c.ListPending) {
        AddListMarker();
        c.PendingKind = 0;
        ParaMark = c.ParaStyle;
        c.ListPending = false;
    }
    // False tells Flush that the text was not used and has to wait.
    if (IsBlankText(Text)) return false;
    if (!CurData) {
        // Text between the cells of a table has nowhere to go.
        Warn("text outside the cells of a table");
        // True although nothing was added: otherwise Flush would keep the text and it would turn
        // up in the next cell.
        return true;
    }
    // Has to come before MarkerWithoutText and LineBeforeNext are read, since it may add a marker
    // and sets the latter.
    int para = NextParaNo();
    int style = CurStyle;
    AnsiString text = Text;
    // Blanks that waited in front of a paragraph's (or list item's) first
    // text are layout of the HTML source, not text: a browser drops them.
    if (para != -1 || MarkerWithoutText)
        text.erase(0, std::find_if(text.begin(), text.end(), [](char c) { return uint8_t(c) > ' '; }) -
                          text.begin());
    MarkerWithoutText = false;
    // The hyperlink handler can change both style and text, so it runs before the text is
    // converted and added.
    TRVTag tag = LinkOpen ? LinkTag(style, text) : TRVTag(0);
    if (I.Encoding == rvhtmleUTF8) {
        WideString wide = Utf8ToWide(text);
        CurData->AddWideTextTag(wide, UnicodeStyleFor(style, wide), para, tag);
    } else {
        CurData->AddAnsiTextTag(text, style, para, tag);
    }
    if (!Top().Lists.empty()) Top().ItemHasText = true;
    if (LineBeforeNext) {
        LineBeforeNext = false;
        // Only after something of the item: its marker's line stays its own.
        int last = CurData->ItemCount() - 1;
        // The item just added can be moved to a new line only if another stands before it, hence
        // the test for an index above 0.
        TCustomRVItemInfo* item = last > 0 ? CurData->GetItem(last) : nullptr;
        const TCustomRVItemInfo* before = last > 0 ? CurData->GetItem(last - 1) : nullptr;
        if (item && before && !item->StartsParagraph() && before->StyleNo != rvsListMarker)
            item->SetLineBreakBefore(true);
    }
    return true;
}

// Text that the style's code page cannot hold goes into a Unicode twin
// of the style, never in as "?".
int THtmlImportRun::UnicodeStyleFor(int StyleNo, const WideString& Text) {
    TFontInfos& styles = Style.TextStyles();
    if (StyleNo < 0 || StyleNo >= styles.Count() || styles[StyleNo]->Unicode) return StyleNo;
    unsigned codePage = unsigned(CurData->GetStyleCodePage(StyleNo));
    // Converting to the code page and back shows whether anything is lost. If the text returns
    // unchanged, the ordinary style will do.
    if (RVCodePageToWide(codePage, RVWideToCodePage(codePage, Text)) == Text) return StyleNo;
    // One twin serves all later text of the same style, so the style table grows by at most one
    // entry per style here.
    if (auto found = FUnicodeTwins.find(StyleNo); found != FUnicodeTwins.end()) return found->second;
    TFontInfo& twin = *styles.Add();
    twin.Assign(styles[StyleNo]);
    twin.Unicode = true;
    twin.Standard = false;
    int twinNo = styles.Count() - 1;
    FUnicodeTwins.emplace(StyleNo, twinNo);
    return twinNo;
}

// Gives the tag for an item of the open link. StyleNo and Text are passed by reference because the
// handler may replace them.
TRVTag THtmlImportRun::LinkTag(int& StyleNo, AnsiString& Text) {
    AnsiString target = WithoutLineEnds(LinkTarget);
    if (I.Options & rvhtmloBasePathLinks) target = WithBasePath(target);
    TRVTag tag = 0;
    // The target can itself be the tag only where tags are strings. Otherwise the application's
    // handler decides, and without one the tag stays 0.
    if ((I.Options & rvhtmloAutoHyperlinks) && CurData->TagsArePChars())
        tag = target;
    else if (I.OnReadHyperlink)
        I.OnReadHyperlink(CurData, target, Text, tag, StyleNo);
    return tag;
}

void THtmlImportRun::AddEmptyParagraph() {
    if (!CurData) return;
    int para = Top().ParaStyle;
    // While KeepHeading is set, empty lines also stay with the next paragraph, so a page break
    // cannot separate them from it.
    if (KeepHeading) para = HeadingPara(para);
    CurData->AddAnsiTextTag("", CurStyle, para, 0);
}

int THtmlImportRun::NextParaNo() {
    TContainerDataType& c = Top();
    int p = c.ParaStyle;
    // Returning -1 means "continue the current paragraph". ParaMark holds the style of the
    // paragraph in progress; code that wants a new one sets it to -1, which no valid style equals.
    if (p == ParaMark) return -1;
    ParaMark = p;
    if (!c.Lists.empty()) {
        // A list item's later paragraphs and lines go on under its marker.
        if (c.ItemHasMarker) {
            // Text already in the item means that this piece needs a line break before it;
            // AddTextItem sets that once the new item exists.
            LineBeforeNext = c.ItemHasText;
            return -1;
        }
        // The marker starts the paragraph, so what comes after it continues with -1.
        AddListMarker();
        return -1;
    }
    if (HeadingDepth == 0) {
        // The first ordinary paragraph after a heading ends the keep-with-next chain.
        KeepHeading = false;
        return p;
    }
    return HeadingPara(p);
}

// The paragraph style Para with keep-with-next, found or added.
int THtmlImportRun::HeadingPara(int Para) {
    TParaInfos& paras = Style.ParaStyles();
    // With existing styles in use, the style table must not grow, so the style is returned
    // unchanged, as it is when it already keeps with the next.
    if (I.UseExistingStyles || Para < 0 || Para >= paras.Count() ||
        (paras[Para]->Options & rvpaoKeepWithNext))
        return Para;
    TParaInfo kept(nullptr);
    kept.Assign(paras[Para]);
    kept.Options |= rvpaoKeepWithNext;
    // Searching first lets later headings share the style that the first one added.
    int found = paras.FindMatchingStyle(Para, kept, AllParaStyleProperties);
    if (found >= 0) return found;
    TParaInfo& added = *paras.Add();
    added.Assign(&kept);
    added.Standard = false;
    return paras.Count() - 1;
}

// ---- text styles

void THtmlImportRun::FontFromStyle(int StyleNo, bool WithVShift) {
    const TFontInfo& style = *Style.TextStyles()[StyleNo];
    Font.Name = style.FontName;
    Font.Size = style.Size;
    Font.Style = style.Style;
    Font.Color = style.Color;
    // Closing a link or heading passes false here, so a superscript or subscript around it keeps
    // its shift.
    if (WithVShift) VShift = style.VShift;
}

int THtmlImportRun::FindTextStyle(const TFontState& AFont, bool Jump, int AVShift) {
    TFontInfos& styles = Style.TextStyles();
    // Only styles added since the last call are indexed, which keeps the lookup quick in documents
    // with many font changes.
    for (; FIndexedStyles < styles.Count(); ++FIndexedStyles) {
        const TFontInfo& s = *styles[FIndexedStyles];
        // emplace keeps the first style with a given key. Unicode is not part of the key, so a
        // twin added later never replaces its original.
        FStyleIndex.emplace(TStyleKey(s.FontName, s.Size, s.Color, s.Jump, s.Style, s.VShift),
                            FIndexedStyles);
    }
    TStyleKey key(AFont.Name, AFont.Size, AFont.Color, Jump, AFont.Style, AVShift);
    if (auto found = FStyleIndex.find(key); found != FStyleIndex.end()) return found->second;
    TFontInfo& added = *styles.Add();
    added.FontName = AFont.Name;
    added.Size = AFont.Size;
    added.Color = AFont.Color;
    added.Jump = Jump;
    added.Style = AFont.Style;
    added.VShift = AVShift;
    // The first text style decides whether new ones are Unicode, so the table must not be empty.
    added.Unicode = styles[0]->Unicode;
    added.Standard = false;
    return styles.Count() - 1;
}

// The index follows styles appended at the end. If earlier ones are changed, removed or
// renumbered, it has to be built again from the start.
void THtmlImportRun::ForgetStyleIndex() {
    FStyleIndex.clear();
    FIndexedStyles = 0;
}

void THtmlImportRun::SelectStyle(int Stack) {
    if (!CurData) return;
    std::vector<int>& stack = Top().TextStyles;
    if (Stack > 0)
        stack.push_back(CurStyle);
    else if (Stack < 0 && !stack.empty())
        stack.pop_back();
    CurStyle = FindTextStyle(Font, LinkOpen, VShift);
}

void THtmlImportRun::RestoreStyle(bool WithVShift) {
    std::vector<int>& stack = Top().TextStyles;
    // A closing tag without a matching opening one leaves the style as it is.
    if (stack.empty()) return;
    CurStyle = stack.back();
    stack.pop_back();
    // Font must follow CurStyle, or the next SelectStyle would build on the looks of the element
    // just closed.
    FontFromStyle(CurStyle, WithVShift);
}

// ---- paragraph styles and containers

int THtmlImportRun::ParaForAlignment(int Alignment) {
    TParaInfos& paras = Style.ParaStyles();
    // A new style is made only when none with this alignment is found, as a copy of style 0, so at
    // least one paragraph style must exist.
    int found = paras.FindStyleWithAlignment(0, TRVAlignment(Alignment));
    if (found >= 0) return found;
    TParaInfo& added = *paras.Add();
    added.Assign(paras[0]);
    added.Alignment = TRVAlignment(Alignment);
    added.Standard = false;
    return paras.Count() - 1;
}

void THtmlImportRun::PushAlignment(int Alignment, int ParaStyle) {
    TContainerDataType& c = Top();
    c.Alignments.push_back(Alignment);
    c.Paras.push_back(ParaStyle);
    // A ParaStyle of -1 means "choose by alignment". The two stacks grow together, so their tops
    // describe the same element.
    c.ParaStyle = ParaStyle >= 0 ? ParaStyle : ParaForAlignment(Alignment);
}

void THtmlImportRun::PopAlignment() {
    TContainerDataType& c = Top();
    // The lowest entry stays, so surplus closing tags fall back to the container's own alignment:
    // 0 and 2 become 0, and a further pop changes nothing.
    if (c.Alignments.size() > 1) c.Alignments.pop_back();
    if (c.Paras.size() > 1) c.Paras.pop_back();
    c.ParaStyle = c.Paras.back() >= 0 ? c.Paras.back() : ParaForAlignment(c.Alignments.back());
}

void THtmlImportRun::PushContainer(TContainerKind Kind, int Alignment) {
    TContainerDataType* parent = FContainers.empty() ? nullptr : FContainers.back().get();
    // Saved so that PopContainers can give the outer text its style back.
    if (parent) parent->SavedStyle = CurStyle;
    auto c = std::make_unique<TContainerDataType>();
    c->Kind = Kind;
    c->Color = parent ? parent->Color : I.DefaultBGColor;
    c->Data = CurData;
    // Vertical alignment passes from table to row and from row to cell. Content inside a cell,
    // such as a nested table, starts again with 1.
    c->VAlign = parent && (parent->Kind == ckTable || parent->Kind == ckRow) ? parent->VAlign : 1;
    FContainers.push_back(std::move(c));
    KeepHeading = false;
    CurStyle = BaseStyle;
    FontFromStyle(BaseStyle, true);
    ParaMark = -1;
    // Works on the top container, so it has to follow the push above.
    PushAlignment(Alignment, -1);
}

void THtmlImportRun::PopContainers(TContainerKind Kind) {
    // Depends on the order of TContainerKind: containers of a higher kind were left open inside
    // and go first, then one of the requested kind. The outermost container stays, so Top()
    // remains valid.
    while (FContainers.size() > 1 && Kind < Top().Kind)
        FContainers.pop_back();
    if (FContainers.size() > 1 && Top().Kind == Kind) FContainers.pop_back();
    ParaMark = -1;
    KeepHeading = false;
    CurStyle = Top().SavedStyle;
    FontFromStyle(CurStyle, true);
}

// ---- tags

void THtmlImportRun::ParagraphTag() {
    // A new paragraph counts as following a space, so blanks at its start are dropped.
    Parser.LastWasSpace = true;
    Flush();
    AnsiString cls = HtmlAttribute(Parser.Attributes, "class");
    // At least one character must follow the prefix: "rvps3" selects paragraph class 3.
    if (cls.size() >= 5 && HtmlLower(cls.substr(0, 4)) == "rvps") {
        int n = HtmlNumber(cls.substr(4), -1);
        if (I.UseExistingStyles) {
            // With existing styles the number is used directly as a style index; one out of range
            // becomes 0.
            Top().ParaStyle = n >= 0 && n < Style.ParaStyles().Count() ? n : 0;
        } else if (n >= 0 && n < int(ParaClasses.size())) {
            const AnsiString& align = ParaClasses[std::size_t(n)].Align;
            int a = align == "left"      ? 0
                    : align == "right"   ? 1
                    : align == "center"  ? 2
                    : align == "justify" ? 3
                                         : Top().Alignments.back();
            PushAlignment(a, ParaClasses[std::size_t(n)].Style);
        }
    } else if (!I.UseExistingStyles) {
        PushAlignment(HtmlAlignment(Parser.Attributes, Top().Alignments.back()), -1);
    }
    // Starts a new paragraph even when the style is the same as before.
    ParaMark = -1;
}

void THtmlImportRun::StyleTag(TFontStyles AStyle, bool Add) {
    Flush();
    if (Add) {
        Font.Style |= AStyle;
        SelectStyle(1);
    } else {
        Font.Style &= ~AStyle;
        SelectStyle(-1);
    }
}

void THtmlImportRun::SubSuperTag(int AVShift, bool Open) {
    Flush();
    if (Open) {
        VShift = AVShift;
        // Half, to the even size on a tie; never below one point.
        Font.Size = std::max(1, int(Round(Font.Size / 2.0)));
        SelectStyle(1);
    } else {
        VShift = 0;
        Font.Size = std::min(Font.Size * 2, 1638);
        SelectStyle(-1);
    }
}

void THtmlImportRun::FontTag() {
    Flush();
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    AnsiString face = HtmlAttribute(attrs, "face");
    // Of a list such as "Arial, Helvetica" the first name is taken; without a comma find returns
    // npos and the whole value stays.
    face = face.substr(0, face.find(','));
    if (!face.empty()) Font.Name = face;
    if (HasHtmlAttribute(attrs, "size")) {
        AnsiString size = Trim(HtmlAttribute(attrs, "size"));
        if (!size.empty() && (size[0] == '+' || size[0] == '-')) {
            int n = std::clamp(HtmlNumber(size.substr(1), 0), 0, 7);
            // A signed size is relative on the HTML scale, not in points, so the current size is
            // converted there, moved by at most 7 steps and converted back.
            int html = HtmlPointsToSize(Font.Size) + (size[0] == '+' ? n : -n);
            Font.Size = HtmlSizeToPoints(html);
        } else {
            Font.Size = HtmlSizeToPoints(HtmlNumber(size, 3));
        }
    }
    if (HasHtmlAttribute(attrs, "color")) Font.Color = HtmlColor(HtmlAttribute(attrs, "color"));
    SelectStyle(1);
}

void THtmlImportRun::SpanTag() {
    Flush();
    AnsiString cls = HtmlAttribute(Parser.Attributes, "class");
    if (cls.size() < 5 || HtmlLower(cls.substr(0, 4)) != "rvts") return;
    int n = HtmlNumber(cls.substr(4), -1);
    if (n < 0 || n >= int(SpanClasses.size())) return;
    int style = SpanClasses[std::size_t(n)];
    FontFromStyle(style, true);
    // The class names an exact style, so it is used directly instead of being searched for by its
    // font.
    if (CurData) {
        Top().TextStyles.push_back(CurStyle);
        CurStyle = style;
    }
}

void THtmlImportRun::HeadingTag(int Level, bool Open) {
    static const int sizes[] = {36, 24, 18, 14, 12, 10};
    Flush();
    if (Open) AddEmptyParagraph();
    if (!I.UseExistingStyles) PopAlignment();
    ParaMark = -1;
    // The floor of 0 keeps a stray closing tag from making the depth negative, which would leave
    // later text treated as a heading.
    HeadingDepth = Open ? HeadingDepth + 1 : std::max(0, HeadingDepth - 1);
    // Outlasts the closing tag: it is cleared when the next ordinary paragraph starts.
    if (Open) KeepHeading = true;
    if (Open) {
        // Level has to be 1 to 6: 1 gives 36 points and 6 gives 10.
        Font.Size = sizes[Level - 1];
        Font.Style = fsBold;
        SelectStyle(1);
    } else {
        RestoreStyle(false);
    }
}

void THtmlImportRun::LinkOpenTag() {
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    if (HasHtmlAttribute(attrs, "href")) {
        Flush();
        // A second href before the first link is closed is ignored, and the first target stays in
        // force.
        if (LinkOpen) return;
        LinkOpen = true;
        LinkTarget = HtmlAttribute(attrs, "href");
        // Taken before the style is pushed, so it points at the entry holding the style from
        // before the link.
        LinkDepth = Top().TextStyles.size();
        Font.Color = LinkColor;
        Font.Style = I.DefaultLinkStyle;
        if (I.UseExistingStyles) {
            Top().TextStyles.push_back(CurStyle);
            // Takes the first hyperlink style there is; if there is none, the text keeps its
            // current style.
            for (int i = 0; i < Style.TextStyles().Count(); ++i)
                if (Style.TextStyles()[i]->Jump) {
                    CurStyle = i;
                    break;
                }
        } else {
            SelectStyle(1);
        }
    } else if (AnsiString name = WithoutLineEnds(HtmlAttribute(attrs, "name")); !name.empty() && CurData) {
        // The text before the anchor is not where it points.
        Flush();
        if (I.Encoding == rvhtmleUTF8)
            name = RVWideToCodePage(RVResolveCodePage(unsigned(Parser.CodePage)), Utf8ToWide(name));
        CurData->AddCheckpoint(name, false, 0);
    }
}

void THtmlImportRun::LinkCloseTag() {
    if (!LinkOpen) return;
    // Runs while LinkOpen is still true, so the last text of the link gets its tag.
    Flush();
    LinkOpen = false;
    LinkTarget.clear();
    std::vector<int>& stack = Top().TextStyles;
    // Tags left open inside the link are undone with it: with a depth of 2 and four entries, the
    // third is restored and two remain. If the link was opened in a container with a deeper stack,
    // the base style is used.
    CurStyle = LinkDepth < stack.size() ? stack[LinkDepth] : BaseStyle;
    stack.resize(std::min(LinkDepth, stack.size()));
    FontFromStyle(CurStyle, false);
}
