// The language the user types in: the input method's locale as a language
// identifier and the 8-bit code page of its letters.
#pragma once

#include "platform/rtl/SysUtils.h"

// For a locale name such as "ru_RU" or "he": false for a language
// without an 8-bit code page of its own here.
bool LanguageOfLocaleName(const AnsiString& Name, int& LanguageId, unsigned& CodePage);
// The input method's language now; false without one or for a language
// LanguageOfLocaleName does not know.
bool InputLanguage(int& LanguageId, unsigned& CodePage);
