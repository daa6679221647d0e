// What the HTML writers and the items' HTML share: escaping of texts taken
// from the document, the small pictures written once per save, and the
// list elements of list markers.
#pragma once

#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/items/RVMarker.h"

class TRVGraphicItemInfo;

// CSS inside a style element: neither "<" nor "&", which could end the
// element or start an entity in XHTML.
AnsiString HtmlStyleElementText(const AnsiString& Css);
// A text of the program (title, names): UTF-8 from CodePage when asked.
AnsiString HtmlProgramText(const AnsiString& Text, TRVHtmlSaveOptions Options, unsigned CodePage);

// One small picture written in this save: the same image on the same
// background is written once.
class TRVHTMLBulletInfo : public TObject {
public:
    AnsiString FileName;
    TColor BackColor = clNone;
    TComponent* ImageList = nullptr;
    int ImageIndex = 0;
    const TBitmap* Graphic = nullptr;
};

// The location of an image-list image (Graphic nil) or of a list level's
// picture, written beside the document unless Bullets has it; empty when
// there is nothing to write.
AnsiString SaveBulletImageForHtml(TCustomRVData& RVData, TComponent* ImageList, int ImageIndex,
                                  const TBitmap* Graphic, TRVList& Bullets, TRVHtmlSaveOptions Options,
                                  TColor BackColor, const AnsiString& Path, const AnsiString& ImagesPrefix,
                                  int& ImageSaveNo);
// " border=0 " or " ", then the size when asked for.
AnsiString BuildBulletSizeHtml(int Width, int Height, bool NoHtmlSize, TRVHtmlSaveOptions Options);
// The vertical shift of a picture as CSS; empty when it has none.
AnsiString CssVerticalAlign(const TRVRectItemInfo& Item, int ImageHeight);

// The list elements from the marker open before (or nil) to Marker.
void WriteMarkerListTagsFrom(TStream& Stream, TRVMarkerItemInfo& Marker, TRVMarkerItemInfo* Previous,
                             TRVStyle& RVStyle, bool UseCSS);
// Closes every list element Marker opened.
void CloseMarkerLists(TStream& Stream, TRVMarkerItemInfo& Marker, TRVStyle& RVStyle);
// The style attribute of a marker's list item (CSS writer), with a leading space.
AnsiString MarkerListItemCss(TRVMarkerItemInfo& Marker, TCustomRVData& RVData, int ItemNo, TRVList& Bullets,
                             TRVHtmlSaveOptions Options, TColor BackColor, const AnsiString& Path,
                             const AnsiString& ImagesPrefix, int& ImageSaveNo);
