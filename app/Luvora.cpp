// Start-up and shut-down of the program.
#include "app/Luvora.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/Blank_Frm.h"
#include "app/DB_Frm.h"
#include "app/MainFrm.h"
#include "app/uOnlyOne.h"
#include "core/DataMod.h"
#include "core/uTarvikApplicationClass.h"
#include "platform/canvas/Desktop.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBLockFolder.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/EndSignals.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "platform/win/WinBase.h"
#include "platform/win/WinReg.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/import/RVRTFTableItemBuilder.h"

namespace {

// The settings the store could not read are told once, at start.
void TellRegistryStoreDamage() {
    TRegistryStoreDamage damage;
    if (TakeRegistryStoreDamage(damage))
        MessageBox(RegistryStoreDamageNotice(damage), "Информация"_cp, MB_OK | MB_ICONWARNING);
}

// A umask that takes the owner's right to read makes every report and PDF
// file saved for the user one its owner cannot open: told once, at start.
void TellUmaskHidingSaves(mode_t Umask) {
    if (!(Umask & S_IRUSR)) return;
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04o", unsigned(Umask & 0777));
    MessageBox(Format("Маска прав новых файлов (umask %s) не оставляет владельцу права на чтение. Отчёты и "
                      "файлы PDF, которые вы сохраните, будут созданы с такими правами, и открыть их вы не "
                      "сможете, пока не разрешите их чтение (например, командой chmod u+r).\nЧтобы "
                      "сохранённые файлы можно было открыть, закройте программу, задайте маску, которая "
                      "оставляет владельцу право на чтение (например, umask 022), и запустите программу "
                      "снова. Свои файлы (настройки, временные файлы, файлы сервера баз данных) программа "
                      "читает и записывает при любой маске."_cp,
                      {AnsiString(shown)}),
               "Предупреждение"_cp, MB_OK | MB_ICONWARNING);
}

// The longest wait for the database engine a setting may ask for: a day.
constexpr int kMaxDatabaseWaitSeconds = 86400;

// The waits for the database engine, in whole seconds, from the settings
// (Software\Tarvik\Luvora): DatabaseOpenWait, how long the start waits for
// a file to open before it asks whether to wait on; DatabaseCloseWait, how
// long the end waits for the engine to let a file go before the program
// ends without it. A value missing, not an integer or below 1 leaves the
// default.
void ReadDatabaseWaits() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    try {
        if (!reg.OpenKeyReadOnly("Software\\Tarvik\\Luvora")) return;
        for (auto [name, set] : {std::pair{"DatabaseOpenWait", &SetDatabaseOpenWait},
                                 std::pair{"DatabaseCloseWait", &SetDatabaseCloseWait}}) {
            if (!reg.ValueExists(name) || reg.GetDataType(name) != TRegDataType::rdInteger) continue;
            const int seconds = reg.ReadInteger(name);
            if (seconds > 0) set(std::min(seconds, kMaxDatabaseWaitSeconds) * 1000);
        }
    } catch (const ERegistryException&) {
    }
}

// Shows the error being handled: a database failure as the user is told it,
// under a Russian caption; anything else as the top-level handler does.
void ShowStartupError() {
    Application->Initialize();
    try {
        throw;
    } catch (const EDatabaseStartupError& e) {
        MessageBox(e.Message, "Ошибка"_cp, MB_OK | MB_ICONERROR);
    } catch (const EIBError& e) {
        // Reading the main file after it opened: the lists, the settings.
        MessageBox(ExplainDatabaseFailure(e, MainDatabaseFile()), "Ошибка"_cp, MB_OK | MB_ICONERROR);
    } catch (...) {
        Application->HandleException(nullptr);
    }
}

// Started where no desktop answers, the program would run unseen or be
// ended by the toolkit: it says why on its terminal before anything starts.
bool TellMissingDesktop() {
    const AnsiString problem = DesktopProblem();
    if (problem.empty()) return false;
    std::fputs(("Luvora: " + AnsiToUtf8(problem) + "\n").c_str(), stderr);
    return true;
}

// A copy of the user's holds the single-instance lock and shows no window
// (it starts, or ends and waits for the database engine, or was stopped):
// a user who sees nothing and starts the program again is told so, on the
// screen and on the terminal. Where the first shows its windows, a second
// copy ends without a word.
void TellInstanceWithoutWindows() {
    TFileHolder holder;
    if (!FindInstanceWithoutWindows(kInstanceMutexName, holder)) return;
    const AnsiString text =
        Format("Luvora уже запущена (процесс %d), но не показывает ни одного окна: она ещё запускается или "
               "уже завершается.\n\nПодождите несколько секунд и запустите Luvora снова. Если её окно так и "
               "не появится, завершите процесс %d в системном мониторе или командой «kill -9 %d»."_cp,
               {holder.Pid, holder.Pid, holder.Pid});
    std::fputs(("Luvora: " + AnsiToUtf8(text) + "\n").c_str(), stderr);
    std::fflush(stderr);
    Application->Initialize();
    MessageBox(text, "Luvora уже запущена"_cp, MB_OK | MB_ICONWARNING);
}

