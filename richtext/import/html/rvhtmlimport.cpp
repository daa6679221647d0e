// The HTML importer's properties, the pass over the tokens with the table
// of tags, and the entry point that imports into a new document.
#include "richtext/import/html/rvhtmlimport.h"

#include <unordered_map>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVErrors.h"
#include "richtext/import/html/rvhtmlimport_p.h"

// Turns HTML text into items of a rich text document. ImportHtml makes one THtmlImportRun for each
// call; its loop takes tokens from Parser, gathers text in Pending and sends tags through a table
// of names to their handlers. Handlers for paragraphs, divisions, lists and font ends flush the
// pending text before they change the style, alignment or list state, so that earlier text keeps
// the state it was read under. Page settings, warnings and the selected item range are left in the
// importer's fields. The ReadHtmlDocument functions wrap this with a new document and return
// failures as text.
TRvHtmlImporter::TRvHtmlImporter(TComponent* AOwner) : TComponent(AOwner) {}

TRvHtmlImporter::~TRvHtmlImporter() = default;

void TRvHtmlImporter::ImportHtml(std::string_view Html) {
    // This must come before the run is made, because its constructor dereferences the document's
    // style in the initialiser list.
    if (!Document || !Document->GetRVStyle()) throw EZoroZudoError("No document to import HTML into");
    THtmlImportRun run(*this, Html);
    run.Run();
}

