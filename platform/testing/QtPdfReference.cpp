// The toolkit's PDF writer with the Qt canvas on it, for comparisons.
#include "platform/testing/QtPdfReference.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>

#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtCanvasSupport.h"

// Lets the caller's function paint one page on a Qt canvas whose painter writes straight into a
// PDF file.
void DrawQtPdf(const std::string& FileName, double WidthPt, double HeightPt, int PixelsPerInch,
               const std::function<void(TCanvas&)>& Draw) {
    EnsureGuiApplication();
    QPdfWriter writer(QString::fromStdString(FileName));
    writer.setResolution(PixelsPerInch);
    writer.setPageSize(QPageSize(QSizeF(WidthPt, HeightPt), QPageSize::Point));
    // With no margins the canvas's origin is the corner of the paper.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    TQtCanvas canvas(static_cast<QPainter*>(nullptr), PixelsPerInch);
    canvas.SetPainter(&painter, true);
    Draw(canvas);
    // The canvas lets go of the painter before the painter ends, and ending it finishes the file.
    canvas.SetPainter(nullptr);
    painter.end();
}
