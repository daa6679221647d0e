// Code pages: conversions between 8-bit text of any code page and UTF-16
// that never fail, and the code pages of fonts' character sets.
#pragma once

#include <array>
#include <string_view>

#include "platform/rtl/SysUtils.h"

// The code page of a font's character set as RTF numbers them (77 to 89
// the Mac sets, 77 Mac Roman); 0 for the default (1), symbol (2) and
// unknown sets, and for OEM (255), whose page is the system's.
unsigned CharsetCodePage(int Charset);

// Whether the conversions below know the code page.
bool IsKnownCodePage(unsigned CodePage);
// Appends Bytes as UTF-16; a byte or sequence the code page does not define
// becomes "?". False, and nothing appended, for an unknown code page.
bool AppendCodePageAsWide(unsigned CodePage, std::string_view Bytes, WideString& Out);
// Appends Wide in the code page; a character it lacks becomes one "?".
// False, and nothing appended, for an unknown code page.
bool AppendWideAsCodePage(unsigned CodePage, std::u16string_view Wide, AnsiString& Out);
// The characters of the 256 bytes of a code page of one byte a character,
// made once; null for a code page of several bytes a character or an
// unknown one.
const std::array<char16_t, 256>* SingleByteCodePage(unsigned CodePage);
