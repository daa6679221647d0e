// The underline and strike-out of a font, read from Qt's font metrics.
#include "platform/canvas/FontLines.h"

#include <QFont>
#include <QFontMetrics>

#include "platform/canvas/QtCanvasSupport.h"

bool GetFontLineMetrics(const TFont& Font, TFontLineMetrics& Metrics) {
    const QFontMetrics metrics(QtFont(&Font));
    const int thickness = metrics.lineWidth();
    if (thickness <= 0) return false;
    Metrics.Ascent = metrics.ascent();
    Metrics.UnderlinePosition = -metrics.underlinePos();
    Metrics.UnderlineThickness = thickness;
    Metrics.StrikeOutPosition = metrics.strikeOutPos();
    Metrics.StrikeOutThickness = thickness;
    return true;
}
