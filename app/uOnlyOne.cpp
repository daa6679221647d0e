// The single-instance guard over the platform's named mutexes.
#include "app/uOnlyOne.h"

#include <memory>

#include "platform/win/Mutex.h"

namespace {
// The single-instance handle: none until a mutex is taken; closed with the
// program.
std::unique_ptr<TNamedMutex> gInstance;
AnsiString gInstanceName;
// Held while the copy shows its windows.
std::unique_ptr<TNamedMutex> gWindowsShown;

AnsiString WindowsMutexName(const AnsiString& Name) {
    return MakeMutexName(Name) + ".windows";
}
} // namespace

AnsiString MakeMutexName(const AnsiString& Name) {
    AnsiString result = Name;
    for (char& c : result)
        if (c == '\\') c = '_';
    return result;
}

bool IsFirstInstance(const AnsiString& Name) {
    auto mutex = std::make_unique<TNamedMutex>(MakeMutexName(Name));
    switch (mutex->State()) {
    case TMutexState::msCreated:
        gInstance = std::move(mutex);
        gInstanceName = Name;
        return true;
    case TMutexState::msExisted:
        return false;
    case TMutexState::msFailed:
        break;
    }
    throw EInstanceGuardError(
        "Не удалось проверить, не запущена ли уже программа, поэтому она не запускается."_cp + "\n" +
        mutex->Error());
}

void CloseInstanceHandle() {
    gWindowsShown.reset();
    gInstance.reset();
}

void MarkWindowsShown(bool Shown) {
    if (!Shown || !gInstance) {
        gWindowsShown.reset();
        return;
    }
    if (gWindowsShown) return;
    // Only the copy holding the instance's mutex takes this one; a mark that
    // cannot be made leaves a later copy telling of no window, which is the
    // safer mistake.
    auto mutex = std::make_unique<TNamedMutex>(WindowsMutexName(gInstanceName));
    if (mutex->State() == TMutexState::msCreated) gWindowsShown = std::move(mutex);
}

bool FindInstanceWithoutWindows(const AnsiString& Name, TFileHolder& Holder) {
    TFileHolder shown;
    return FindMutexHolder(MakeMutexName(Name), Holder) && !FindMutexHolder(WindowsMutexName(Name), shown);
}
