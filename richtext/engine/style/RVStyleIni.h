// The shared routines of styles kept in ini files: key patterns, long
// values split over several keys and the text form of a font.
#pragma once

#include "platform/canvas/Graphics.h"
#include "platform/rtl/IniFiles.h"

// Pattern with its first "%s" replaced by Name ("%%" stands for "%"); a
// pattern without "%s" gets Name appended, so that keys stay distinct.
AnsiString RVIniKey(const AnsiString& Pattern, const AnsiString& Name);

// S in pieces of 500 characters under Name_0, Name_1, ...; an empty S
// writes nothing. Reading joins the pieces up to the first empty one.
void WriteLongString(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Name,
                     const AnsiString& S);
AnsiString ReadLongString(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Name);

// "name,height,styles,pitch,colour,charset" with the styles as the letters
// B, I, U and S. Reading sets as many fields as the text has and leaves a
// field whose text is no number as it was.
AnsiString FontToString(const TFont& Font);
void StringToFont(const AnsiString& S, TFont& Font);
