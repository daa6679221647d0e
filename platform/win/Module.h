// Where the running program lies. Tests point it at a temporary folder so
// that everything found "beside the executable" is theirs.
#pragma once

#include "platform/rtl/SysUtils.h"

// Full path of the executable (or of the override). A character of the
// path that CP1251 lacks shows as "?"; ModuleFolderProblem says so.
AnsiString GetModuleFileName();
// Folder of the executable with a trailing '/'.
AnsiString GetModuleFolder();
// Why no file beside the executable can be named (its folder holds a
// character CP1251 lacks), in Russian; empty when every one can.
AnsiString ModuleFolderProblem();
// An empty path removes the override.
void SetModuleFileNameOverride(const AnsiString& Path);
