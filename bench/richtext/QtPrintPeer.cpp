// Qt's text document printing the report units (headings, body runs,
// bulleted lists, a table and a picture per unit) and the report HTML to a
// PDF file on the engine's page.
#include "QtPrintPeer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include "bench/BenchRuns.h"

namespace {

constexpr qreal kPeerMarginMm = 20;
// The engine's pixel, in which it measures spacing, indents and pictures.
constexpr qreal kEnginePixelsPerInch = 96;

// Lays Doc out on the text column of A4 with the margins above and prints
// it. Without a page size Qt's print lays out on the printer's page inside
// a root frame margin of its own (2 cm more on each side); with one it
// prints the pages as laid out, scaled to the printer's text column.
double PeerPrintTimed(QTextDocument& Doc, const std::string& Pdf, int& Pages, double* PrinterMs) {
    const double made = NowMs();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(kPeerMarginMm, kPeerMarginMm, kPeerMarginMm, kPeerMarginMm),
                           QPageLayout::Millimeter);
    printer.setOutputFileName(QString::fromStdString(Pdf));
    // Qt's layout pixel is the screen's logical one, the engine's is 96 dpi;
    // on the offscreen platform both are 96.
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const QSizeF column = printer.pageLayout().paintRect(QPageLayout::Inch).size() * dpi;
    Doc.setDocumentMargin(0);
    const double start = NowMs();
    if (PrinterMs) *PrinterMs = start - made;
    Doc.setPageSize(column);
    Pages = Doc.pageCount();
    Doc.print(&printer);
    return NowMs() - start;
}

// Screen pixels of the engine as Qt's layout pixels.
qreal PeerPx(qreal EnginePixels) {
    return EnginePixels * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / kEnginePixelsPerInch;
}

} // namespace

std::vector<TPrintUnit> MakePrintUnits(int Count) {
    std::vector<TPrintUnit> units;
    std::vector<TReportParagraph> text = MakeReport(Count * 8);
    for (int u = 0; u < Count; ++u) {
        TPrintUnit unit;
        unit.Paragraphs.assign(text.begin() + u * 8, text.begin() + (u + 1) * 8);
        for (int r = 0; r < 5; ++r) {
            std::vector<std::u16string> row;
            for (int c = 0; c < 3; ++c)
                row.push_back(u"scale " + std::u16string(1, char16_t(u'A' + c)) + u" " +
                              std::u16string(1, char16_t(u'0' + r)));
            unit.Table.push_back(row);
        }
        units.push_back(unit);
    }
    return units;
}

double QtPrintToPdf(const std::vector<TPrintUnit>& Units, const std::string& Pdf, int& Pages) {
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    // The engine's list: marker at 8 pixels, text at 24.
    doc.setIndentWidth(PeerPx(24));
    QFont base("Arial");
    base.setPointSize(10);
    doc.setDefaultFont(base);
    QTextCursor cursor(&doc);
    bool first = true;
    int number = 0;
    for (const TPrintUnit& unit : Units) {
        // Every unit has a picture of its own, as the engine's document has.
        QString name = "picture" + QString::number(number++);
        QImage picture(unit.PictureWidth, unit.PictureHeight, QImage::Format_RGB32);
        picture.fill(Qt::white);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
        for (const TReportParagraph& para : unit.Paragraphs) {
            // The engine's paragraph styles: 6 pixels after, headings 12 before.
            QTextBlockFormat block;
            block.setBottomMargin(PeerPx(6));
            if (para.Kind == TReportKind::Heading) block.setTopMargin(PeerPx(12));
            if (!first)
                cursor.insertBlock(block);
            else
                cursor.setBlockFormat(block);
            first = false;
            if (para.Kind == TReportKind::Bullet) {
                QTextListFormat list;
                list.setStyle(QTextListFormat::ListDisc);
                cursor.createList(list);
            }
            for (const TReportRun& run : para.Runs) {
                QTextCharFormat format;
                format.setFont(base);
                if (para.Kind == TReportKind::Heading) {
                    format.setFontPointSize(14);
                    format.setFontWeight(QFont::Bold);
                } else {
                    format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
                    format.setFontItalic(run.Italic);
                }
                cursor.insertText(QString::fromStdU16String(run.Text), format);
            }
        }
        cursor.insertBlock(QTextBlockFormat());
        // The engine's table: borders of 1 pixel, spacing 2, padding 1; its
        // first row heads every page the table reaches, as the engine's does.
        QTextTableFormat tableFormat;
        tableFormat.setHeaderRowCount(1);
        tableFormat.setBorder(PeerPx(1));
        tableFormat.setCellSpacing(PeerPx(2));
        tableFormat.setCellPadding(PeerPx(1));
        QTextTable* table = cursor.insertTable(int(unit.Table.size()), 3, tableFormat);
        for (int r = 0; r < int(unit.Table.size()); ++r)
            for (int c = 0; c < 3; ++c) {
                QTextCharFormat format;
                format.setFont(base);
                format.setFontWeight(r == 0 ? QFont::Bold : QFont::Normal);
                table->cellAt(r, c).firstCursorPosition().insertText(
                    QString::fromStdU16String(unit.Table[std::size_t(r)][std::size_t(c)]), format);
            }
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(QTextBlockFormat());
        QTextImageFormat image;
        image.setName(name);
        image.setWidth(PeerPx(unit.PictureWidth));
        image.setHeight(PeerPx(unit.PictureHeight));
        cursor.insertImage(image);
    }
    return PeerPrintTimed(doc, Pdf, Pages, nullptr);
}

double QtPrintHtmlToPdf(const std::string& Utf8Html, const THtmlFonts& Fonts, const std::string& Pdf,
                        int& Pages, double* PrinterMs) {
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    // The importer's lists: each level 24 pixels further in.
    doc.setIndentWidth(PeerPx(24));
    doc.setDefaultFont(QFont(QString::fromStdString(Fonts.Family), Fonts.Points));
    // The importer's heading sizes in points (Qt's own are steps of the
    // base size) and its paragraphs without margins: it spaces with empty
    // paragraphs, one before each heading, which a heading's top margin of
    // one line of the base font stands for here.
    doc.setDefaultStyleSheet(QString::fromStdString(
        "h1 { font-size: 36pt } h2 { font-size: 24pt } h3 { font-size: 18pt } "
        "h4 { font-size: 14pt } h5 { font-size: 12pt } h6 { font-size: 10pt } "
        "p, li, ul, ol, table { margin-top: 0px; margin-bottom: 0px } "
        "h1, h2, h3, h4, h5, h6 { margin-top: " +
        std::to_string(int(PeerPx(Fonts.Points * 96 / 72.0 * 1.15) + 0.5)) + "px; margin-bottom: 0px }"));
    doc.setHtml(QString::fromStdString(Utf8Html));
    // Qt scales a heading's size by its own step on top of the style
    // sheet's points: the points alone give the importer's sizes.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            QTextCharFormat format = piece.charFormat();
            if (!format.hasProperty(QTextFormat::FontPointSize) ||
                !format.hasProperty(QTextFormat::FontSizeAdjustment))
                continue;
            format.clearProperty(QTextFormat::FontSizeAdjustment);
            QTextCursor cursor(&doc);
            cursor.setPosition(piece.position());
            cursor.setPosition(piece.position() + piece.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    return PeerPrintTimed(doc, Pdf, Pages, PrinterMs);
}

void StartQtPeer(int& Argc, char** Argv) {
    static QGuiApplication app(Argc, Argv);
}
