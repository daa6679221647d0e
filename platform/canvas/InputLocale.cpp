// The input method's locale, read from Qt, and the language identifiers
// and code pages of the locale names it gives.
#include "platform/canvas/InputLocale.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

namespace {

// Turns the locale of Qt's input method into a language identifier and a code page by looking up
// its language part in a fixed table. InputLanguage gets the locale name and hands it to
// LanguageOfLocaleName, which scans the table. When either returns false, the caller's two outputs
// keep the values they had.
struct TLanguage {
    const char* Code;
    int LanguageId;
    unsigned CodePage;
};

// The languages' primary identifiers with their default sub-language.
constexpr TLanguage Languages[] = {
    {"ar", 0x0401, 1256}, {"be", 0x0423, 1251}, {"bg", 0x0402, 1251}, {"cs", 0x0405, 1250},
    {"da", 0x0406, 1252}, {"de", 0x0407, 1252}, {"el", 0x0408, 1253}, {"en", 0x0409, 1252},
    {"es", 0x0C0A, 1252}, {"et", 0x0425, 1257}, {"fa", 0x0429, 1256}, {"fi", 0x040B, 1252},
    {"fr", 0x040C, 1252}, {"he", 0x040D, 1255}, {"hr", 0x041A, 1250}, {"hu", 0x040E, 1250},
    {"it", 0x0410, 1252}, {"ja", 0x0411, 932},  {"kk", 0x043F, 1251}, {"ko", 0x0412, 949},
    {"lt", 0x0427, 1257}, {"lv", 0x0426, 1257}, {"mk", 0x042F, 1251}, {"nl", 0x0413, 1252},
    {"nb", 0x0414, 1252}, {"pl", 0x0415, 1250}, {"pt", 0x0416, 1252}, {"ro", 0x0418, 1250},
    {"ru", 0x0419, 1251}, {"sk", 0x041B, 1250}, {"sl", 0x0424, 1250}, {"sr", 0x0C1A, 1251},
    {"sv", 0x041D, 1252}, {"th", 0x041E, 874},  {"tr", 0x041F, 1254}, {"uk", 0x0422, 1251},
    {"ur", 0x0420, 1256}, {"vi", 0x042A, 1258}, {"zh", 0x0804, 936},
};

} // namespace

bool LanguageOfLocaleName(const AnsiString& Name, int& LanguageId, unsigned& CodePage) {
    // The name is cut at its first separator, so "ru_RU" is looked up as "ru", and a name without
    // one is kept whole. The region plays no part: "pt_BR" and "pt_PT" both give 0x0416.
    const AnsiString code = Name.substr(0, Name.find_first_of("_-."));
    for (const TLanguage& l : Languages)
        if (code == l.Code) {
            LanguageId = l.LanguageId;
            CodePage = l.CodePage;
            return true;
        }
    return false;
}

bool InputLanguage(int& LanguageId, unsigned& CodePage) {
    // Without an application object there is no input method to ask, so this test has to come
    // first.
    if (!QGuiApplication::instance()) return false;
    const QInputMethod* method = QGuiApplication::inputMethod();
    if (!method) return false;
    return LanguageOfLocaleName(method->locale().name().toStdString(), LanguageId, CodePage);
}
