// Metafile text recorded as glyph numbers of a face: the characters those
// glyphs draw, looked up in the face where it is installed, so that every
// canvas draws them and the PDF writer keeps them copyable.
#include <QFont>
#include <QRawFont>
#include <QString>

#include "platform/canvas/Metafile_p.h"

namespace {

// The character of every glyph of the face, 0 where no character of the
// basic plane draws it; empty when the face is not installed, since the
// numbers of another face's glyphs mean other glyphs.
std::vector<char16_t> GlyphCharacters(const TMfFont& Font) {
    const QString name = !Font.WideName.empty() ? QString::fromStdU16String(Font.WideName)
                                                : QString::fromUtf8(AnsiToUtf8(Font.Name).c_str());
    QFont font(name);
    font.setPixelSize(64);
    font.setWeight(Font.Weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(Font.Italic);
    const QRawFont raw = QRawFont::fromFont(font);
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

std::u16string TMetafilePlayer::GlyphText(const std::vector<uint32_t>& Glyphs,
                                          std::vector<double>& Advances) {
    const std::u16string key = (!S.Font.WideName.empty() ? S.Font.WideName : u"") + u'|' +
                               char16_t(S.Font.Weight >= 600) + char16_t(S.Font.Italic) +
                               (S.Font.WideName.empty() ? AnsiToWide(S.Font.Name) : u"");
    auto found = FGlyphCharacters.find(key);
    if (found == FGlyphCharacters.end()) found = FGlyphCharacters.emplace(key, GlyphCharacters(S.Font)).first;
    const std::vector<char16_t>& characters = found->second;
    std::u16string text;
    std::vector<double> advances;
    const bool hasAdvances = Advances.size() >= Glyphs.size();
    for (std::size_t i = 0; i < Glyphs.size(); ++i) {
        const char16_t c = Glyphs[i] < characters.size() ? characters[Glyphs[i]] : 0;
        // A glyph no character draws leaves its room to the one before.
        if (c == 0) {
            if (hasAdvances && !advances.empty()) advances.back() += Advances[i];
            continue;
        }
        text += c;
        if (hasAdvances) advances.push_back(Advances[i]);
    }
    Advances = std::move(advances);
    return text;
}
