// Keys and characters sent to the layer's controls as a keyboard sends them,
// for the tests that drive windows offscreen.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "platform/gui/Controls.h"

inline void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Types Utf8 into Control, which takes the focus first, one character at a
// time.
inline void Type(TWinControl* Control, const char* Utf8) {
    Control->SetFocus();
    Pump();
    for (QChar c : QString::fromUtf8(Utf8)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Control->Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Control->Widget(), &release);
    }
    Pump();
}

// Clears Control's text as the user does (select all, delete).
inline void Erase(TWinControl* Control) {
    Control->SetFocus();
    Pump();
    QTest::keyClick(Control->Widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Control->Widget(), Qt::Key_Delete);
    Pump();
}

// Presses Key on Control, which takes the focus first.
inline void Press(TWinControl* Control, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    Control->SetFocus();
    Pump();
    QTest::keyClick(Control->Widget(), Key, Modifiers);
    Pump();
}