THtmlImportRun::THtmlImportRun(TRvHtmlImporter& Importer, std::string_view Html)
    : I(Importer), Style(*Importer.Document->GetRVStyle()),
      Parser(Html, Importer.Encoding, int(Importer.Document->GetRVStyle()->DefCodePage)) {
    // A UTF-8 text may begin with its byte order mark.
    if (I.Encoding == rvhtmleUTF8 && Parser.Text.size() > 2 && Parser.Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Parser.Text.erase(0, 3);
}

THtmlImportRun::~THtmlImportRun() {
    // Innermost first: a table dropped unclosed still hangs in the cell of
    // the table around it, and its list markers leave the document's
    // numbering through that cell.
    while (!FContainers.empty())
        FContainers.pop_back();
}

void THtmlImportRun::Warn(const AnsiString& Text) {
    // A hostile text could repeat one fault a million times.
    if (I.Warnings.size() < 100) I.Warnings.push_back(Text);
}

void THtmlImportRun::Run() {
    // -1 means not found yet; UpdateSelection and the token loop test for it so that each end of
    // the range is recorded once.
    I.SelStartItem = I.SelEndItem = -1;
    I.SelData = nullptr;
    I.Warnings.clear();
    I.Page = TRVHtmlPageSettings();
    I.PageTitle.clear();
    TCustomRVData& document = *I.Document;
    if (I.ClearDocument) document.Clear();
    Style.Color = I.DefaultBGColor;
    LinkColor = I.DefaultLinkCol;
    VShift = 0;
    if (!I.UseExistingStyles) {
        // Read before the styles are cleared below, since the new base style takes over this flag
        // from the old first style.
        bool unicode = Style.TextStyles().Count() > 0 && Style.TextStyles()[0]->Unicode;
        if (I.ClearDocument) {
            Style.TextStyles().Clear();
            Style.ListStyles().Clear();
            Style.ParaStyles().Clear();
            Style.ParaStyles().Add();
        }
        TFontInfo& base = *Style.TextStyles().Add();
        base.FontName = I.DefaultFontName;
        base.Size = I.DefaultFontSize;
        base.Color = I.DefaultColor;
        base.Unicode = unicode;
        // The base style is the one just added: index 0 after clearing, but index 3 when three
        // styles were kept.
        BaseStyle = Style.TextStyles().Count() - 1;
    } else {
        // Style 0 serves as the base here, so empty collections get one entry to make that index
        // valid.
        if (Style.TextStyles().Count() == 0) Style.TextStyles().Add();
        if (Style.ParaStyles().Count() == 0) Style.ParaStyles().Add();
        BaseStyle = 0;
    }
    CurStyle = BaseStyle;
    FontFromStyle(BaseStyle, true);
    CurData = &document;
    // The handlers read Top(), so the document's own container has to be there before the first
    // token.
    PushContainer(ckDocument, 0);
    Parser.LastWasSpace = true;

    // The document's lists are numbered once, at the end.
    document.BeginItemsLoad();
    // The guard makes the matching call however Run is left: after the open tables are closed, or
    // by an exception.
    TScopeGuard endLoad([&document] { document.EndItemsLoad(); });
    while (!Parser.AtEnd()) {
        // Called before Next, so the position it compares is where the coming token starts.
        UpdateSelection();
        Parser.Next();
        if (SelEndPassed && I.SelEndItem == -1) {
            // The range ended before this token: its text is the range's last.
            Flush();
            // Flush has turned the buffered text into items by now, so with 5 items the range ends
            // at index 4. Where CurData is null, the data in which the range began is used.
            TCustomRVData* data = CurData ? CurData : I.SelData;
            I.SelEndItem = data ? data->ItemCount() - 1 : -1;
        }
        if (Parser.Line != I.FLastLine) {
            I.FLastLine = Parser.Line;
            if (I.OnNewLine) I.OnNewLine(&I);
        }
        switch (Parser.TokenKind) {
        case htkComment:
            if (I.OnComment) I.OnComment(&I, Parser.Token);
            break;
        case htkText:
            Pending += Parser.Token;
            // Otherwise text tokens add up in Pending until a tag handler or the end of the text
            // flushes them.
            if (I.SeparateLines) Flush();
            break;
        case htkTag:
            HandleTag(HtmlLower(Parser.Token));
            break;
        }
    }
    // Text after the last tag is still pending and must reach its own data before closing the
    // tables changes the containers.
    Flush();
    CloseOpenTables();
    if (Parser.UnknownEntities > 0)
        Warn(Format("%d unknown entities kept as text", {Parser.UnknownEntities}));
}

void THtmlImportRun::UpdateSelection() {
    // A negative start means that no range was asked for, and both item indexes stay at -1.
    if (I.SourceSelStart < 0) return;
    if (I.SelStartItem == -1 && Parser.Position() >= I.SourceSelStart) {
        if (CurData) {
            I.SelData = CurData;
            // The count is the index the next added item will get.
            I.SelStartItem = CurData->ItemCount();
        } else {
            I.SelData = Top().Data;
            // With no current data, the range collapses to the last item of the innermost
            // container, or to -1 if that has no data.
            I.SelStartItem = I.SelEndItem = I.SelData ? I.SelData->ItemCount() - 1 : -1;
        }
    }
    // The comparison is strict. For a source range of 10 to 20 and tokens starting at 0, 12, 20
    // and 25, the range starts at 12 and counts as passed at 25, not at 20.
    if (I.SelEndItem == -1 && I.SourceSelEnd < Parser.Position()) SelEndPassed = true;
}

// Drops all tokens up to and including the closing tag, so they reach neither Pending nor the
// comment event. Closing must be lower case with its slash. If the tag is missing, the rest of the
// text is skipped.
void THtmlImportRun::SkipTo(const char* Closing) {
    while (!Parser.AtEnd()) {
        Parser.Next();
        if (Parser.TokenKind == htkTag && HtmlLower(Parser.Token) == Closing) return;
    }
}

// Name must already be in lower case, as the table's keys are. The handlers take their attributes
// from Parser.Attributes, which belong to the current token, so they must read them before asking
// for the next one.
void THtmlImportRun::HandleTag(const AnsiString& Name) {
    using R = THtmlImportRun;
    // One line a tag into its handler.
    static const std::unordered_map<std::string_view, void (*)(R&)> tags = {
        {"title", [](R& r) { r.TitleTag(); }},
        {"body", [](R& r) { r.BodyTag(); }},
        {"p", [](R& r) { r.ParagraphTag(); }},
        {"/p", [](R& r) { r.ParagraphEndTag(); }},
        {"div", [](R& r) { r.DivTag(); }},
        {"center", [](R& r) { r.CenterTag(); }},
        {"/div", [](R& r) { r.DivEndTag(); }},
        {"/center", [](R& r) { r.DivEndTag(); }},
        {"br", [](R& r) { r.BreakTag(); }},
        {"b", [](R& r) { r.StyleTag(fsBold, true); }},
        {"strong", [](R& r) { r.StyleTag(fsBold, true); }},
        {"/b", [](R& r) { r.StyleTag(fsBold, false); }},
        {"/strong", [](R& r) { r.StyleTag(fsBold, false); }},
        {"i", [](R& r) { r.StyleTag(fsItalic, true); }},
        {"em", [](R& r) { r.StyleTag(fsItalic, true); }},
        {"/i", [](R& r) { r.StyleTag(fsItalic, false); }},
        {"/em", [](R& r) { r.StyleTag(fsItalic, false); }},
        {"u", [](R& r) { r.StyleTag(fsUnderline, true); }},
        {"/u", [](R& r) { r.StyleTag(fsUnderline, false); }},
        {"strike", [](R& r) { r.StyleTag(fsStrikeOut, true); }},
        {"s", [](R& r) { r.StyleTag(fsStrikeOut, true); }},
        {"del", [](R& r) { r.StyleTag(fsStrikeOut, true); }},
        {"/strike", [](R& r) { r.StyleTag(fsStrikeOut, false); }},
        {"/s", [](R& r) { r.StyleTag(fsStrikeOut, false); }},
        {"/del", [](R& r) { r.StyleTag(fsStrikeOut, false); }},
        {"sup", [](R& r) { r.SubSuperTag(45, true); }},
        {"/sup", [](R& r) { r.SubSuperTag(45, false); }},
        {"sub", [](R& r) { r.SubSuperTag(-25, true); }},
        {"/sub", [](R& r) { r.SubSuperTag(-25, false); }},
        {"font", [](R& r) { r.FontTag(); }},
        {"/font", [](R& r) { r.FontEndTag(); }},
        {"span", [](R& r) { r.SpanTag(); }},
        {"/span", [](R& r) { r.SpanEndTag(); }},
        {"h1", [](R& r) { r.HeadingTag(1, true); }},
        {"h2", [](R& r) { r.HeadingTag(2, true); }},
        {"h3", [](R& r) { r.HeadingTag(3, true); }},
        {"h4", [](R& r) { r.HeadingTag(4, true); }},
        {"h5", [](R& r) { r.HeadingTag(5, true); }},
        {"h6", [](R& r) { r.HeadingTag(6, true); }},
        {"/h1", [](R& r) { r.HeadingTag(1, false); }},
        {"/h2", [](R& r) { r.HeadingTag(2, false); }},
        {"/h3", [](R& r) { r.HeadingTag(3, false); }},
        {"/h4", [](R& r) { r.HeadingTag(4, false); }},
        {"/h5", [](R& r) { r.HeadingTag(5, false); }},
        {"/h6", [](R& r) { r.HeadingTag(6, false); }},
        {"pre", [](R& r) { r.PreTag(); }},
        {"/pre", [](R& r) { r.PreEndTag(); }},
        {"hr", [](R& r) { r.HorizontalLineTag(); }},
        {"a", [](R& r) { r.LinkOpenTag(); }},
        {"/a", [](R& r) { r.LinkCloseTag(); }},
        {"img", [](R& r) { r.PictureTag(); }},
        {"ul", [](R& r) { r.BulletListTag(); }},
        {"ol", [](R& r) { r.NumberedListTag(); }},
        {"/ul", [](R& r) { r.ListEndTag(false); }},
        {"/ol", [](R& r) { r.ListEndTag(true); }},
        {"li", [](R& r) { r.ListItemTag(); }},
        {"table", [](R& r) { r.TableOpenTag(); }},
        {"/table", [](R& r) { r.TableEndTag(); }},
        {"tr", [](R& r) { r.RowTag(); }},
        {"/tr", [](R& r) { r.RowEndTag(); }},
        {"td", [](R& r) { r.CellTag(false); }},
        {"th", [](R& r) { r.CellTag(true); }},
        {"/td", [](R& r) { r.CellEndTag(false); }},
        {"/th", [](R& r) { r.CellEndTag(true); }},
        {"caption", [](R& r) { r.CaptionTag(true); }},
        {"/caption", [](R& r) { r.CaptionTag(false); }},
        {"script", [](R& r) { r.SkipTo("/script"); }},
        {"noembed", [](R& r) { r.SkipTo("/noembed"); }},
        {"style", [](R& r) { r.StyleElementTag(); }},
    };
    if (auto it = tags.find(Name); it != tags.end())
        it->second(*this);
    else
        UnknownTag(Name);
}

// ---- the page's and the blocks' tags

void THtmlImportRun::TitleTag() {
    // The title is gathered apart from Pending, so none of it enters the document. Without a
    // closing tag it runs to the end of the text.
    AnsiString title;
    while (!Parser.AtEnd()) {
        Parser.Next();
        if (Parser.TokenKind == htkTag && HtmlLower(Parser.Token) == "/title") break;
        title += Parser.Token;
    }
    I.PageTitle = title;
    Parser.LastWasSpace = true;
}

void THtmlImportRun::BodyTag() {
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    if (HasHtmlAttribute(attrs, "bgcolor")) I.Page.Color = HtmlColor(HtmlAttribute(attrs, "bgcolor"));
    if (HasHtmlAttribute(attrs, "text")) {
        // The base style itself is changed, so items already made with it take the new colour too.
        Style.TextStyles()[BaseStyle]->Color = HtmlColor(HtmlAttribute(attrs, "text"));
        // The working font follows only while the base style is current; otherwise a colour set by
        // an open tag would be lost.
        if (CurStyle == BaseStyle) Font.Color = Style.TextStyles()[BaseStyle]->Color;
    }
    if (HasHtmlAttribute(attrs, "link")) LinkColor = HtmlColor(HtmlAttribute(attrs, "link"));
    // A background from the style sheet outranks the attribute, and when LoadPicture gives nothing
    // the page settings stay as they are.
    if (!CssBackground && HasHtmlAttribute(attrs, "background"))
        if (auto picture = LoadPicture(HtmlAttribute(attrs, "background"), 0, 0, false)) {
            I.Page.BackgroundBitmap = picture->ToBitmap();
            I.Page.BackgroundStyle = bsTiled;
        }
}

void THtmlImportRun::ParagraphEndTag() {
    Flush();
    PopAlignment();
    ParaMark = -1;
}

void THtmlImportRun::DivTag() {
    Flush();
    // A division without an alignment of its own repeats the enclosing one, so Alignments must
    // hold at least one entry. DivEndTag pops under the same condition; change both together to
    // keep the stack balanced.
    if (Top().Lists.empty() && !I.UseExistingStyles)
        PushAlignment(HtmlAlignment(Parser.Attributes, Top().Alignments.back()), -1);
    ParaMark = -1;
}

void THtmlImportRun::CenterTag() {
    Flush();
    if (!I.UseExistingStyles) PushAlignment(2, -1);
}

void THtmlImportRun::DivEndTag() {
    Parser.LastWasSpace = true;
    Flush();
    if (Top().Lists.empty() && !I.UseExistingStyles) PopAlignment();
    ParaMark = -1;
}

void THtmlImportRun::BreakTag() {
    Parser.LastWasSpace = true;
    Flush();
    // ParaMark at -1 means that the next item starts a paragraph. Of two breaks in a row, the
    // first leaves it at -1, so the second adds an empty paragraph and the blank line is kept.
    if (ParaMark == -1) AddEmptyParagraph();
    ParaMark = -1;
}

void THtmlImportRun::FontEndTag() {
    Flush();
    RestoreStyle(false);
}

void THtmlImportRun::SpanEndTag() {
    Flush();
    RestoreStyle(true);
}

void THtmlImportRun::PreTag() {
    // Earlier text has to be written out while Font still has its old name and size.
    Flush();
    Parser.CollapseSpaces = false;
    Font.Name = I.DefaultCFontName;
    Font.Size = I.DefaultCFontSize;
    SelectStyle(1);
}

void THtmlImportRun::PreEndTag() {
    Parser.CollapseSpaces = true;
    Flush();
    RestoreStyle(false);
}

void THtmlImportRun::HorizontalLineTag() {
    Flush();
    // Where there is no current data to take items, the line is dropped.
    if (CurData) CurData->AddBreak();
    // What follows a line starts a paragraph of its own.
    ParaMark = -1;
}

void THtmlImportRun::BulletListTag() {
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    Flush();
    std::size_t open = Top().Lists.size();
    // Without a type attribute the bullet follows the depth: kind 1 for an outermost list, 2
    // inside one open list, 3 from there on. Ordered lists count as well, but only those of the
    // current container.
    int kind = HtmlListKind(HtmlAttribute(attrs, "type"), open == 0 ? 1 : open == 1 ? 2 : 3);
    OpenList(false, kind, HtmlNumber(HtmlAttribute(attrs, "start"), 1));
    ParaMark = -1;
}

void THtmlImportRun::NumberedListTag() {
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    Flush();
    OpenList(true, HtmlListKind(HtmlAttribute(attrs, "type"), 4),
             HtmlNumber(HtmlAttribute(attrs, "start"), 1));
    ParaMark = -1;
}

void THtmlImportRun::ListEndTag(bool Ordered) {
    Flush();
    CloseList(Ordered);
    ParaMark = -1;
}

// With the document's own styles only its background colour is taken.
void THtmlImportRun::StyleElementTag() {
    // The text is lowered as it is gathered, so the search below finds the property in whatever
    // case the page wrote it.
    AnsiString css;
    while (!Parser.AtEnd()) {
        Parser.Next();
        if (Parser.TokenKind == htkTag && HtmlLower(Parser.Token) == "/style") break;
        css += HtmlLower(Parser.Token);
    }
    if (!I.UseExistingStyles) {
        ReadCss(css);
        return;
    }
    std::size_t at = css.find("background-color:");
    if (at != AnsiString::npos) {
        // 17 is the length of "background-color:". From "background-color: red; margin: 0" the
        // part up to the semicolon is cut out and trimmed to "red".
        std::size_t from = at + 17, end = css.find(';', from);
        Style.Color = HtmlColor(Trim(css.substr(from, end == AnsiString::npos ? end : end - from)));
    }
}

void THtmlImportRun::UnknownTag(const AnsiString& Name) {
    // Tags of a page's frame and the closing tags that close nothing here
    // are expected; any other is worth telling.
    static const char* const quiet[] = {
        "html", "/html", "head", "/head", "/body",  "meta",  "link",   "/li",    "!doctype", "/title",
        "/img", "/br",   "/hr",  "tbody", "/tbody", "thead", "/thead", "/style", "/script",  "/noembed"};
    // Closing tags such as </script> and </title> come here only as strays, since the handlers of
    // their opening tags consume the matching ones.
    for (const char* q : quiet)
        if (Name == q) return;
    Warn("unknown tag <" + Name + ">");
}

// ---- the document built by the entry point

TRVHtmlDocument::TRVHtmlDocument() : Style(std::make_unique<TRVStyle>(nullptr)) {}

// The items must go while Style still exists: as a member it is destroyed before the base class
// that holds them.
TRVHtmlDocument::~TRVHtmlDocument() {
    Clear();
}

namespace {

TRVHtmlReadResult ReadHtmlInto(std::string_view Html, TRvHtmlImporter& Importer, unsigned CodePage) {
    TRVHtmlReadResult result;
    result.Document = std::make_unique<TRVHtmlDocument>();
    // Set before the import, because the run hands this code page to the parser when it is
    // constructed. Zero keeps the new style's own default.
    if (CodePage != 0) result.Document->Style->DefCodePage = CodePage;
    TCustomRVData* saved = Importer.Document;
    Importer.Document = result.Document.get();
    try {
        Importer.ImportHtml(Html);
    } catch (const Exception& E) {
        // The document is still returned with whatever was imported before the failure, so callers
        // should look at Error.
        result.Error = E.Message;
    } catch (const std::exception& E) {
        result.Error = E.what();
    }
    // Reached after a caught exception too, so the caller's importer is not left pointing at a
    // document that the result owns.
    Importer.Document = saved;
    // The page settings are moved out of the importer, so callers should read them from the
    // result; the warnings are copied.
    result.Page = std::move(Importer.Page);
    result.Warnings = Importer.Warnings;
    return result;
}

} // namespace

TRVHtmlReadResult ReadHtmlDocument(std::string_view Html) {
    TRvHtmlImporter importer(nullptr);
    // Without the caller's settings the page's own declaration holds.
    unsigned declared = HtmlDeclaredCodePage(Html);
    if (declared == 65001) importer.Encoding = rvhtmleUTF8;
    // A page whose bytes are not ASCII where its tags are cannot be what it
    // says (UTF-16, UTF-7); its bytes are read as the program's.
    bool asciiBased = declared != 65001 && declared != 1200 && declared != 1201 && declared != 65000;
    // A declared 1251, if known, becomes the default code page. 65001 passes 0 because Encoding
    // already selects UTF-8, and 1200 or an unknown number passes 0 as well.
    return ReadHtmlInto(Html, importer, asciiBased && RVIsKnownCodePage(declared) ? declared : 0);
}

// Here the importer's own Encoding and settings decide, and the code page declared in the page is
// not looked at.
TRVHtmlReadResult ReadHtmlDocument(std::string_view Html, TRvHtmlImporter& Importer) {
    return ReadHtmlInto(Html, Importer, 0);
}
