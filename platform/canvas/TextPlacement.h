// Text as it is drawn: right-to-left runs in display order through the
// Unicode bidirectional algorithm, with their mirrored characters, and
// Arabic letters in the forms that join them to their neighbours. The
// canvas measures and draws through it, and the rich-text engine places
// its carets by the same answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether the text needs more than left-to-right placement: it holds a
// character of a right-to-left script, an Arabic letter or a direction
// mark.
bool TextNeedsPlacement(std::u16string_view Text);

// Arabic letters in their joined forms, one unit for each unit of Text: a
// lam-alef ligature takes the lam's cell and leaves the alef's empty
// (EmptyCell). Text without Arabic letters comes back as it is; false then.
constexpr char16_t EmptyCell = 0x200B;
bool ShapeText(std::u16string_view Text, std::u16string& Shaped);

// Joined forms back to the letters they stand for (a lam-alef ligature to
// both), for the text a reader copies out of what was drawn.
std::u16string UnshapedText(std::u16string_view Text);

// The display order of Text: Order[j] is the unit drawn in cell j from
// the left, Levels[i] the embedding level of unit i (odd: right to left).
// RightToLeftReading makes the text's own direction right to left.
void DisplayOrder(std::u16string_view Text, bool RightToLeftReading, std::vector<int>& Order,
                  std::vector<uint8_t>& Levels);

// The character drawn for Ch at an odd level: its mirror image, if any.
char16_t MirroredChar(char16_t Ch);
