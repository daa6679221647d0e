// Converting file names between the program's code page and the system's
// UTF-8, and the refusal of a name the program could not name again.
#include "platform/rtl/FileNames.h"

#include <signal.h>

std::string SystemFileName(const AnsiString& Name) {
    return AnsiToUtf8(Name);
}

bool TryProgramFileName(std::string_view SystemName, AnsiString& Name) {
    // Bytes that are no UTF-8 decode to U+FFFD, which CP1251 lacks too.
    const WideString wide = Utf8ToWide(SystemName);
    AnsiString out;
    out.reserve(wide.size());
    for (char16_t c : wide) {
        const int b = UnicodeToCp1251(c);
        if (b < 0) return false;
        out += char(b);
    }
    Name = std::move(out);
    return true;
}

AnsiString ShownFileName(std::string_view SystemName) {
    return Utf8ToAnsi(SystemName);
}

void IgnoreFileSizeSignal() {
    static const bool ignored = [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
    }();
    (void)ignored;
}

AnsiString UnnamableFileText(const AnsiString& Shown) {
    return "В имени «"_cp + Shown +
           "» есть знаки, которых нет в кодировке программы (Windows-1251; здесь они показаны знаком «?»): "
           "файл с таким именем программа не может ни записать, ни прочитать. Выберите имя файла и папку "
           "без этих знаков."_cp;
}

EFileNameError::EFileNameError(std::string_view SystemName)
    : Exception(UnnamableFileText(ShownFileName(SystemName))) {}
