// Files converted by the office program, for tests that check what another
// word processor makes of ours.
#pragma once

#include <string>
#include <vector>

#include "support/OutsideProgram.h"

// Converts Name (in Folder, or a full path) into Format, soffice's
// --convert-to argument, writing into OutDir (Folder when empty). Options go
// before it (an input filter). The office program runs with one profile per
// test program, made by its first conversion and kept in the build tree;
// the conversions on it take turns. Each conversion is bounded by
// TEST_OFFICE_BOUND seconds (180 when unset) times the tests' patience.
// Answers whether the converted file was made; when not, the test has
// failed in one line.
[[nodiscard]] bool ConvertByOffice(const std::string& Folder, const std::string& Name,
                                   const std::string& Format, const std::string& Options = "",
                                   const std::string& OutDir = "");

// The same for many files in one run of the office program, which starts
// once for them all; answers whether every converted file was made.
[[nodiscard]] bool ConvertAllByOffice(const std::string& Folder, const std::vector<std::string>& Names,
                                      const std::string& Format, const std::string& Options = "",
                                      const std::string& OutDir = "");

// The same, for files of which the office program may refuse some: answers
// whether it made any when not Every.
[[nodiscard]] bool ConvertEachByOffice(const std::string& Folder, const std::vector<std::string>& Names,
                                       const std::string& Format, bool Every, const std::string& Options = "",
                                       const std::string& OutDir = "");

// The paragraphs of a text file the office program wrote ("txt:Text
// (encoded):UTF8"), without the blanks it indents list paragraphs by and
// without its byte-order mark; empty ones left out.
std::vector<std::string> OfficeTextParagraphs(const std::string& Text);
