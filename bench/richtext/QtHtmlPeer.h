// The HTML import benchmark's peer: Qt's text document reading the same
// HTML and laying it out, behind an interface without Qt types.
#pragma once

#include <string>

// Milliseconds of a fresh document reading Utf8Html (decoding included, as
// the importer decodes its bytes) and laying it out Width pixels wide;
// PlainText gets the document's plain text as UTF-8.
double QtSetHtmlAndLayOut(const std::string& Utf8Html, int Width, std::string& PlainText);
