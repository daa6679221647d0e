// The program: everything it does starts in RunLuvora.
#include <cstdio>
#include <cstdlib>

#include "app/Luvora.h"
#include "platform/db/IBDatabase.h"

int main() {
    const int code = RunLuvora();
    // A call the database engine never returned holds its files, and the
    // engine's exit handlers would wait for it for ever: the process leaves
    // without them. What was committed is in the files, which the engine
    // opens next time as after a crash.
    if (DatabaseCallsLeftRunning() > 0) {
        std::fputs("Luvora: сервер баз данных не ответил вовремя; программа завершается, не дожидаясь его. "
                   "Всё сохранённое осталось в файлах базы данных.\n",
                   stderr);
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
