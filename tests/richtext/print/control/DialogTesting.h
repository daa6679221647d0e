// Driving the dialogs' windows and controls in the tests: windows shown
// offscreen, keys and characters sent as a keyboard sends them, and the
// language of the process chosen for one test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <functional>

#include "platform/gui/Forms.h"
#include "richtext/print/control/RVALocalize.h"
#include "support/KeyDriving.h"
#include "support/QtWaits.h"

// Shows Form offscreen and waits until it is on the screen.
inline void ShowWindow(TCustomForm& Form) {
    Form.Show();
    ASSERT_TRUE(WaitForExposed(Form.Widget()));
    Pump();
}

// A scripted answer for a modal window of type T: the window shows
// offscreen, Script acts on it as the user would and the answer is Result.
template <class T> std::function<int(TCustomForm*)> Play(std::function<void(T&)> Script, int Result = mrOk) {
    return [Script, Result](TCustomForm* Form) {
        auto* window = dynamic_cast<T*>(Form);
        EXPECT_NE(window, nullptr) << Form->Name();
        if (!window) return int(mrCancel);
        Form->Show();
        EXPECT_TRUE(WaitForExposed(Form->Widget()));
        Pump();
        Script(*window);
        Pump();
        Form->Hide();
        return Result;
    };
}

// Selects a language of the process for one scope.
class TLanguageScope {
public:
    explicit TLanguageScope(const char* Name) : FOld(CurrentLanguageName()) { SelectLanguage(Name); }
    ~TLanguageScope() { SelectLanguage(FOld); }
    TLanguageScope(const TLanguageScope&) = delete;
    TLanguageScope& operator=(const TLanguageScope&) = delete;

private:
    TRVALanguageName FOld;
};
