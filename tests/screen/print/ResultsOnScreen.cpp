// The results window of the print screen tests, on database files of its
// own, and the print dialog opened over it with real keys.
#include "ResultsOnScreen.h"

#include <QApplication>
#include <QWidget>

#include "ScreenDriver.h"
#include "app/results/Result_Frm.h"
#include "core/DataMod.h"
#include "core/uDBsClass.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/Module.h"
#include "platform/win/WinReg.h"
#include "support/TestSupport.h"

// Seeds fresh databases with one logical database, one testee and one test, each record carrying
// the ID returned for the one before, then shows that testee's results. The folder is joined to
// file names as is, so it must end with a slash.
std::string gResultsFolder;
int RunResultsWindow() {
    Application->Initialize();
    SetRegistryStoreFileOverride(gResultsFolder + "registry.reg");
    SetModuleFileNameOverride(gResultsFolder + "Luvora");
    // Declared before the data module, so destroyed after it: the overrides hold until the module
    // is gone, on the early returns too.
    TScopeGuard overridden([] {
        SetModuleFileNameOverride("");
        SetRegistryStoreFileOverride("");
    });
    CreateFreshDatabases(gResultsFolder + "DB/");
    TMain_DataModule data(nullptr);
    if (data.StartupFailed()) return 1;
    TDatabase database;
    database.DB_NAME = "Отдел кадров"_cp;
    database.DB_ID = TListDatabases().AddDatabase(database);
    TUser testee;
    testee.DB_ID = database.DB_ID;
    testee.FIO = "Иванов Петр Сергеевич"_cp;
    testee.AGE = 34;
    testee.USER_ID = data.ApplyUser(akInsert, testee);
    TTestData test;
    test.USER_ID = testee.USER_ID;
    test.DATETEST = EncodeDate(2007, 3, 1);
    test.ANSWERS = "3234323432343234323432343234";
    test.TESTDURATION = 600;
    // An ID of zero or less means failure; if the testee was not stored, the test is not
    // attempted.
    if (testee.USER_ID <= 0 || data.ApplyTest(akInsert, test) <= 0) return 1;
    ShowTestResults(testee);
    return 0;
}

void ShowPrintDialog(TScreenDriver& D) {
    D.Key("ctrl+p");
    D.WaitForFocus("the print dialog", [] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Zero stands for no window yet; the ID is taken only from a visible print dialog.
        return dialog && dialog->inherits("QPrintDialog") && dialog->isVisible()
                   ? (unsigned long)dialog->winId()
                   : 0ul;
    });
}
