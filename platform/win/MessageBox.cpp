// The message box seam: the installed service, or standard error and the
// default button without one.
#include "platform/win/MessageBox.h"

#include <cstdio>

namespace {
IMessageBoxService* gService = nullptr;
}

int DefaultMessageBoxAnswer(unsigned Flags) {
    // MB_CANCEL is 7, past the last row of the table, so without this line the range check below
    // would answer IDOK.
    if ((Flags & MB_TYPEMASK) == MB_CANCEL) return IDCANCEL;
    static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
    // Rows follow the button type, columns the default button. Rows with fewer than three buttons
    // repeat one, so a default of 2 still gives a button the box has. MB_YESNO | MB_DEFBUTTON2 is
    // 0x104: type 4, def 1, answer IDNO.
    static const int buttons[][3] = {{IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL},
                                     {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                     {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    unsigned type = Flags & MB_TYPEMASK;
    if (type > 5) return IDOK;
    unsigned def = (Flags & MB_DEFMASK) >> 8;
    // The mask lets def reach 15; above 2 the first button answers.
    return def <= 2 ? buttons[type][def] : first[type];
}

int MessageBox(const AnsiString& Text, const AnsiString& Caption, unsigned Flags) {
    if (gService) return gService->Show(Text, Caption, Flags);
    std::fprintf(stderr, "[%s] %s\n", AnsiToUtf8(Caption).c_str(), AnsiToUtf8(Text).c_str());
    return DefaultMessageBoxAnswer(Flags);
}

int MessageBox(const AnsiString& Text, const AnsiString& Caption, unsigned Flags, TEndNotice& Lasts) {
    if (gService) return gService->ShowWhile(Text, Caption, Flags, Lasts);
    // Lasts is not consulted here, so this path never answers 0.
    return MessageBox(Text, Caption, Flags);
}

IMessageBoxService* SetMessageBoxService(IMessageBoxService* Service) {
    IMessageBoxService* old = gService;
    gService = Service;
    return old;
}
