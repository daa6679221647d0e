// Metafile text recorded as glyph numbers of a face: the characters those
// glyphs draw, looked up in the face where it is installed, so that every
// canvas draws them and the PDF writer keeps them copyable.
#include <QFont>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <cmath>

#include "platform/canvas/Metafile_p.h"
#include "platform/canvas/QtCanvasSupport.h"

namespace {

// The face a record's font names, at PixelSize.
QRawFont RecordedFace(const TMfFont& Font, double PixelSize, QString& Name) {
    // The font database needs the application, which a metafile played
    // before any canvas has drawn text may not have made yet.
    EnsureGuiApplication();
    Name = !Font.WideName.empty() ? QString::fromStdU16String(Font.WideName)
                                  : QString::fromUtf8(AnsiToUtf8(Font.Name).c_str());
    QFont font(Name);
    font.setPixelSize(std::max(1, int(std::lround(PixelSize))));
    font.setWeight(Font.Weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(Font.Italic);
    return QRawFont::fromFont(font);
}

// The character of every glyph of the face, 0 where no character of the
// basic plane draws it; empty when the face is not installed, since the
// numbers of another face's glyphs mean other glyphs.
std::vector<char16_t> GlyphCharacters(const TMfFont& Font) {
    QString name;
    const QRawFont raw = RecordedFace(Font, 64, name);
    if (!raw.isValid() || raw.familyName().compare(name, Qt::CaseInsensitive) != 0) return {};
    const QByteArray maxp = raw.fontTable("maxp");
    if (maxp.size() < 6) return {};
    const int glyphs = uint8_t(maxp[4]) << 8 | uint8_t(maxp[5]);
    std::vector<char16_t> out(std::size_t(glyphs), 0);
    std::vector<QChar> chars;
    for (uint32_t c = 0x20; c <= 0xFFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) chars.push_back(QChar(char16_t(c)));
    std::vector<quint32> indexes(chars.size());
    int count = int(indexes.size());
    if (!raw.glyphIndexesForChars(chars.data(), int(chars.size()), indexes.data(), &count)) return {};
    // The first character wins: a space before the no-break space.
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (indexes[i] != 0 && indexes[i] < out.size() && out[indexes[i]] == 0)
            out[indexes[i]] = chars[i].unicode();
    return out;
}

} // namespace

std::u16string TMetafilePlayer::GlyphText(const std::vector<uint32_t>& Glyphs, std::vector<double>& Advances,
                                          TMfGlyphOutlines& Outlines) {
    const std::u16string key = (!S.Font.WideName.empty() ? S.Font.WideName : u"") + u'|' +
                               char16_t(S.Font.Weight >= 600) + char16_t(S.Font.Italic) +
                               (S.Font.WideName.empty() ? AnsiToWide(S.Font.Name) : u"");
    auto found = FGlyphCharacters.find(key);
    // Each face is looked up once; a file naming more faces than any
    // document uses gets no more lookups.
    constexpr std::size_t MaxFaces = 64;
    if (found == FGlyphCharacters.end())
        found = FGlyphCharacters
                    .emplace(key, FGlyphCharacters.size() < MaxFaces ? GlyphCharacters(S.Font)
                                                                     : std::vector<char16_t>())
                    .first;
    const std::vector<char16_t>& characters = found->second;
    std::u16string text;
    std::vector<double> advances;
    Outlines = {};
    if (characters.empty()) return text;
    const bool hasAdvances = Advances.size() >= Glyphs.size();
    double at = 0;
    for (std::size_t i = 0; i < Glyphs.size(); ++i) {
        const char16_t c = Glyphs[i] < characters.size() ? characters[Glyphs[i]] : 0;
        const double advance = hasAdvances ? Advances[i] : 0;
        // A glyph no character draws is drawn as its outline, where the
        // advances place it; its room goes to the character before.
        if (c == 0) {
            if (hasAdvances && Glyphs[i] < characters.size()) Outlines.Glyphs.push_back({at, Glyphs[i]});
            if (advances.empty())
                Outlines.Lead += advance;
            else
                advances.back() += advance;
        } else {
            text += c;
            if (hasAdvances) advances.push_back(advance);
        }
        at += advance;
    }
    Advances = std::move(advances);
    return text;
}

TCanvasPath TMetafilePlayer::GlyphOutline(uint32_t Glyph, double Em, double X, double Y, double Angle) const {
    TCanvasPath out;
    QString name;
    const QRawFont raw = RecordedFace(S.Font, Em, name);
    if (!raw.isValid() || raw.familyName().compare(name, Qt::CaseInsensitive) != 0) return out;
    const QPainterPath path = raw.pathForGlyph(Glyph);
    // The face's pixel size is whole: the rest as a scale.
    const double k = raw.pixelSize() > 0 ? Em / raw.pixelSize() : 1;
    const double c = std::cos(Angle), s = std::sin(Angle);
    auto place = [&](double PX, double PY, double& OX, double& OY) {
        OX = X + k * (PX * c + PY * s);
        OY = Y + k * (-PX * s + PY * c);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        double x, y;
        place(e.x, e.y, x, y);
        if (e.isMoveTo()) {
            out.Close();
            out.MoveTo(x, y);
        } else if (e.isLineTo()) {
            out.LineTo(x, y);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            double x2, y2, x3, y3;
            place(path.elementAt(i + 1).x, path.elementAt(i + 1).y, x2, y2);
            place(path.elementAt(i + 2).x, path.elementAt(i + 2).y, x3, y3);
            out.CurveTo(x, y, x2, y2, x3, y3);
            i += 2;
        }
    }
    out.Close();
    out.Winding = path.fillRule() == Qt::WindingFill;
    return out;
}
