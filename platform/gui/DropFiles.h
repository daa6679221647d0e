// The block of a drop of files (CF_HDROP): read with every name inside the
// block, and written for a drag of files.
#pragma once

#include <vector>

#include "platform/gui/DataObject.h"

// Its first 32-bit field is where the names start, its last whether they
// are UTF-16 (then they come out as UTF-8, as the file system takes them);
// each ends with a zero and an empty one ends the list.
std::vector<AnsiString> FileNamesFromDropBlock(const TBytes& Block);
TBytes DropBlock(const std::vector<AnsiString>& FileNames);
