// Document parameters: defaults, copying, which values are stored, unit
// conversions, and their RVF lines.
#include "richtext/engine/document/RVDocParams.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "richtext/engine/text/RVFuncs.h"

namespace {

// These defaults are shared by Reset, the line count and the writer. A value equal to its default
// is left out of the file, so changing one of them changes what older files without that line
// mean.
constexpr double DefPageWidth = 8.2677165354;
constexpr double DefPageHeight = 11.692913386;
constexpr double DefLeftRight = 1.25;
constexpr double DefTopBottom = 1;
constexpr double DefHeaderFooter = 0.5;

// StoredDifference is smaller than the gap between neighbouring doubles near these defaults, so in
// effect any change of value counts as different.
bool Stored(double Value, double Default) {
    return std::fabs(Value - Default) > TRVDocParameters::StoredDifference;
}

// Files never depend on the locale: the decimal separator is always ".".
AnsiString RvfFloat(double Value) {
    AnsiString text = FloatToStr(Value);
    // FloatToStr follows FormatSettings, so its separator is swapped here; ReadDocParameterRvf
    // makes the opposite swap.
    std::size_t sep = text.find(FormatSettings.DecimalSeparator);
    if (sep != AnsiString::npos) text[sep] = '.';
    return text;
}

} // namespace

double UnitsPerInch(TRVUnits Units) {
    switch (Units) {
    case rvuCentimeters:
        return 2.54;
    case rvuMillimeters:
        return 25.4;
    case rvuPicas:
        return 6;
    case rvuPoints:
        return 72;
    case rvuPixels:
        // A non-zero override takes the place of the screen's resolution, so lengths held in
        // pixels convert differently once it is set.
        return RVPixelsPerInchOverride != 0 ? RVPixelsPerInchOverride : RVScreenPixelsPerInch;
    default:
        return 1;
    }
}

// Units goes back to inches together with the lengths, because the default lengths are inch
// values.
void TRVDocParameters::Reset() {
    PageWidth = DefPageWidth;
    PageHeight = DefPageHeight;
    Units = rvuInches;
    Orientation = poPortrait;
    LeftMargin = RightMargin = DefLeftRight;
    TopMargin = BottomMargin = DefTopBottom;
    HeaderY = FooterY = DefHeaderFooter;
    ZoomPercent = 100;
    ZoomMode = rvzmCustom;
    MirrorMargins = false;
}

void TRVDocParameters::Assign(TPersistent* Source) {
    // A source of another class, or a null one, is left to the base class, and nothing is copied
    // here.
    auto* src = dynamic_cast<TRVDocParameters*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Lengths are copied as plain numbers, which is right because Units is copied with them.
    PageWidth = src->PageWidth;
    PageHeight = src->PageHeight;
    Units = src->Units;
    Orientation = src->Orientation;
    LeftMargin = src->LeftMargin;
    RightMargin = src->RightMargin;
    TopMargin = src->TopMargin;
    BottomMargin = src->BottomMargin;
    HeaderY = src->HeaderY;
    FooterY = src->FooterY;
    ZoomPercent = src->ZoomPercent;
    ZoomMode = src->ZoomMode;
    MirrorMargins = src->MirrorMargins;
}

// Each condition adds 0 or 1. The conditions must match those in WriteDocParametersRvf one for
// one, or the count will differ from the lines written; AreAllValuesDefault rests on the count
// too.
int TRVDocParameters::GetRVFLineCount() const {
    return (Units != rvuInches) + (Orientation != poPortrait) + Stored(PageHeight, DefPageHeight) +
           Stored(PageWidth, DefPageWidth) + Stored(LeftMargin, DefLeftRight) +
           Stored(RightMargin, DefLeftRight) + Stored(TopMargin, DefTopBottom) +
           Stored(BottomMargin, DefTopBottom) + Stored(HeaderY, DefHeaderFooter) +
           Stored(FooterY, DefHeaderFooter) + (ZoomPercent != 100) + (ZoomMode != rvzmCustom) + MirrorMargins;
}

bool TRVDocParameters::HeaderYStored() const {
    return Stored(HeaderY, DefHeaderFooter);
}

bool TRVDocParameters::FooterYStored() const {
    return Stored(FooterY, DefHeaderFooter);
}

// A twip is 1/1440 inch: 2.54 in centimetres gives 2.54 * 1440 / 2.54 = 1440. The result is
// rounded to a whole twip, so going there and back through FromTwips can shift a length slightly.
int TRVDocParameters::ToTwips(double Value) const {
    return int(Round(Value * 1440 / UnitsPerInch(Units)));
}

