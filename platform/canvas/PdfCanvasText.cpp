// Text on the PDF canvas: the faces of the canvas's fonts, glyphs placed at
// the canvas's advances, and the faces written at the end as subsets with
// their widths and the characters drawn.
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "platform/canvas/PdfCanvas_p.h"
#include "platform/canvas/PdfFontFile.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/canvas/TextPlacement.h"

namespace {
constexpr uint32_t UnlookedGlyph = 0xFFFFFFFF;
// The slant of an italic the face lacks, as the screen's font engine gives it.
constexpr double SynthSlant = 0.2126;
// A bold the face lacks is thickened by this share of the size.
constexpr double SynthBoldShare = 1.0 / 24;
constexpr double PdfOrientationUnits = 10.0;
// Entries per block of a character map.
constexpr std::size_t MapBlock = 100;

bool IsHighSurrogateChar(char16_t C) {
    return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogateChar(char16_t C) {
    return C >= 0xDC00 && C <= 0xDFFF;
}

std::string TableOf(const QRawFont& Raw, const char* Tag) {
    const QByteArray table = Raw.fontTable(Tag);
    return {table.constData(), std::size_t(table.size())};
}

// A name PDF takes as it is: ASCII letters, digits and hyphens.
std::string PdfName(const QString& Family, const QString& Style) {
    std::string name;
    for (QChar c : Family + QLatin1Char('-') + Style)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            name += char(c.unicode());
    return name.size() > 1 ? name : "Font";
}

void PutHex4(std::string& Out, unsigned V) {
    static const char digits[] = "0123456789ABCDEF";
    for (int shift : {12, 8, 4, 0})
        Out += digits[(V >> shift) & 0xF];
}

// Six capitals naming a subset, from what it holds.
std::string SubsetTag(const std::string& Name, const std::vector<bool>& Used) {
    uint64_t hash = 1469598103934665603ULL;
    auto mix = [&](uint64_t V) { hash = (hash ^ V) * 1099511628211ULL; };
    for (char c : Name)
        mix(uint8_t(c));
    for (std::size_t g = 0; g < Used.size(); ++g)
        if (Used[g]) mix(g);
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += char('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

std::string ToUnicodeMap(const std::map<uint32_t, std::u16string>& Unicode) {
    std::string map =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo<</Registry(Adobe)"
        "/Ordering(UCS)/Supplement 0>>def\n/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    auto it = Unicode.begin();
    while (it != Unicode.end()) {
        const std::size_t n = std::min<std::size_t>(MapBlock, std::size_t(std::distance(it, Unicode.end())));
        map += std::to_string(n) + " beginbfchar\n";
        for (std::size_t i = 0; i < n; ++i, ++it) {
            map += '<';
            PutHex4(map, it->first);
            map += "><";
            for (char16_t c : it->second)
                PutHex4(map, c);
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
}
} // namespace

// Faces

// One face as the document embeds it. What it holds for a document (its
// object, the glyphs drawn) is forgotten at the next document.
struct TPdfFace {
    QRawFont Raw;
    TTrueTypeTables Tables;
    TTrueTypeInfo Info;
    // TrueType outlines that can be embedded; a face without them is drawn
    // as outlines, with invisible text for copying.
    bool Embeddable = false;
    std::string BaseName;
    bool Italic = false;
    // In the document being drawn.
    int Object = 0;
    int Resource = 0;
    std::vector<bool> Used;
    std::map<uint32_t, std::u16string> Unicode;
};

// A glyph and the face it comes from, for the characters the first face
// lacks.
struct TPdfGlyph {
    TPdfFace* Face = nullptr;
    uint32_t Glyph = 0;
};

// One canvas font: its face, size and what is synthesised for it.
struct TPdfFont {
    QFont Font;
    QRawFont Raw;
    TPdfFace* Face = nullptr;
    double PixelSize = 0;
    // Horizontal stretch of a font of its own width.
    double Stretch = 1;
    bool SynthBold = false;
    bool SynthItalic = false;
    // Lines along the text, from the baseline down, device pixels.
    double UnderlinePos = 0, StrikeOutPos = 0, LineWidth = 1;
    // The first face's glyph of each character, made on first use.
    std::array<std::unique_ptr<std::array<uint32_t, 256>>, 256> Glyphs;
    std::map<std::u16string, TPdfGlyph> Fallbacks;
};

TPdfCanvas::TImpl::TImpl(int PixelsPerInch) : Measure(static_cast<QPainter*>(nullptr), PixelsPerInch) {}

TPdfCanvas::TImpl::~TImpl() = default;

void TPdfCanvas::TImpl::ForgetDocumentFonts() {
    for (auto& [name, face] : Faces) {
        face->Object = 0;
        face->Used.clear();
        face->Unicode.clear();
    }
}

namespace {
TPdfFace* FindFace(std::map<std::string, std::unique_ptr<TPdfFace>>& Faces, const QRawFont& Raw) {
    const std::string key = Raw.familyName().toStdString() + '|' + Raw.styleName().toStdString() + '|' +
                            std::to_string(Raw.weight()) + '|' + std::to_string(int(Raw.style()));
    std::unique_ptr<TPdfFace>& face = Faces[key];
    if (face) return face.get();
    face = std::make_unique<TPdfFace>();
    face->Raw = Raw;
    TTrueTypeTables& t = face->Tables;
    t.Head = TableOf(Raw, "head");
    t.Hhea = TableOf(Raw, "hhea");
    t.Maxp = TableOf(Raw, "maxp");
    t.Hmtx = TableOf(Raw, "hmtx");
    t.Os2 = TableOf(Raw, "OS/2");
    t.Post = TableOf(Raw, "post");
    t.Glyf = TableOf(Raw, "glyf");
    if (!t.Glyf.empty()) t.Loca = TableOf(Raw, "loca");
    face->Info = ReadTrueTypeInfo(t);
    face->Embeddable =
        face->Info.Valid && !t.Glyf.empty() && t.Loca.size() >= std::size_t(face->Info.GlyphCount + 1) * 2;
    face->BaseName = PdfName(Raw.familyName(), Raw.styleName());
    face->Italic = Raw.style() != QFont::StyleNormal;
    return face.get();
}

// The advance of a glyph in thousandths of the size, as the face's widths
// say it.
int Width1000(const TPdfFace& Face, uint32_t Glyph) {
    if (Face.Info.Valid)
        return int(std::lround(TrueTypeAdvance(Face.Tables, Glyph) * 1000.0 / Face.Info.UnitsPerEm));
    const QList<QPointF> advances = Face.Raw.advancesForGlyphIndexes(QList<quint32>{Glyph});
    const double size = Face.Raw.pixelSize();
    return advances.isEmpty() || size <= 0 ? 0 : int(std::lround(advances[0].x() * 1000 / size));
}
} // namespace

TPdfFont& TPdfCanvas::CurrentFont() {
    TImpl& d = *FImpl;
    TFont* font = Font();
    std::unique_ptr<TPdfFont>& made = d.Fonts[{font->Name(), font->Height(), font->Style(), font->Width()}];
    if (made) return *made;
    made = std::make_unique<TPdfFont>();
    TPdfFont& f = *made;
    f.Font = QtFont(font);
    f.Raw = QRawFont::fromFont(f.Font);
    f.PixelSize = f.Raw.isValid() ? f.Raw.pixelSize() : font->PixelSize();
    if (f.Font.stretch() > 0 && f.Font.stretch() != QFont::Unstretched) f.Stretch = f.Font.stretch() / 100.0;
    // Beyond the largest size the toolkit makes faces of, it gives a face
    // of boxes without a name to ask.
    constexpr int LargestPixelSize = 0xFFFF;
    if (f.Raw.isValid() && font->PixelSize() < LargestPixelSize) {
        f.Face = FindFace(d.Faces, f.Raw);
        // What the face lacks is made as the screen makes it.
        f.SynthBold = (font->Style() & fsBold) && f.Raw.weight() < QFont::DemiBold;
        f.SynthItalic = (font->Style() & fsItalic) && f.Raw.style() == QFont::StyleNormal;
    }
    const QFontMetricsF metrics(f.Font);
    f.UnderlinePos = metrics.underlinePos();
    f.StrikeOutPos = metrics.strikeOutPos();
    f.LineWidth = std::max<qreal>(1, metrics.lineWidth());
    return f;
}

void TPdfCanvas::DoCharAdvances(std::u16string_view Text, int* Advances) {
    TQtCanvas& measure = FImpl->Measure;
    if (measure.PixelsPerInch() != PixelsPerInch()) measure.SetPixelsPerInch(PixelsPerInch());
    TFont* own = Font();
    TFont* theirs = measure.Font();
    if (theirs->Name() != own->Name() || theirs->Height() != own->Height() ||
        theirs->Style() != own->Style() || theirs->Width() != own->Width())
        measure.SetFont(own);
    measure.CharAdvances(Text, Advances);
}

TTextMetric TPdfCanvas::DoTextMetrics() {
    int none = 0;
    DoCharAdvances({}, &none);
    return FImpl->Measure.TextMetrics();
}

void TPdfCanvas::DoText(int X, int Y, std::u16string_view Text, const int* Advances, const TRect* Clip) {
    TImpl& d = *FImpl;
    if (!d.Document) return;
    TPdfFont& font = CurrentFont();
    const TTextMetric metric = DoTextMetrics();
    std::optional<TRect> own;
    if (Clip) {
        const TPoint a = ToDevice(Clip->Left, Clip->Top), b = ToDevice(Clip->Right, Clip->Bottom);
        own = TRect{a.X, a.Y, b.X, b.Y};
    }
    std::string& out = *Content(own);
    double ox, oy, sx, sy;
    DeviceMap(ox, oy, sx, sy);
    int width = 0;
    for (std::size_t i = 0; i < Text.size(); ++i)
        width += Advances[i];
    const int orientation = Font()->Orientation();
    // Rotated text is drawn in a space turned about its origin.
    if (orientation != 0) {
        const double angle = -orientation / PdfOrientationUnits * std::numbers::pi / 180;
        out += "q 1 0 0 1 ";
        PdfPut(out, ox + X * sx);
        PdfPut(out, oy + Y * sy);
        out += "cm ";
        PdfPut(out, sx);
        out += "0 0 ";
        PdfPut(out, sy);
        out += "0 0 cm ";
        PdfPut(out, std::cos(angle));
        PdfPut(out, std::sin(angle));
        PdfPut(out, -std::sin(angle));
        PdfPut(out, std::cos(angle));
        out += "0 0 cm\n";
        ox = oy = 0;
        sx = sy = 1;
        X = Y = 0;
        d.Fill = d.Stroke = clNone;
        d.LineWidth = -1;
    } else if (Brush()->Style() != TBrushStyle::bsClear) {
        if (d.Fill != Brush()->Color()) {
            const TColor rgb = ColorToRGB(Brush()->Color());
            PdfPut(out, GetRValue(rgb) / 255.0), PdfPut(out, GetGValue(rgb) / 255.0),
                PdfPut(out, GetBValue(rgb) / 255.0);
            out += "rg\n";
            d.Fill = Brush()->Color();
        }
        PdfPut(out, ox + X * sx), PdfPut(out, oy + Y * sy), PdfPut(out, width * sx),
            PdfPut(out, metric.tmHeight * sy);
        out += "re f\n";
    }
    auto setFill = [&](TColor Color) {
        if (d.Fill == Color) return;
        const TColor rgb = ColorToRGB(Color);
        PdfPut(out, GetRValue(rgb) / 255.0), PdfPut(out, GetGValue(rgb) / 255.0),
            PdfPut(out, GetBValue(rgb) / 255.0);
        out += "rg\n";
        d.Fill = Color;
    };
    const TColor color = Font()->Color();
    const double baseline = Y + metric.tmAscent;
    if (!Text.empty()) setFill(color);

    // Glyphs go in runs of one face; a run starts where the last ended.
    TPdfFace* runFace = nullptr;
    double runSize = 0;
    bool inText = false;
    int lastResource = -1;
    double pending = 0; // thousandths of the size the next glyph still has to move
    int x = 0;
    auto endRun = [&] {
        if (runFace) out += "]TJ\n";
        runFace = nullptr;
    };
    auto startRun = [&](TPdfFace* Face, double Size, int At) {
        if (!inText) {
            out += "BT\n";
            inText = true;
            if (font.SynthBold) {
                if (d.Stroke != color) {
                    const TColor rgb = ColorToRGB(color);
                    PdfPut(out, GetRValue(rgb) / 255.0), PdfPut(out, GetGValue(rgb) / 255.0),
                        PdfPut(out, GetBValue(rgb) / 255.0);
                    out += "RG\n";
                    d.Stroke = color;
                }
                const double w = Size * SynthBoldShare * std::sqrt(sx * sy);
                if (d.LineWidth != w) {
                    PdfPut(out, w);
                    out += "w\n";
                    d.LineWidth = w;
                }
                if (d.Dash != "[]0") out += "[]0 d\n", d.Dash = "[]0";
            }
        }
        if (Face->Object == 0) {
            Face->Object = d.Document->Reserve();
            Face->Resource = ++d.NextResource;
        }
        if (Face->Resource != lastResource) {
            out += "/F" + std::to_string(Face->Resource) + " 1 Tf ";
            lastResource = Face->Resource;
        }
        // An outline face draws its glyphs as paths: its text is there to
        // be found and copied, not seen.
        out += !Face->Embeddable ? "3 Tr " : font.SynthBold ? "2 Tr " : "0 Tr ";
        const double a = Size * font.Stretch * sx;
        PdfPut(out, a);
        out += "0 ";
        PdfPut(out, font.SynthItalic ? Size * SynthSlant * sx : 0);
        PdfPut(out, -Size * sy);
        PdfPut(out, ox + (X + At) * sx);
        PdfPut(out, oy + baseline * sy);
        out += "Tm [";
        runFace = Face;
        runSize = Size;
        pending = 0;
    };
    std::string outlines;
    for (std::size_t i = 0; i < Text.size(); x += Advances[i], ++i) {
        const char16_t c = Text[i];
        // A character drawn as nothing still moves the glyphs after it; the
        // second half of a pair moved with the first.
        auto skip = [&] {
            if (runFace) pending += Advances[i] * 1000.0 / (runSize * font.Stretch);
        };
        if (IsLowSurrogateChar(c) && i > 0 && IsHighSurrogateChar(Text[i - 1])) continue;
        if (c < u' ' || IsLowSurrogateChar(c)) {
            skip();
            continue;
        }
        const std::size_t units = IsHighSurrogateChar(c) && i + 1 < Text.size() ? 2 : 1;
        TPdfGlyph glyph;
        if (units == 1 && font.Face) {
            auto& page = font.Glyphs[c / 256];
            if (!page) {
                page = std::make_unique<std::array<uint32_t, 256>>();
                page->fill(UnlookedGlyph);
            }
            uint32_t& g = (*page)[c % 256];
            if (g == UnlookedGlyph) {
                QChar qc(c);
                quint32 found = 0;
                int count = 1;
                g = font.Raw.glyphIndexesForChars(&qc, 1, &found, &count) && count == 1 ? found : 0;
            }
            if (g != 0) glyph = {font.Face, g};
        }
        double size = font.PixelSize;
        if (!glyph.Face) {
            // Another face has it, as the toolkit would choose.
            const std::u16string chars(Text.substr(i, units));
            auto found = font.Fallbacks.find(chars);
            if (found == font.Fallbacks.end()) {
                TPdfGlyph fallback;
                QTextLayout layout(QString::fromUtf16(chars.data(), qsizetype(chars.size())), font.Font);
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                // A script no face draws comes as a run of the toolkit's
                // boxes, a face without tables whose name it cannot give.
                for (const QGlyphRun& run : layout.glyphRuns())
                    if (run.rawFont().isValid() && !run.rawFont().fontTable("head").isEmpty() &&
                        !run.glyphIndexes().isEmpty() && run.glyphIndexes()[0] != 0) {
                        fallback = {FindFace(d.Faces, run.rawFont()), run.glyphIndexes()[0]};
                        break;
                    }
                found = font.Fallbacks.emplace(chars, fallback).first;
            }
            glyph = found->second;
            if (!glyph.Face || glyph.Face->Raw.pixelSize() <= 0) {
                skip();
                continue;
            }
            size = glyph.Face->Raw.pixelSize();
        }
        TPdfFace& face = *glyph.Face;
        if (runFace != &face || runSize != size) {
            endRun();
            startRun(&face, size, x);
        }
        if (std::fabs(pending) >= 0.01) {
            PdfPut(out, -pending);
        }
        out += '<';
        PutHex4(out, glyph.Glyph);
        out += '>';
        if (face.Used.size() <= glyph.Glyph) face.Used.resize(std::size_t(glyph.Glyph) + 1);
        face.Used[glyph.Glyph] = true;
        // A joined Arabic form copies out as its letter.
        face.Unicode.emplace(glyph.Glyph, UnshapedText(Text.substr(i, units)));
        // The text moves by the glyph's width; the canvas wants its advance.
        int advance = Advances[i];
        if (units == 2) advance += Advances[i + 1];
        pending = advance * 1000.0 / (size * font.Stretch) - Width1000(face, glyph.Glyph);
        if (!face.Embeddable) {
            const QPainterPath path = face.Raw.pathForGlyph(glyph.Glyph);
            const double gx = X + x, gy = baseline;
            for (int k = 0; k < path.elementCount(); ++k) {
                const QPainterPath::Element e = path.elementAt(k);
                const double px =
                    ox + (gx + e.x * font.Stretch - (font.SynthItalic ? e.y * SynthSlant : 0)) * sx;
                PdfPut(outlines, px);
                PdfPut(outlines, oy + (gy + e.y) * sy);
                if (e.isMoveTo()) outlines += "m ";
                if (e.isLineTo()) outlines += "l ";
                // A curve is its first control point and two data points.
                if (e.type == QPainterPath::CurveToDataElement &&
                    (k + 1 == path.elementCount() ||
                     path.elementAt(k + 1).type != QPainterPath::CurveToDataElement))
                    outlines += "c ";
            }
        }
    }
    endRun();
    if (inText) out += "ET\n";
    if (!outlines.empty()) {
        out += outlines;
        out += font.SynthBold ? "B\n" : "f\n";
    }
    // The lines of the font along the whole text, as the Qt canvas draws them.
    if (Font()->Style() & (fsUnderline | fsStrikeOut)) {
        setFill(color);
        auto line = [&](double Top) {
            PdfPut(out, ox + X * sx), PdfPut(out, oy + Top * sy), PdfPut(out, width * sx),
                PdfPut(out, font.LineWidth * sy);
            out += "re f\n";
        };
        if (Font()->Style() & fsUnderline) line(baseline + font.UnderlinePos);
        if (Font()->Style() & fsStrikeOut) line(baseline - font.StrikeOutPos);
    }
    if (orientation != 0) {
        out += "Q\n";
        d.Fill = d.Stroke = clNone;
        d.LineWidth = -1;
        d.Dash = "[]0";
    }
}

void TPdfCanvas::WriteFonts() {
    TImpl& d = *FImpl;
    TPdfDocument& doc = *d.Document;
    std::string fonts, images;
    for (auto& [key, facePtr] : d.Faces) {
        TPdfFace& face = *facePtr;
        if (face.Object == 0) continue;
        const TTrueTypeInfo& info = face.Info;
        const double unit = info.Valid ? 1000.0 / info.UnitsPerEm : 1;
        std::string fontFile;
        if (face.Embeddable) fontFile = SubsetTrueType(face.Tables, face.Used);
        const std::string name =
            fontFile.empty() ? face.BaseName : SubsetTag(face.BaseName, face.Used) + "+" + face.BaseName;
        std::string descriptor = "<</Type/FontDescriptor/FontName/" + name + "/Flags " +
                                 std::to_string(4 | (face.Italic ? 64 : 0) | (info.FixedPitch ? 1 : 0)) +
                                 "/FontBBox[";
        for (int v : {info.XMin, info.YMin, info.XMax, info.YMax})
            PdfPut(descriptor, std::round(v * unit));
        descriptor += "]/ItalicAngle ";
        PdfPut(descriptor, info.ItalicAngle);
        descriptor += "/Ascent ";
        PdfPut(descriptor, std::round(info.Ascent * unit));
        descriptor += "/Descent ";
        PdfPut(descriptor, std::round(info.Descent * unit));
        descriptor += "/CapHeight ";
        PdfPut(descriptor, std::round(info.CapHeight * unit));
        // No face gives its stem: estimated from its weight.
        descriptor += "/StemV " + std::to_string(info.Weight >= 600 ? 120 : 80);
        if (!fontFile.empty()) {
            const int file = doc.Reserve();
            doc.WriteStream(file, "/Length1 " + std::to_string(fontFile.size()), fontFile);
            descriptor += "/FontFile2 " + doc.Ref(file);
        }
        descriptor += ">>";
        const int descriptorObject = doc.Reserve();
        doc.WriteObject(descriptorObject, descriptor);
        std::string widths;
        for (std::size_t g = 0; g < face.Used.size(); ++g)
            if (face.Used[g])
                widths += std::to_string(g) + "[" + std::to_string(Width1000(face, uint32_t(g))) + "]";
        const int cid = doc.Reserve();
        doc.WriteObject(cid, "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
                                 "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                                 "/FontDescriptor " +
                                 doc.Ref(descriptorObject) + "/W[" + widths + "]/CIDToGIDMap/Identity>>");
        const int toUnicode = doc.Reserve();
        doc.WriteStream(toUnicode, "", ToUnicodeMap(face.Unicode));
        doc.WriteObject(face.Object, "<</Type/Font/Subtype/Type0/BaseFont/" + name +
                                         "/Encoding/Identity-H/DescendantFonts[" + doc.Ref(cid) +
                                         "]/ToUnicode " + doc.Ref(toUnicode) + ">>");
        fonts += "/F" + std::to_string(face.Resource) + " " + doc.Ref(face.Object);
    }
    for (const auto& [key, object] : d.Images)
        images += "/Im" + std::to_string(object) + " " + doc.Ref(object);
    doc.WriteObject(doc.Resources(),
                    "<</ProcSet[/PDF/Text/ImageB/ImageC]/Font<<" + fonts + ">>/XObject<<" + images + ">>>>");
}
