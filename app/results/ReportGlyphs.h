// The glyphs of the results windows' commands, drawn by the program.
#pragma once

#include "platform/gui/ImgList.h"

// Their places in the list ReportGlyphs makes.
enum TReportGlyph { rgSave, rgPrint, rgEditTest, rgDeleteTest };

// An image list of Owner, named "ImageList1", with the four 16 x 16 glyphs
// in the order of TReportGlyph.
TImageList* MakeReportGlyphs(TComponent* Owner);
