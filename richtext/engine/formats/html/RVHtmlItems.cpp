// The items' own HTML: breaks, tabs, pictures, image-list images, hosted
// controls, list markers and their list elements, labels, sequences and
// notes; and the
// escaping of document texts that every HTML piece shares.
#include <filesystem>

#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/html/RVHtmlWriter_p.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/items/RVLabelItem.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/style/RVStyle.h"

// ---------------------------------------------------------------- escaping

AnsiString HtmlStyleElementText(const AnsiString& Css) {
    // A "<" left in the style sheet could end the style element early, and XHTML reads "&" as the
    // start of an entity, so both become CSS escapes.
    AnsiString out;
    out.reserve(Css.size());
    for (char c : Css) {
        // The space after the hex digits ends the escape and is swallowed by the CSS reader.
        // Without it "<a" would become "\3ca", which reads as one different character.
        if (c == '<')
            out += "\\3c ";
        else if (c == '&')
            out += "\\26 ";
        else
            out += c;
    }
    return out;
}

// Converts only when UTF-8 output is asked for; otherwise the bytes pass through unchanged. It
// does no escaping, so callers escape the text themselves.
AnsiString HtmlProgramText(const AnsiString& Text, TRVHtmlSaveOptions Options, unsigned CodePage) {
    return (Options & rvhsUTF8) ? AnsiString(AnsiToUtf8(CodePage, Text)) : Text;
}

namespace {

AnsiString Joined(const std::vector<AnsiString>& Parts) {
    AnsiString out;
    for (const AnsiString& part : Parts)
        AppendWithSpace(out, part);
    return out;
}

// Without a document there is no default code page to ask for, and 0 is passed instead.
AnsiString TextOf(const AnsiString& Text, TRVHtmlSaveOptions Options, TCustomRVData* RVData) {
    return HtmlProgramText(Text, Options, RVData ? unsigned(RVData->GetDefCodePage()) : 0u);
}

} // namespace

// ---------------------------------------------------------------- pictures

AnsiString BuildBulletSizeHtml(int Width, int Height, bool NoHtmlSize, TRVHtmlSaveOptions Options) {
    // The result begins and ends with a space, so it can stand directly between "<img" and the
    // next attribute even when neither option adds anything.
    AnsiString out = (Options & rvhsNoImageBorders) ? " border=0 " : " ";
    if ((Options & rvhsImageSizes) && !NoHtmlSize)
        out += "width=" + IntToStr(Width) + " height=" + IntToStr(Height) + " ";
    return out;
}

// A shift without a unit would be ignored by every reader: pixels.
AnsiString CssVerticalAlign(const TRVRectItemInfo& Item, int ImageHeight) {
    // Only baseline items are shifted here. A zero image height also gives no style, as a
    // percentage would have nothing to refer to.
    if (Item.VShift == 0 || ImageHeight == 0 || Item.VAlign != vaBaseline) return AnsiString();
    // A relative shift is a percentage of the image height: 25 on a 40 pixel image gives 10px. The
    // product is taken in 64 bits so that large values do not overflow, and the division drops the
    // fraction.
    int shift = Item.VShiftAbs ? Item.VShift : int(int64_t(Item.VShift) * ImageHeight / 100);
    return "vertical-align : " + IntToStr(shift) + "px";
}