// From the first window the program shows until its end begins, a copy
// started later ends without a word.
void MarkWindowsOnceShown() {
    Application->OnFirstWindowShown = [] { MarkWindowsShown(true); };
}

// Set once the program has let its databases go on its way out.
std::atomic<bool> gDatabasesLetGo{false};

// The toolkit ends the process with exit() from inside whatever loop runs
// when its display goes (the X server ended, as at a logout). The engine's
// own exit handlers then wait forever on the connections still open, and
// the process stays, holding the database files. Registered once the engine
// has loaded, this runs before them and leaves at once: the engine finds
// its files as after a crash, which it is made to survive, and the locks go
// with the process.
void LeaveAtOnceUnlessDatabasesLetGo() {
    if (!gDatabasesLetGo.load()) std::_Exit(1);
}

} // namespace

int RunLuvora() {
    // First, before the engine or the toolkit starts a thread of its own.
    InstallEndSignalHandlers();
    // Also before any thread: whatever the user's umask, the files the
    // process makes for itself (the engine's, the toolkit's, the program's
    // own) stay their owner's to read and write.
    const mode_t userUmask = KeepOwnersRights();
    TScopeGuard umaskBack([] { RestoreUserUmask(); });
    // A database write past the file-size limit then fails as a full disk
    // does and is told, instead of ending the program without a word.
    IgnoreFileSizeSignal();
    // Before the engine starts and before another copy is looked for.
    if (TellMissingDesktop()) return kNoDesktopExitCode;
    // Boxes without a caption of their own carry the program's name as its
    // windows write it, not the executable's.
    Application->SetTitle("Luvora");
    LoadLocaleFormatSettings();
    // Readers make tables by their style number.
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    // An editor of the program reads RTF it is given.
    RegisterRTFInsertion();
    try {
        // A second copy ends at once, without a window, and without a
        // message where the first shows its windows.
        if (!IsFirstInstance(kInstanceMutexName)) {
            TellInstanceWithoutWindows();
            return 0;
        }
    } catch (const EInstanceGuardError&) {
        ShowStartupError();
        return 1;
    }
    TScopeGuard closeHandle([] {
        Application->OnFirstWindowShown = nullptr;
        CloseInstanceHandle();
    });
    std::unique_ptr<TTarvikApplication> tarvik;
    std::unique_ptr<TMain_DataModule> dataModule;
    // Shut-down: the data module, then the application object, on every path.
    auto freeAll = [&] {
        Application->OnFirstWindowShown = nullptr;
        MarkWindowsShown(false);
        TFirstError errors;
        errors.Run([&] { dataModule.reset(); });
        errors.Run([] { DiscardPreparedConnections(); });
        errors.Run([&] { tarvik.reset(); });
        gDatabasesLetGo = true;
        errors.RaiseIfAny();
    };
    try {
        // Before any thread runs and before the engine loads.
        UsePrivateLockFolder();
        RemoveStaleTempFolders();
        OpenRegistryStore();
        ReadDatabaseWaits();
        // The engine starts on a thread of its own while the toolkit starts
        // and the chooser's window is made.
        TMain_DataModule::PrepareConnections();
        MarkWindowsOnceShown();
        Application->Initialize();
        TellUmaskHidingSaves(userUmask);
        TellRegistryStoreDamage();
        tarvik = std::make_unique<TTarvikApplication>();
        // Made while the engine starts; shown only once both files are open.
        std::unique_ptr<TDB_Form> chooser = NewDatabaseChooser();
        dataModule = std::make_unique<TMain_DataModule>(nullptr);
        std::atexit(LeaveAtOnceUnlessDatabasesLetGo);
        // The module has shown why it cannot go on, or the program was told
        // to end while it waited for the engine.
        if (dataModule->StartupFailed()) {
            freeAll();
            return Application->Ending() ? 0 : 1;
        }
        // The settings take well under a millisecond. The data file's pairs
        // are read once the chooser has painted (some 3 ms of the engine's
        // under load) and anything wrong with them is told over it.
        tarvik->LoadSettings();
        TDatabase database;
        if (ChooseDatabase(database, std::move(chooser), CheckStatementPairCount))
            RunMainForm(tarvik.get(), database);
        freeAll();
        return 0;
    } catch (...) {
        auto error = std::current_exception();
        try {
            freeAll();
        } catch (...) {
        }
        // Told to end from outside, the program ends without a word.
        if (Application->Ending()) return 0;
        try {
            std::rethrow_exception(error);
        } catch (...) {
            MarkWindowsOnceShown();
            ShowStartupError();
        }
        return 1;
    }
}
