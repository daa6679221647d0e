// What the printer and the print dialog both set on the toolkit's printer
// device from the program's choices.
#pragma once

#include "platform/gui/Printers.h"

class QPrinter;

// Both sides and colour as chosen; a choice left to the device changes
// nothing.
void SetDeviceSidesAndColour(QPrinter& Device, TPrinterDuplex Duplex, TPrinterColorMode Colour);