AnsiString SaveBulletImageForHtml(TCustomRVData& RVData, TComponent* ImageList, int ImageIndex,
                                  const TBitmap* Graphic, TRVList& Bullets, TRVHtmlSaveOptions Options,
                                  TColor BackColor, const AnsiString& Path, const AnsiString& ImagesPrefix,
                                  int& ImageSaveNo) {
    // An image saved earlier in the export is reused, so a bullet repeated on many lines costs one
    // file. The background is part of the key because it is painted into the saved image. Graphic
    // is compared by address, not by content.
    for (int i = 0; i < Bullets.Count(); ++i) {
        auto* info = static_cast<TRVHTMLBulletInfo*>(Bullets.Get(i));
        if (info->ImageList == ImageList && info->ImageIndex == ImageIndex && info->Graphic == Graphic &&
            info->BackColor == BackColor)
            return info->FileName;
    }
    // Only the painting replaces clNone by white. The list entry keeps BackColor as passed, so
    // that the search above finds it again on the next call.
    TColor fill = BackColor == clNone ? clWhite : BackColor;
    TBitmap bitmap;
    // Sizes the bitmap and fills it before the image is drawn, so that pixels the image leaves
    // uncovered show the fill colour.
    auto prepare = [&](int Width, int Height) {
        bitmap.SetSize(Width, Height);
        bitmap.Canvas()->Brush()->SetColor(fill);
        bitmap.Canvas()->Pen()->SetColor(fill);
        bitmap.Canvas()->FillRect(Rect(0, 0, Width, Height));
    };
    if (Graphic) {
        if (Graphic->Empty()) return AnsiString();
        prepare(Graphic->Width(), Graphic->Height());
        bitmap.Canvas()->Draw(0, 0, const_cast<TBitmap*>(Graphic));
    } else {
        // An index outside the image list yields an empty location instead of a drawing call. This
        // can happen for counter levels, whose index grows with the counter.
        if (!ImageList || !RVImageLists || ImageIndex < 0 || ImageIndex >= RVImageLists->Count(ImageList))
            return AnsiString();
        TSize size = RVImageLists->ImageSize(ImageList);
        if (size.cx <= 0 || size.cy <= 0) return AnsiString();
        prepare(size.cx, size.cy);
        RVImageLists->Draw(ImageList, *bitmap.Canvas(), 0, 0, ImageIndex, clNone);
    }
    TRVBitmapImage picture;
    picture.AssignFromCanvasBitmap(bitmap);
    AnsiString location = RVData.SaveImage(rvsfHTML, Path, ImagesPrefix, ImageSaveNo,
                                           Options & rvhsOverwriteImages, BackColor, picture);
    auto info = std::make_unique<TRVHTMLBulletInfo>();
    // The name is stored as an HTML path with attribute escaping done, so a first save and a later
    // hit return the same text. Callers must not escape it again.
    info->FileName =
        HtmlAttributeText(FileNameToHtmlPath(location, Options, unsigned(RVData.GetDefCodePage())));
    info->BackColor = BackColor;
    info->ImageList = ImageList;
    info->ImageIndex = ImageIndex;
    info->Graphic = Graphic;
    // The list gets the pointer before the unique_ptr lets go of it: if Add throws, the entry is
    // still freed. After the release the list holds the only lasting pointer.
    Bullets.Add(info.get());
    return info.release()->FileName;
}

// The base version writes nothing, so an item type without its own override leaves no trace in the
// HTML.
void TCustomRVItemInfo::SaveToHTML(TStream&, TCustomRVData*, int, const AnsiString&, const AnsiString&,
                                   const AnsiString&, int&, TColor, TRVHtmlSaveOptions, bool, TRVList&) {}

void TRVGraphicItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int ItemNo, const AnsiString&,
                                    const AnsiString& Path, const AnsiString& ImagesPrefix, int& ImageSaveNo,
                                    TColor BackColor, TRVHtmlSaveOptions Options, bool UseCSS, TRVList&) {
    if (!RVData || !Image) return;
    // The item's own file is linked, and no copy saved, only if it has a name and the option asks
    // for it.
    bool ownFile = !ImageFileName.empty() && (Options & rvhsItemImageFileNames);
    AnsiString relative;
    if (ownFile) {
        std::error_code error;
        // Works on the path texts alone, without looking at the disk: "/a/img/x.png" seen from
        // "/a/out" becomes "../img/x.png". The result is empty when no relative path exists, for
        // example between two drives, and then the name is used as it is.
        auto path = std::filesystem::path(ImageFileName).lexically_relative(std::filesystem::path(Path));
        relative = path.empty() || error ? ImageFileName : AnsiString(path.string());
    }
    // The handler is offered the relative name as a starting value. What it leaves in location
    // counts only if it clears doDefault; otherwise the next step overwrites it.
    AnsiString location = relative;
    bool doDefault = true;
    RVData->DoHTMLSaveImage(RVData, ItemNo, Path, BackColor, location, doDefault);
    if (doDefault)
        location = ownFile ? relative
                           : RVData->SaveImage(rvsfHTML, Path, ImagesPrefix, ImageSaveNo,
                                               Options & rvhsOverwriteImages, BackColor, *Image);
    // No tag is written for a picture that has no location.
    if (location.empty()) return;
    AnsiString align;
    static const char* const aligns[] = {nullptr, "middle", "abstop", "absbottom", "absmiddle"};
    // VAlign is the index into the table, so the names must stay in the order of the enum. The
    // range check keeps the null entry and values past the end from being used.
    if (VAlign >= vaMiddle && VAlign <= vaAbsMiddle)
        align = " align=" + HtmlQuoteAttribute(aligns[VAlign], Options);
    std::vector<AnsiString> parts;
    if (Options & rvhsNoImageBorders) parts.push_back("border=" + HtmlIntAttribute(0, Options));
    // A width or height set on the item forces both attributes out, even when sizes are switched
    // off by the option or by NoHtmlSize.
    if (((Options & rvhsImageSizes) && !NoHtmlSize) || ImageWidth > 0 || ImageHeight > 0)
        parts.push_back("width=" + HtmlIntAttribute(GetImageWidth(nullptr), Options) +
                        " height=" + HtmlIntAttribute(GetImageHeight(nullptr), Options));
    // With CSS the attribute is written even for an empty Alt. The text is escaped first and then
    // converted to the output encoding.
    if (!Alt.empty() || UseCSS)
        parts.push_back("alt=\"" + TextOf(HtmlAttributeText(Alt), Options, RVData) + "\"");
    if (Spacing > 0)
        parts.push_back("hspace=" + HtmlIntAttribute(Spacing, Options) +
                        " vspace=" + HtmlIntAttribute(Spacing, Options));
    if (!Hint.empty()) parts.push_back(TextOf(HintAttribute(1, Hint), Options, RVData));
    if (UseCSS) {
        AnsiString valign = CssVerticalAlign(*this, GetImageHeight(nullptr));
        if (!valign.empty()) parts.push_back("style=\"" + valign + "\"");
    }
    AnsiString attributes = Joined(parts);
    // At least one space must remain here, or "<img" and "src" would run together.
    attributes = attributes.empty() ? AnsiString(" ") : " " + attributes + " ";
    WriteText(Stream, "<img" + align + attributes + "src=\"" +
                          HtmlAttributeText(
                              FileNameToHtmlPath(location, Options, unsigned(RVData->GetDefCodePage()))) +
                          "\"" + HtmlTagCloser(Options) + ">");
}

void TRVBulletItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int ItemNo, const AnsiString&,
                                   const AnsiString& Path, const AnsiString& ImagesPrefix, int& ImageSaveNo,
                                   TColor BackColor, TRVHtmlSaveOptions Options, bool UseCSS,
                                   TRVList& Bullets) {
    if (!RVData) return;
    AnsiString location;
    bool doDefault = true;
    RVData->DoHTMLSaveImage(RVData, ItemNo, Path, BackColor, location, doDefault);
    // The two sources differ in form: SaveBulletImageForHtml returns escaped text, while the
    // handler's location is raw and is escaped here. The tag below therefore inserts it as it is.
    if (doDefault)
        location = SaveBulletImageForHtml(*RVData, ImageList, GetImageIndex(false), nullptr, Bullets, Options,
                                          BackColor, Path, ImagesPrefix, ImageSaveNo);
    else
        location = HtmlAttributeText(location);
    std::vector<AnsiString> parts;
    if (UseCSS) {
        AnsiString valign = CssVerticalAlign(*this, GetImageHeight(nullptr));
        if (!valign.empty()) parts.push_back("style=\"" + valign + "\"");
    }
    if (!Alt.empty() || UseCSS)
        parts.push_back("alt=\"" + TextOf(HtmlAttributeText(Alt), Options, RVData) + "\"");
    if (!Hint.empty()) parts.push_back(TextOf(HintAttribute(1, Hint), Options, RVData));
    if (Spacing > 0)
        parts.push_back("hspace=" + HtmlIntAttribute(Spacing, Options) +
                        " vspace=" + HtmlIntAttribute(Spacing, Options));
    AnsiString attributes = Joined(parts);
    // An empty list needs no space of its own, because the size text before it already ends with
    // one.
    if (!attributes.empty()) attributes = " " + attributes + " ";
    WriteText(Stream,
              "<img" +
                  BuildBulletSizeHtml(GetImageWidth(nullptr), GetImageHeight(nullptr), NoHtmlSize, Options) +
                  attributes + "src=\"" + location + "\"" + HtmlTagCloser(Options) + ">");
}

// ---------------------------------------------------------------- breaks and tabs

void TRVBreakItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int, const AnsiString&,
                                  const AnsiString&, const AnsiString&, int&, TColor,
                                  TRVHtmlSaveOptions Options, bool UseCSS, TRVList&) {
    AnsiString title = Hint.empty() ? AnsiString() : TextOf(HintAttribute(1, Hint), Options, RVData) + " ";
    AnsiString style;
    // Colour and line pattern go into a style if CSS is allowed for the whole export or just for
    // non-text items.
    if (UseCSS || (Options & rvhsNonTextCSS)) {
        if (Color != clNone) style = "color : " + ColorToHtml(Color);
        const char* border = BreakStyle == brkDotted   ? "border-style: dotted"
                             : BreakStyle == brkDashed ? "border-style: dashed"
                                                       : nullptr;
        if (border) style += (style.empty() ? AnsiString() : AnsiString("; ")) + border;
    }
    AnsiString noshade = HtmlBoolAttribute("noshade", Options);
    AnsiString size = HtmlIntAttribute(LineWidth, Options);
    AnsiString closer = HtmlTagCloser(Options);
    // A style carries the colour itself, so the color attribute is used only in the last branch.
    // That branch is reached only with CSS off, where a dotted or dashed pattern is not written.
    if (!style.empty())
        WriteText(Stream, "<hr " + noshade + " size=" + size + " " + title + "style=\"" + style + "\"" +
                              closer + ">");
    else if (Color == clNone)
        WriteText(Stream, "<hr " + noshade + " " + title + "size=" + size + closer + ">");
    else
        WriteText(Stream, "<hr " + noshade + " size=" + size + " " + title +
                              "color=" + ColorToHtml(Color, true) + closer + ">");
}

void TRVTabItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int, const AnsiString&,
                                const AnsiString&, const AnsiString&, int&, TColor,
                                TRVHtmlSaveOptions Options, bool, TRVList&) {
    TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
    // Falls back to 8 columns when there is no style or its value is not positive.
    int spaces = style && style->SpacesInTab > 0 ? style->SpacesInTab : 8;
    // A plain space beside a non-breaking one keeps the run from collapsing and still lets the
    // line wrap. The pair counts as two columns.
    AnsiString unit =
        Leader.empty() ? AnsiString(" &nbsp;") : TextOf(HtmlEscapeAnsi(Leader, false), Options, RVData);
    // The leader is measured before escaping, so "&" counts as one column although "&amp;" is
    // written.
    int length = Leader.empty() ? 2 : int(Leader.size());
    AnsiString out;
    // The division rounds up, so the tab is never narrower than asked: 8 columns take 4 of the
    // default pairs, while a three-character leader is repeated (8 + 2) / 3 = 3 times and fills 9.
    for (int i = 0; i < (spaces + length - 1) / length; ++i)
        out += unit;
    WriteText(Stream, out);
}

// ---------------------------------------------------------------- labels and notes

namespace {

// A label's text in the document's encoding: UTF-8 from its text style's
// code page when asked.
AnsiString LabelHtml(const TRVLabelItemInfo& Label, TCustomRVData* RVData, TRVHtmlSaveOptions Options) {
    // Escaping comes before the conversion. The code page is that of the label's resolved text
    // style, not the document default that TextOf uses.
    AnsiString html = HtmlEscapeAnsi(Label.Text, false);
    if (!(Options & rvhsUTF8) || !RVData) return html;
    return AnsiToUtf8(
        unsigned(RVData->GetStyleCodePage(RVData->ResolveStyleNo(Label.TextStyleNo, Label.ParaNo))), html);
}

} // namespace

void TRVControlItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int, const AnsiString&,
                                    const AnsiString& Path, const AnsiString&, int&, TColor,
                                    TRVHtmlSaveOptions, bool, TRVList&) {
    AnsiString html;
    // Writes only if the call reports success and has filled in some text. That text goes out
    // unescaped, so it must already be HTML.
    if (RVData && RVData->DoSaveComponentToFile(Path, Control.get(), rvsfHTML, html) && !html.empty())
        WriteText(Stream, html);
}

void TRVLabelItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int, const AnsiString&,
                                  const AnsiString&, const AnsiString&, int&, TColor,
                                  TRVHtmlSaveOptions Options, bool, TRVList&) {
    WriteText(Stream, LabelHtml(*this, RVData, Options));
}

// Writes the note's label as a link inside the same page. The note's own text is not written here,
// so whatever writes it must set an anchor named by GetHtmlAnchorName for the link to work.
void TCustomRVNoteItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int, const AnsiString&,
                                       const AnsiString&, const AnsiString&, int&, TColor,
                                       TRVHtmlSaveOptions Options, bool, TRVList&) {
    WriteText(Stream, "<a href=\"#" + HtmlAttributeText(GetHtmlAnchorName()) + "\">" +
                          LabelHtml(*this, RVData, Options) + "</a>");
}

void TRVNoteReferenceItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int, const AnsiString&,
                                          const AnsiString&, const AnsiString&, int&, TColor,
                                          TRVHtmlSaveOptions Options, bool, TRVList&) {
    // Brings the reference up to date before it is written. This changes the item during a save: a
    // new text makes the measured size stale, so SizeValid is cleared.
    if (RVData) {
        AnsiString note = RVData->GetNoteText();
        if (note != Text) {
            Text = note;
            SizeValid = false;
        }
    }
    WriteText(Stream, LabelHtml(*this, RVData, Options));
}
