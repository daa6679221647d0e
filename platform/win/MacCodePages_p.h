// The tables of the Mac code pages that the system's converter lacks.
#pragma once

// The characters of bytes 0x80 to 0xFF of such a code page (10004 Arabic,
// 10005 Hebrew, 10006 Greek, 10010 Romanian, 10021 Thai, 10081 Turkish,
// 10082 Croatian); null for any other code page.
const char16_t* MacCodePageHighHalf(unsigned CodePage);