// The inverse of ToTwips: 720 twips in points give 72 * 720 / 1440 = 36.
double TRVDocParameters::FromTwips(int Twips) const {
    return UnitsPerInch(Units) * Twips / 1440;
}

void TRVDocParameters::GetPaperTwips(int& Width, int& Height) const {
    Width = ToTwips(PageWidth);
    Height = ToTwips(PageHeight);
    // Sizes already wider than high are left alone, so landscape never turns them twice. Portrait
    // sizes are not swapped, even when the width is the larger.
    if (Orientation == poLandscape && Width < Height) std::swap(Width, Height);
}

int TRVDocParameters::GetTextWidthTwips() const {
    int width, height;
    GetPaperTwips(width, height);
    // Each length is rounded to twips before the subtraction. With the defaults this is 11906 -
    // 1800 - 1800 = 8306.
    return std::max(0, width - ToTwips(LeftMargin) - ToTwips(RightMargin));
}

void TRVDocParameters::WriteDocParametersRvf(TStream& Stream) const {
    // Enum values are written as their ordinals, so reordering TRVUnits, TPrinterOrientation or
    // TRVZoomMode would change the meaning of stored files.
    if (Units != rvuInches) WriteTextLine(Stream, "Units=" + IntToStr(Units));
    if (Orientation != poPortrait) WriteTextLine(Stream, "Orientation=" + IntToStr(Orientation));
    const std::pair<const char*, std::pair<double, double>> lengths[] = {
        {"PageHeight", {PageHeight, DefPageHeight}}, {"PageWidth", {PageWidth, DefPageWidth}},
        {"LeftMargin", {LeftMargin, DefLeftRight}},  {"RightMargin", {RightMargin, DefLeftRight}},
        {"TopMargin", {TopMargin, DefTopBottom}},    {"BottomMargin", {BottomMargin, DefTopBottom}},
        {"HeaderY", {HeaderY, DefHeaderFooter}},     {"FooterY", {FooterY, DefHeaderFooter}}};
    // The numbers are written in the current Units without conversion, so a reader needs the Units
    // line to interpret them.
    for (const auto& [name, value] : lengths)
        if (Stored(value.first, value.second))
            WriteTextLine(Stream, AnsiString(name) + "=" + RvfFloat(value.first));
    if (ZoomPercent != 100) WriteTextLine(Stream, "ZoomPercent=" + IntToStr(ZoomPercent));
    if (ZoomMode != rvzmCustom) WriteTextLine(Stream, "ZoomMode=" + IntToStr(ZoomMode));
    if (MirrorMargins) WriteTextLine(Stream, "MirrorMargins=1");
}

// A line changes just the property it names. Since the writer leaves defaults out, a reader gets
// the written state back only if the object held the defaults before the first line.
void TRVDocParameters::ReadDocParameterRvf(const AnsiString& Line) {
    std::size_t eq = Line.find('=');
    if (eq == AnsiString::npos) return;
    AnsiString name = Line.substr(0, eq), value = Line.substr(eq + 1);
    // The conversion runs only when a length name below calls it, so the value of an unknown name
    // is never parsed and cannot raise an error. StrToFloat expects the locale's separator, hence
    // the swap from the point.
    auto length = [&]() {
        AnsiString local = value;
        std::size_t dot = local.find('.');
        if (dot != AnsiString::npos) local[dot] = FormatSettings.DecimalSeparator;
        return StrToFloat(local);
    };
    if (name == "Units")
        Units = TRVUnits(StrToInt(value));
    else if (name == "Orientation")
        Orientation = TPrinterOrientation(StrToInt(value));
    else if (name == "ZoomPercent")
        ZoomPercent = StrToInt(value);
    else if (name == "ZoomMode")
        ZoomMode = TRVZoomMode(StrToInt(value));
    else if (name == "PageWidth")
        PageWidth = length();
    else if (name == "PageHeight")
        PageHeight = length();
    else if (name == "LeftMargin")
        LeftMargin = length();
    else if (name == "RightMargin")
        RightMargin = length();
    else if (name == "TopMargin")
        TopMargin = length();
    else if (name == "BottomMargin")
        BottomMargin = length();
    else if (name == "HeaderY")
        HeaderY = length();
    else if (name == "FooterY")
        FooterY = length();
    else if (name == "MirrorMargins")
        MirrorMargins = value != "0";
}
