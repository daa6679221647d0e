// The HTML import benchmarks' peer: Qt's text document reading the same
// HTML (and laying it out), behind an interface without Qt types.
#pragma once

#include <string>

// Milliseconds of a fresh document reading Utf8Html (decoding included, as
// the importer decodes its bytes) and laying it out Width pixels wide;
// PlainText gets the document's plain text as UTF-8.
double QtSetHtmlAndLayOut(const std::string& Utf8Html, int Width, std::string& PlainText);

// Milliseconds of a fresh document reading Utf8Html, without a layout;
// PlainText gets the document's plain text as UTF-8, and Rows and Cols the
// size of its first table (0 without one).
double QtSetHtml(const std::string& Utf8Html, std::string& PlainText, int& Rows, int& Cols);

// The same, each phase apart: reading the HTML, then laying it out, with
// the processor time and page faults each took.
struct TQtHtmlPhases {
    double ReadMs = 0, LayOutMs = 0, ReadCpuMs = 0, LayOutCpuMs = 0;
    long ReadFaults = 0, LayOutFaults = 0;
};
// GiveBack hands the heap's free memory back to the system between them.
TQtHtmlPhases QtSetHtmlAndLayOutPhases(const std::string& Utf8Html, int Width, bool GiveBack);
