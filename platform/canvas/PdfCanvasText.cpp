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
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <functional>
#include <numbers>

#include "platform/canvas/PdfCanvas_p.h"
#include "platform/canvas/PdfFontFile.h"
#include "platform/canvas/PdfType1Font.h"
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
// Codes of a font of one-byte codes, and the largest Type 1 file read.
constexpr std::size_t SlotCodes = 256;
constexpr std::size_t MaxType1File = std::size_t(16) << 20;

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

void PutHex(std::string& Out, unsigned V, int Digits) {
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 4 * (Digits - 1); shift >= 0; shift -= 4)
        Out += digits[(V >> shift) & 0xF];
}
void PutHex4(std::string& Out, unsigned V) {
    PutHex(Out, V, 4);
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

// Codes of Digits hexadecimal digits: 4 for glyph numbers, 2 for bytes.
std::string ToUnicodeMap(const std::map<uint32_t, std::u16string>& Unicode, int Digits = 4) {
    std::string map =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo<</Registry(Adobe)"
        "/Ordering(UCS)/Supplement 0>>def\n/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n";
    map += Digits == 2 ? "<00><FF>" : "<0000><FFFF>";
    map += "\nendcodespacerange\n";
    auto it = Unicode.begin();
    while (it != Unicode.end()) {
        const std::size_t n = std::min<std::size_t>(MapBlock, std::size_t(std::distance(it, Unicode.end())));
        map += std::to_string(n) + " beginbfchar\n";
        for (std::size_t i = 0; i < n; ++i, ++it) {
            map += '<';
            PutHex(map, it->first, Digits);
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
    // How the face goes into the file: TrueType outlines as a subset,
    // compact (CFF) outlines whole, and a face of neither is drawn as
    // outlines, with invisible text for copying.
    enum class TKind { Outlines, TrueType, Compact, Type1 } Kind = TKind::Outlines;
    bool Embeddable = false;
    std::string Compact;
    // The compact outlines of the last subset went whole.
    bool CompactWhole = false;
    // A Type 1 face is drawn through fonts of byte codes, each naming up to
    // 256 of its glyphs, made as the document draws them.
    std::shared_ptr<const TType1Font> Type1;
    struct TSlot {
        int Object = 0, Resource = 0;
        std::vector<uint32_t> Glyphs;
    };
    std::vector<TSlot> Slots;
    std::map<uint32_t, std::pair<std::size_t, unsigned>> Codes;
    std::string BaseName;
    bool Italic = false;
    // In the document being drawn.
    int Object = 0;
    int Resource = 0;
    std::vector<bool> Used;
    std::map<uint32_t, std::u16string> Unicode;
    // The last subset, packed at Level, kept for the next document that
    // draws the same glyphs: the glyphs asked and those the subset holds.
    struct {
        int Level = -1;
        std::vector<bool> Asked, Held;
        std::string Packed;
        std::size_t Size = 0;
    } Subset;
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
        face->Slots.clear();
        face->Codes.clear();
    }
}

namespace {
std::string ReadFontFile(const char* Name) {
    std::string out;
    if (FILE* f = std::fopen(Name, "rb")) {
        char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && out.size() < MaxType1File)
            out.append(buffer, n);
        std::fclose(f);
    }
    return out.size() < MaxType1File ? out : std::string();
}

// The installed Type 1 file Raw was made from: one of its family's, of its
// style, whose glyphs the font engine numbers as Raw's. The toolkit names
// no file, so the font configuration's list is asked.
std::shared_ptr<const TType1Font> Type1FaceOf(const QRawFont& Raw) {
    std::shared_ptr<const TType1Font> found;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = Raw.familyName().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("Type 1"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const QString sample = QStringLiteral("Aa0");
    const char* names[] = {"A", "a", "zero"};
    quint32 glyphs[3] = {};
    int count = 3;
    const bool sampled = Raw.glyphIndexesForChars(sample.constData(), 3, glyphs, &count) && count == 3;
    for (int i = 0; sampled && fonts && i < fonts->nfont && !found; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        const std::string bytes = ReadFontFile(reinterpret_cast<const char*>(file));
        const QRawFont loaded(QByteArray(bytes.data(), qsizetype(bytes.size())), Raw.pixelSize());
        if (!loaded.isValid() || loaded.styleName() != Raw.styleName() || loaded.weight() != Raw.weight() ||
            loaded.style() != Raw.style())
            continue;
        auto face = std::make_shared<TType1Font>(ReadType1Font(bytes));
        bool same = face->Valid;
        for (int k = 0; k < 3 && same; ++k)
            same = glyphs[k] < face->GlyphNames.size() && face->GlyphNames[glyphs[k]] == names[k];
        if (same) found = std::move(face);
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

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
    if (face->Info.Valid && !t.Glyf.empty() && t.Loca.size() >= std::size_t(face->Info.GlyphCount + 1) * 2) {
        face->Kind = TPdfFace::TKind::TrueType;
    } else if (face->Info.Valid && t.Glyf.empty()) {
        // Glyph numbers are drawn as CIDs: outlines keyed by CIDs of their
        // own would show other glyphs.
        face->Compact = TableOf(Raw, "CFF ");
        if (!face->Compact.empty() && !CompactKeyedByCids(face->Compact))
            face->Kind = TPdfFace::TKind::Compact;
    } else if (t.Head.empty()) {
        face->Type1 = Type1FaceOf(Raw);
        if (face->Type1) face->Kind = TPdfFace::TKind::Type1;
    }
    face->Embeddable = face->Kind != TPdfFace::TKind::Outlines;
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
    FImpl->Measure.MeasureAs(*this);
    FImpl->Measure.CharAdvances(Text, Advances);
}

TTextMetric TPdfCanvas::DoTextMetrics() {
    FImpl->Measure.MeasureAs(*this);
    return FImpl->Measure.TextMetrics();
}

namespace {
// Where and how the canvas draws one string, read from it before drawing.
struct TPdfTextSetting {
    // Logical to device pixels: X * Sx + Ox.
    double Ox = 0, Oy = 0, Sx = 1, Sy = 1;
    int X = 0, Y = 0;
    int Orientation = 0;
    // The brush's colour behind the text; none for a clear brush.
    std::optional<TColor> Background;
    TColor Color = clBlack;
    TFontStyles Style = 0;
    TTextMetric Metric;
};

// One string drawn on a page: the space it is drawn in and its background,
// its glyphs in runs of one face (a run starts where the last ended), the
// outlines of faces that cannot be embedded, and the font's lines along it.
class TPdfTextDrawing {
public:
    TPdfTextDrawing(TPdfCanvas::TImpl& D, TPdfFont& Font, std::string& Out, const TPdfTextSetting& Setting,
                    std::u16string_view Text, const int* Advances)
        : D(D), Font(Font), Out(Out), S(Setting), Text(Text), Advances(Advances) {}

    void Run() {
        for (std::size_t i = 0; i < Text.size(); ++i)
            Width += Advances[i];
        if (S.Orientation != 0)
            TurnSpace();
        else if (S.Background)
            FillBackground(*S.Background);
        Baseline = S.Y + S.Metric.tmAscent;
        if (!Text.empty()) SetFill(S.Color);
        for (std::size_t i = 0; i < Text.size(); At += Advances[i], ++i)
            DrawCharacter(i);
        EndRun();
        if (InText) Out += "ET\n";
        if (!Outlines.empty()) {
            Out += Outlines;
            Out += Font.SynthBold ? "B\n" : "f\n";
        }
        DrawFontLines();
        if (S.Orientation != 0) RestoreSpace();
    }

private:
    // Rotated text is drawn in a space turned about its origin.
    void TurnSpace() {
        const double angle = -S.Orientation / PdfOrientationUnits * std::numbers::pi / 180;
        Out += "q 1 0 0 1 ";
        PdfPut(Out, S.Ox + S.X * S.Sx);
        PdfPut(Out, S.Oy + S.Y * S.Sy);
        Out += "cm ";
        PdfPut(Out, S.Sx);
        Out += "0 0 ";
        PdfPut(Out, S.Sy);
        Out += "0 0 cm ";
        PdfPut(Out, std::cos(angle));
        PdfPut(Out, std::sin(angle));
        PdfPut(Out, -std::sin(angle));
        PdfPut(Out, std::cos(angle));
        Out += "0 0 cm\n";
        S.Ox = S.Oy = 0;
        S.Sx = S.Sy = 1;
        S.X = S.Y = 0;
        D.Fill = D.Stroke = clNone;
        D.LineWidth = -1;
    }

    void RestoreSpace() {
        Out += "Q\n";
        D.Fill = D.Stroke = clNone;
        D.LineWidth = -1;
        D.Dash = "[]0";
    }

    void FillBackground(TColor Color) {
        SetFill(Color);
        PdfPut(Out, S.Ox + S.X * S.Sx), PdfPut(Out, S.Oy + S.Y * S.Sy), PdfPut(Out, Width * S.Sx),
            PdfPut(Out, S.Metric.tmHeight * S.Sy);
        Out += "re f\n";
    }

    void SetFill(TColor Color) {
        if (D.Fill == Color) return;
        const TColor rgb = ColorToRGB(Color);
        PdfPut(Out, GetRValue(rgb) / 255.0), PdfPut(Out, GetGValue(rgb) / 255.0),
            PdfPut(Out, GetBValue(rgb) / 255.0);
        Out += "rg\n";
        D.Fill = Color;
    }

    // A character drawn as nothing still moves the glyphs after it; the
    // second half of a pair moved with the first.
    void DrawCharacter(std::size_t I) {
        const char16_t c = Text[I];
        if (IsLowSurrogateChar(c) && I > 0 && IsHighSurrogateChar(Text[I - 1])) return;
        if (c < u' ' || IsLowSurrogateChar(c)) return Skip(I);
        const std::size_t units = IsHighSurrogateChar(c) && I + 1 < Text.size() ? 2 : 1;
        TPdfGlyph glyph = units == 1 && Font.Face ? FirstFaceGlyph(c) : TPdfGlyph{};
        double size = Font.PixelSize;
        if (!glyph.Face) {
            glyph = FallbackGlyph(Text.substr(I, units));
            if (!glyph.Face || glyph.Face->Raw.pixelSize() <= 0) return Skip(I);
            size = glyph.Face->Raw.pixelSize();
        }
        PutGlyph(glyph, size, I, units);
    }

    void Skip(std::size_t I) {
        if (RunFace) Pending += Advances[I] * 1000.0 / (RunSize * Font.Stretch);
    }

    // The font's own face's glyph, looked up once a character.
    TPdfGlyph FirstFaceGlyph(char16_t C) {
        auto& page = Font.Glyphs[C / 256];
        if (!page) {
            page = std::make_unique<std::array<uint32_t, 256>>();
            page->fill(UnlookedGlyph);
        }
        uint32_t& g = (*page)[C % 256];
        if (g == UnlookedGlyph) {
            QChar qc(C);
            quint32 found = 0;
            int count = 1;
            g = Font.Raw.glyphIndexesForChars(&qc, 1, &found, &count) && count == 1 ? found : 0;
        }
        return g != 0 ? TPdfGlyph{Font.Face, g} : TPdfGlyph{};
    }

    // Another face has it, as the toolkit would choose.
    TPdfGlyph FallbackGlyph(std::u16string_view Chars) {
        const std::u16string chars(Chars);
        auto found = Font.Fallbacks.find(chars);
        if (found != Font.Fallbacks.end()) return found->second;
        TPdfGlyph fallback;
        QTextLayout layout(QString::fromUtf16(chars.data(), qsizetype(chars.size())), Font.Font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // A script no face draws comes as a run of the toolkit's boxes, a
        // face without tables whose name it cannot give.
        for (const QGlyphRun& run : layout.glyphRuns())
            if (run.rawFont().isValid() && !run.rawFont().fontTable("head").isEmpty() &&
                !run.glyphIndexes().isEmpty() && run.glyphIndexes()[0] != 0) {
                fallback = {FindFace(D.Faces, run.rawFont()), run.glyphIndexes()[0]};
                break;
            }
        return Font.Fallbacks.emplace(chars, fallback).first->second;
    }

    void PutGlyph(const TPdfGlyph& Glyph, double Size, std::size_t I, std::size_t Units) {
        TPdfFace& face = *Glyph.Face;
        std::size_t slot = 0;
        unsigned code = Glyph.Glyph;
        const bool bytes = face.Kind == TPdfFace::TKind::Type1;
        if (bytes) std::tie(slot, code) = SlotCode(face, Glyph.Glyph);
        if (RunFace != &face || RunSize != Size || RunSlot != slot) {
            EndRun();
            StartRun(face, Size, slot);
        }
        if (std::fabs(Pending) >= 0.01) PdfPut(Out, -Pending);
        Out += '<';
        PutHex(Out, code, bytes ? 2 : 4);
        Out += '>';
        if (face.Used.size() <= Glyph.Glyph) face.Used.resize(std::size_t(Glyph.Glyph) + 1);
        face.Used[Glyph.Glyph] = true;
        // A joined Arabic form copies out as its letter.
        face.Unicode.emplace(Glyph.Glyph, UnshapedText(Text.substr(I, Units)));
        // The text moves by the glyph's width; the canvas wants its advance.
        int advance = Advances[I];
        if (Units == 2) advance += Advances[I + 1];
        Pending = advance * 1000.0 / (Size * Font.Stretch) - Width1000(face, Glyph.Glyph);
        if (!face.Embeddable) AddOutline(face, Glyph.Glyph);
    }

    // The font of byte codes and the code that draw a Type 1 glyph.
    static std::pair<std::size_t, unsigned> SlotCode(TPdfFace& Face, uint32_t Glyph) {
        auto [it, added] = Face.Codes.emplace(Glyph, std::pair<std::size_t, unsigned>{});
        if (added) {
            if (Face.Slots.empty() || Face.Slots.back().Glyphs.size() >= SlotCodes) Face.Slots.emplace_back();
            it->second = {Face.Slots.size() - 1, unsigned(Face.Slots.back().Glyphs.size())};
            Face.Slots.back().Glyphs.push_back(Glyph);
        }
        return it->second;
    }

    void StartRun(TPdfFace& Face, double Size, std::size_t Slot) {
        if (!InText) OpenText(Size);
        int& object = Face.Kind == TPdfFace::TKind::Type1 ? Face.Slots[Slot].Object : Face.Object;
        int& resource = Face.Kind == TPdfFace::TKind::Type1 ? Face.Slots[Slot].Resource : Face.Resource;
        if (object == 0) {
            object = D.Document->Reserve();
            resource = ++D.NextResource;
        }
        if (resource != LastResource) {
            Out += "/F" + std::to_string(resource) + " 1 Tf ";
            LastResource = resource;
        }
        // An outline face draws its glyphs as paths: its text is there to
        // be found and copied, not seen.
        Out += !Face.Embeddable ? "3 Tr " : Font.SynthBold ? "2 Tr " : "0 Tr ";
        PdfPut(Out, Size * Font.Stretch * S.Sx);
        Out += "0 ";
        PdfPut(Out, Font.SynthItalic ? Size * SynthSlant * S.Sx : 0);
        PdfPut(Out, -Size * S.Sy);
        PdfPut(Out, S.Ox + (S.X + At) * S.Sx);
        PdfPut(Out, S.Oy + Baseline * S.Sy);
        Out += "Tm [";
        RunFace = &Face;
        RunSize = Size;
        RunSlot = Slot;
        Pending = 0;
    }

    void EndRun() {
        if (RunFace) Out += "]TJ\n";
        RunFace = nullptr;
    }

    // A bold the face lacks is the glyphs' outline stroked in the text's
    // colour, as thick as the first run's size asks.
    void OpenText(double Size) {
        Out += "BT\n";
        InText = true;
        if (!Font.SynthBold) return;
        if (D.Stroke != S.Color) {
            const TColor rgb = ColorToRGB(S.Color);
            PdfPut(Out, GetRValue(rgb) / 255.0), PdfPut(Out, GetGValue(rgb) / 255.0),
                PdfPut(Out, GetBValue(rgb) / 255.0);
            Out += "RG\n";
            D.Stroke = S.Color;
        }
        const double w = Size * SynthBoldShare * std::sqrt(S.Sx * S.Sy);
        if (D.LineWidth != w) {
            PdfPut(Out, w);
            Out += "w\n";
            D.LineWidth = w;
        }
        if (D.Dash != "[]0") Out += "[]0 d\n", D.Dash = "[]0";
    }

    void AddOutline(const TPdfFace& Face, uint32_t Glyph) {
        const QPainterPath path = Face.Raw.pathForGlyph(Glyph);
        const double gx = S.X + At, gy = Baseline;
        for (int k = 0; k < path.elementCount(); ++k) {
            const QPainterPath::Element e = path.elementAt(k);
            const double px =
                S.Ox + (gx + e.x * Font.Stretch - (Font.SynthItalic ? e.y * SynthSlant : 0)) * S.Sx;
            PdfPut(Outlines, px);
            PdfPut(Outlines, S.Oy + (gy + e.y) * S.Sy);
            if (e.isMoveTo()) Outlines += "m ";
            if (e.isLineTo()) Outlines += "l ";
            // A curve is its first control point and two data points.
            if (e.type == QPainterPath::CurveToDataElement &&
                (k + 1 == path.elementCount() ||
                 path.elementAt(k + 1).type != QPainterPath::CurveToDataElement))
                Outlines += "c ";
        }
    }

    // The lines of the font along the whole text, as the Qt canvas draws them.
    void DrawFontLines() {
        if (!(S.Style & (fsUnderline | fsStrikeOut))) return;
        SetFill(S.Color);
        if (S.Style & fsUnderline) DrawFontLine(Baseline + Font.UnderlinePos);
        if (S.Style & fsStrikeOut) DrawFontLine(Baseline - Font.StrikeOutPos);
    }

    void DrawFontLine(double Top) {
        PdfPut(Out, S.Ox + S.X * S.Sx), PdfPut(Out, S.Oy + Top * S.Sy), PdfPut(Out, Width * S.Sx),
            PdfPut(Out, Font.LineWidth * S.Sy);
        Out += "re f\n";
    }

    TPdfCanvas::TImpl& D;
    TPdfFont& Font;
    std::string& Out;
    TPdfTextSetting S;
    std::u16string_view Text;
    const int* Advances;
    int Width = 0;
    double Baseline = 0;
    // The logical pixels drawn before the character at hand.
    int At = 0;
    // The run of glyphs open: its face and size.
    TPdfFace* RunFace = nullptr;
    double RunSize = 0;
    std::size_t RunSlot = 0;
    bool InText = false;
    int LastResource = -1;
    // Thousandths of the size the next glyph still has to move.
    double Pending = 0;
    // The paths of the glyphs drawn as outlines, filled after the text.
    std::string Outlines;
};
} // namespace

void TPdfCanvas::DoText(int X, int Y, std::u16string_view Text, const int* Advances, const TRect* Clip) {
    TImpl& d = *FImpl;
    if (!d.Document) return;
    TPdfFont& font = CurrentFont();
    TPdfTextSetting setting;
    setting.Metric = DoTextMetrics();
    std::optional<TRect> own;
    if (Clip) {
        const TPoint a = ToDevice(Clip->Left, Clip->Top), b = ToDevice(Clip->Right, Clip->Bottom);
        own = TRect{a.X, a.Y, b.X, b.Y};
    }
    std::string& out = *Content(own);
    DeviceMap(setting.Ox, setting.Oy, setting.Sx, setting.Sy);
    setting.X = X;
    setting.Y = Y;
    setting.Orientation = Font()->Orientation();
    if (Brush()->Style() != TBrushStyle::bsClear) setting.Background = Brush()->Color();
    setting.Color = Font()->Color();
    setting.Style = Font()->Style();
    TPdfTextDrawing(d, font, out, setting, Text, Advances).Run();
}

namespace {
// Makes Face's subset of the glyphs it used and packs it for Document, or
// takes the one kept when the last document asked the same glyphs: the
// report printed again embeds the same subset without packing it again.
// False when the face's tables make no subset.
bool PackSubset(TPdfFace& Face, TPdfDocument& Document) {
    auto& kept = Face.Subset;
    if (kept.Level == Document.CompressionLevel() && kept.Asked == Face.Used) {
        Face.Used = kept.Held;
        return true;
    }
    kept.Level = -1;
    kept.Asked = Face.Used;
    // Compact outlines that cannot be cut go whole.
    std::string file;
    if (Face.Kind == TPdfFace::TKind::Compact) {
        file = SubsetCompact(Face.Compact, Face.Used);
        Face.CompactWhole = file.empty();
        if (file.empty()) file = Face.Compact;
    } else {
        file = SubsetTrueType(Face.Tables, Face.Used);
    }
    if (file.empty()) return false;
    kept.Held = Face.Used;
    kept.Packed = std::string(Document.Packed(file));
    kept.Size = file.size();
    kept.Level = Document.CompressionLevel();
    return true;
}
} // namespace

namespace {
// A glyph name as a PDF name: characters other than plain ones as #xx.
std::string NameToken(const std::string& Name) {
    std::string out;
    for (char c : Name) {
        const uint8_t u = uint8_t(c);
        if (u > 0x20 && u < 0x7F && !std::strchr("#/()<>[]{}%", c)) {
            out += c;
        } else {
            out += '#';
            PutHex(out, u, 2);
        }
    }
    return out.empty() ? ".notdef" : out;
}

// The face file once, and a font of byte codes for every 256 glyphs drawn,
// each naming its glyphs; answers the fonts' resource entries.
std::string WriteType1Face(TPdfFace& Face, TPdfDocument& Doc) {
    const TType1Font& t1 = *Face.Type1;
    // The glyphs drawn alone when the face can be cut down to them.
    std::vector<bool> used;
    for (const TPdfFace::TSlot& slot : Face.Slots)
        for (uint32_t g : slot.Glyphs) {
            if (used.size() <= g) used.resize(std::size_t(g) + 1);
            used[g] = true;
        }
    const std::string subset = SubsetType1(t1, used);
    const std::string& encrypted = subset.empty() ? t1.Encrypted : subset;
    const std::string name =
        subset.empty() ? Face.BaseName : SubsetTag(Face.BaseName, used) + "+" + Face.BaseName;
    const int file = Doc.Reserve();
    Doc.WritePackedStream(file,
                          "/Length1 " + std::to_string(t1.Clear.size()) + "/Length2 " +
                              std::to_string(encrypted.size()) + "/Length3 " +
                              std::to_string(t1.Trailer.size()),
                          Doc.Packed(t1.Clear + encrypted + t1.Trailer));
    const double size = Face.Raw.pixelSize() > 0 ? Face.Raw.pixelSize() : 1;
    std::string descriptor = "<</Type/FontDescriptor/FontName/" + name + "/Flags " +
                             std::to_string(4 | (Face.Italic ? 64 : 0)) + "/FontBBox[";
    for (int v : t1.BBox)
        PdfPut(descriptor, v);
    descriptor += "]/ItalicAngle ";
    PdfPut(descriptor, t1.ItalicAngle);
    descriptor += "/Ascent ";
    PdfPut(descriptor, std::round(Face.Raw.ascent() * 1000 / size));
    descriptor += "/Descent ";
    PdfPut(descriptor, -std::round(Face.Raw.descent() * 1000 / size));
    descriptor += "/CapHeight ";
    PdfPut(descriptor, std::round(Face.Raw.capHeight() * 1000 / size));
    descriptor += "/StemV 80/FontFile " + Doc.Ref(file) + ">>";
    const int descriptorObject = Doc.Reserve();
    Doc.WriteObject(descriptorObject, descriptor);
    std::string fonts;
    for (const TPdfFace::TSlot& slot : Face.Slots) {
        std::string widths, names;
        std::map<uint32_t, std::u16string> unicode;
        for (std::size_t code = 0; code < slot.Glyphs.size(); ++code) {
            const uint32_t g = slot.Glyphs[code];
            widths += std::to_string(Width1000(Face, g)) + " ";
            names += "/" + NameToken(g < t1.GlyphNames.size() ? t1.GlyphNames[g] : std::string(".notdef"));
            if (auto it = Face.Unicode.find(g); it != Face.Unicode.end())
                unicode[uint32_t(code)] = it->second;
        }
        const int toUnicode = Doc.Reserve();
        Doc.WriteStream(toUnicode, "", ToUnicodeMap(unicode, 2));
        Doc.WriteObject(slot.Object, "<</Type/Font/Subtype/Type1/BaseFont/" + name +
                                         "/FirstChar 0/LastChar " + std::to_string(slot.Glyphs.size() - 1) +
                                         "/Widths[" + widths + "]/Encoding<</Type/Encoding/Differences[0" +
                                         names + "]>>/FontDescriptor " + Doc.Ref(descriptorObject) +
                                         "/ToUnicode " + Doc.Ref(toUnicode) + ">>");
        fonts += "/F" + std::to_string(slot.Resource) + " " + Doc.Ref(slot.Object);
    }
    return fonts;
}
} // namespace

void TPdfCanvas::WriteFonts() {
    TImpl& d = *FImpl;
    TPdfDocument& doc = *d.Document;
    std::string fonts, images;
    for (auto& [key, facePtr] : d.Faces) {
        TPdfFace& face = *facePtr;
        if (face.Kind == TPdfFace::TKind::Type1 && !face.Slots.empty()) {
            fonts += WriteType1Face(face, doc);
            continue;
        }
        if (face.Object == 0) continue;
        const TTrueTypeInfo& info = face.Info;
        const double unit = info.Valid ? 1000.0 / info.UnitsPerEm : 1;
        const bool embedded = face.Embeddable && PackSubset(face, doc);
        const bool compact = face.Kind == TPdfFace::TKind::Compact;
        const std::string name = embedded && !(compact && face.CompactWhole)
                                     ? SubsetTag(face.BaseName, face.Used) + "+" + face.BaseName
                                     : face.BaseName;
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
        if (embedded) {
            const int file = doc.Reserve();
            if (compact) {
                doc.WritePackedStream(file, "/Subtype/CIDFontType0C", face.Subset.Packed);
                descriptor += "/FontFile3 " + doc.Ref(file);
            } else {
                doc.WritePackedStream(file, "/Length1 " + std::to_string(face.Subset.Size),
                                      face.Subset.Packed);
                descriptor += "/FontFile2 " + doc.Ref(file);
            }
        }
        descriptor += ">>";
        const int descriptorObject = doc.Reserve();
        doc.WriteObject(descriptorObject, descriptor);
        std::string widths;
        for (std::size_t g = 0; g < face.Used.size(); ++g)
            if (face.Used[g])
                widths += std::to_string(g) + "[" + std::to_string(Width1000(face, uint32_t(g))) + "]";
        const int cid = doc.Reserve();
        // Compact outlines not keyed by CIDs take the CIDs as glyph numbers.
        doc.WriteObject(cid, std::string("<</Type/Font/Subtype/") +
                                 (compact ? "CIDFontType0" : "CIDFontType2") + "/BaseFont/" + name +
                                 "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                                 "/FontDescriptor " +
                                 doc.Ref(descriptorObject) + "/W[" + widths + "]" +
                                 (compact ? "" : "/CIDToGIDMap/Identity") + ">>");
        const int toUnicode = doc.Reserve();
        doc.WriteStream(toUnicode, "", ToUnicodeMap(face.Unicode));
        doc.WriteObject(face.Object, "<</Type/Font/Subtype/Type0/BaseFont/" + name +
                                         "/Encoding/Identity-H/DescendantFonts[" + doc.Ref(cid) +
                                         "]/ToUnicode " + doc.Ref(toUnicode) + ">>");
        fonts += "/F" + std::to_string(face.Resource) + " " + doc.Ref(face.Object);
    }
    for (const auto& [key, object] : d.Images)
        images += "/Im" + std::to_string(object) + " " + doc.Ref(object);
    std::string patterns;
    for (const auto& [key, object] : d.Patterns)
        if (object) patterns += "/P" + std::to_string(object) + " " + doc.Ref(object);
    doc.WriteObject(doc.Resources(), "<</ProcSet[/PDF/Text/ImageB/ImageC]/Font<<" + fonts + ">>/XObject<<" +
                                         images + ">>/Pattern<<" + patterns + ">>>>");
}
