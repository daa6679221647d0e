// The text of a saved RTF file as the engine reads it back, behind a header
// without the engine, which cannot be included beside the windows.
#pragma once

#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

// The RTF reader's document of the file, written by the engine's text
// writer; empty when the file is no RTF that reads without error.
AnsiString RtfFileText(const AnsiString& FileName);
// The sizes of the pictures the reader finds in the file, in order.
std::vector<std::pair<int, int>> RtfFilePictureSizes(const AnsiString& FileName);
// How many colours each of those pictures has: 1 for a blank one.
std::vector<std::size_t> RtfFilePictureColours(const AnsiString& FileName);
