// The font measurement cache: measuring a text style once per formatting
// run, its sub- and superscript metrics, and putting its font on the canvas.
#include "richtext/engine/layout/RVFontCache.h"

#include "richtext/engine/layout/CRVFData_p.h"

// Measures a text style on the formatting canvas at its first lookup and keeps the result in a
// slot for later ones. Both kinds of cache share Slot and Measure and differ in how a repeated
// lookup prepares the canvas: one puts back the saved font, the other applies the style again.
// LastStyleNo records whose font the canvas holds, so code that changes the canvas font by other
// means must set it to -1 before the next lookup. The number of slots is fixed at construction.
TRVFontInfoCache::TRVFontInfoCache(TCustomRVData* AData, TRVStyle* AStyle, TCanvas* ACanvas,
                                   bool AUseResolutionOverride)
    : Canvas(ACanvas), Style(AStyle), UseResolutionOverride(AUseResolutionOverride), Data(AData),
      FItems(std::size_t(AStyle ? AStyle->TextStyles().Count() : 0)) {}

TRVFontInfoCache::~TRVFontInfoCache() = default;

std::unique_ptr<TRVFontInfoCacheItem>& TRVFontInfoCache::Slot(int StyleNo) {
    // Styles out of range measure as the fallback style, in a slot of its own.
    return StyleNo >= 0 && StyleNo < int(FItems.size()) ? FItems[std::size_t(StyleNo)] : FFallback;
}

std::unique_ptr<TRVFontInfoCacheItem> TRVFontInfoCache::Measure(int StyleNo) {
    auto item = std::make_unique<TRVFontInfoCacheItem>();
    TCanvas& canvas = *Canvas;
    item->Canvas = Canvas;
    item->TextStyle = Style->TextStyles().GetItem(StyleNo);
    item->BiDiMode = DefBiDiMode;
    item->CodePage = item->TextStyle->GetCodePage(Style->DefCodePage);
    Style->ApplyStyle(canvas, StyleNo, DefBiDiMode, UseResolutionOverride, nullptr, true);
    TRVSubSuperScriptType kind = item->TextStyle->SubSuperScriptType;
    // The style has just been applied at full size to learn its height. A height of 40 gives a
    // reduced height of 27 and a shift of -10 for a subscript or 18 for a superscript.
    if (kind != rvsssNormal) {
        // Without outline metrics: the rules of raster fonts.
        double height = std::abs(double(canvas.Font()->Height()));
        item->SubSuperScriptHeight = int(std::abs(Round(height * 2 / 3)));
        item->VerticalOffset = kind == rvsssSubscript ? -int(std::abs(Round(height * 0.25)))
                                                      : int(std::abs(Round(height * 0.45)));
        int subSuperHeight = item->SubSuperScriptHeight;
        // Puts the reduced font on the canvas, so the metrics and hyphen size read below belong to
        // the size the text is drawn in.
        Style->ApplyStyle(canvas, StyleNo, DefBiDiMode, UseResolutionOverride, &subSuperHeight, false);
    }
    item->TextMetric = canvas.TextMetrics();
    // Added to the sub- or superscript shift already there: with tmHeight 20, a VShift of 50 adds
    // 10.
    item->VerticalOffset +=
        rvlayout::StyleLength(rvlayout::MulDiv64(item->TextMetric.tmHeight, item->TextStyle->VShift, 100));
    TSize hyphen = canvas.TextExtent(WideString(u"-"));
    item->HyphenWidth = hyphen.cx;
    item->HyphenHeight = hyphen.cy;
    // Kept at the canvas's resolution: a round trip through the screen's
    // would give a printer's font back a few pixels small.
    item->Font.SetPixelsPerInch(canvas.Font()->PixelsPerInch());
    item->Font.Assign(canvas.Font());
    item->CharacterExtra = canvas.TextCharacterExtra();
    LastStyleNo = StyleNo;
    return item;
}

TRVFontInfoCacheItem* TRVFontInfoCacheFast::GetItem(int StyleNo) {
    std::unique_ptr<TRVFontInfoCacheItem>& slot = Slot(StyleNo);
    if (!slot) return (slot = Measure(StyleNo)).get();
    TRVFontInfoCacheItem* item = slot.get();
    // Measure leaves its font on the canvas, so consecutive lookups of one style skip this step.
    if (LastStyleNo != StyleNo) {
        Canvas->Font()->Assign(&item->Font);
        Canvas->SetTextCharacterExtra(item->CharacterExtra);
        LastStyleNo = StyleNo;
    }
    if (item->BiDiMode != DefBiDiMode) {
        item->BiDiMode = DefBiDiMode;
        item->TextStyle->ApplyBiDiMode(*Canvas, DefBiDiMode);
        // Read again after the direction is applied, so a later return to this style restores the
        // spacing that goes with it.
        item->CharacterExtra = Canvas->TextCharacterExtra();
    }
    return item;
}

TRVFontInfoCacheItem* TRVFontInfoCacheLowResource::GetItem(int StyleNo) {
    std::unique_ptr<TRVFontInfoCacheItem>& slot = Slot(StyleNo);
    if (!slot) return (slot = Measure(StyleNo)).get();
    TRVFontInfoCacheItem* item = slot.get();
    if (LastStyleNo != StyleNo || item->BiDiMode != DefBiDiMode) {
        item->BiDiMode = DefBiDiMode;
        // The height found by Measure is passed in, which spares applying the full-size font again
        // to work it out.
        int subSuperHeight = item->SubSuperScriptHeight;
        Style->ApplyStyle(*Canvas, StyleNo, DefBiDiMode, UseResolutionOverride,
                          item->TextStyle->SubSuperScriptType != rvsssNormal ? &subSuperHeight : nullptr,
                          false);
        LastStyleNo = StyleNo;
    }
    return item;
}
