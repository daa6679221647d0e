// Qt's own waits for the tests that drive widgets directly, bounded by the
// patience instead of Qt's fixed defaults.
#pragma once

#include <QTest>
#include <QWidget>

#include <chrono>

#include "support/TestSupport.h"

// Quiet times the patience, in the milliseconds Qt's waits take.
inline int PatientMs(std::chrono::milliseconds Quiet) {
    return int(PatientBound(Quiet).count());
}

// Until Widget's window is exposed: Qt's bound of five seconds, times the
// patience (a window on a real X server is exposed once its manager maps it).
inline bool WaitForExposed(QWidget* Widget) {
    return QTest::qWaitForWindowExposed(Widget, PatientMs(std::chrono::seconds(5)));
}
