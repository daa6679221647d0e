// The merged tables benchmark's peer: Qt's text document with a square
// table merged into one cell, written as HTML and read back, behind an
// interface without Qt types.
#pragma once

#include <cstddef>

struct TQtMergedTableRun {
    // Milliseconds of writing the document as HTML and of a fresh document
    // reading that HTML.
    double WriteMs = 0, ReadMs = 0;
    std::size_t HtmlBytes = 0;
    // The table read back: its size and the spans of its first cell.
    int Rows = 0, Cols = 0, RowSpan = 0, ColSpan = 0;
};

// A table of Side x Side cells merged into one (built untimed), written
// and read back.
TQtMergedTableRun QtWriteAndReadMergedTable(int Side);
