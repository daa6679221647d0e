// The underline, strike-out and script sizes of a font, read from Qt's font
// metrics and the face's OS/2 table.
#include "platform/canvas/FontLines.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <cmath>

#include "platform/canvas/QtCanvasSupport.h"

namespace {
// Offsets of the OS/2 table's script heights and of the head table's
// units per em; big-endian 16-bit values.
constexpr int Os2SubscriptYSize = 12;
constexpr int Os2SuperscriptYSize = 20;
constexpr int HeadUnitsPerEm = 18;

int Read16(const QByteArray& Table, int Offset) {
    if (Table.size() < Offset + 2) return 0;
    return int16_t(uint16_t(uint8_t(Table[Offset]) << 8 | uint8_t(Table[Offset + 1])));
}
} // namespace

bool GetFontLineMetrics(const TFont& Font, TFontLineMetrics& Metrics) {
    const QFont font = QtFont(&Font);
    const QFontMetrics metrics(font);
    const int thickness = metrics.lineWidth();
    if (thickness <= 0) return false;
    Metrics.Ascent = metrics.ascent();
    Metrics.UnderlinePosition = -metrics.underlinePos();
    Metrics.UnderlineThickness = thickness;
    Metrics.StrikeOutPosition = metrics.strikeOutPos();
    Metrics.StrikeOutThickness = thickness;
    Metrics.SubscriptSize = Metrics.SuperscriptSize = 0;
    const QRawFont raw = QRawFont::fromFont(font);
    const int unitsPerEm = raw.isValid() ? Read16(raw.fontTable("head"), HeadUnitsPerEm) : 0;
    if (unitsPerEm > 0) {
        const QByteArray os2 = raw.fontTable("OS/2");
        auto scaled = [&](int Units) { return int(std::lround(Units * raw.pixelSize() / unitsPerEm)); };
        Metrics.SubscriptSize = std::max(0, scaled(Read16(os2, Os2SubscriptYSize)));
        Metrics.SuperscriptSize = std::max(0, scaled(Read16(os2, Os2SuperscriptYSize)));
    }
    return true;
}
