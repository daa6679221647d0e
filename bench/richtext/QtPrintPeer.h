// The print benchmark's peer: the same report units, and the same report
// HTML, printed to a PDF file by Qt's own text document, behind an
// interface without Qt types.
#pragma once

#include <string>
#include <vector>

#include "ReportText.h"

// One unit of a report: its paragraphs, the rows of its table (cells of
// text) and the size of its picture in pixels.
struct TPrintUnit {
    std::vector<TReportParagraph> Paragraphs;
    std::vector<std::vector<std::u16string>> Table;
    int PictureWidth = 200;
    int PictureHeight = 120;
};

std::vector<TPrintUnit> MakePrintUnits(int Count);

// Qt's application object for the peer's printing, kept for the run.
void StartQtPeer(int& Argc, char** Argv);

// Both print on A4 at 600 dpi with margins of 20 mm, the document laid out
// on the page's text column in screen pixels (as the engine measures
// spacing, indents and pictures) and scaled to the printer. Building the
// document is not timed; laying it out and printing is. Pages gets the
// number of pages printed.
double QtPrintToPdf(const std::vector<TPrintUnit>& Units, const std::string& Pdf, int& Pages);

// The fonts the HTML importer gives text that names none.
struct THtmlFonts {
    std::string Family;
    int Points = 12;
};
// Utf8Html read by setHtml with the importer's fonts, heading sizes and
// spacing (no margins around paragraphs: the importer has none). The
// printer is made outside the clock; PrinterMs, when given, gets the time
// its making took.
double QtPrintHtmlToPdf(const std::string& Utf8Html, const THtmlFonts& Fonts, const std::string& Pdf,
                        int& Pages, double* PrinterMs = nullptr);
