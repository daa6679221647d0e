// A viewer filling an offscreen form, shared by the tests of the viewer and
// of the controls its documents hold.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/gui/Forms.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "support/QtWaits.h"

// Lets the form's queued events run.
inline void PumpViewerEvents() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A form of 600 x 400 with a viewer filling it and a plain style sheet.
struct TViewerFixture {
    std::unique_ptr<TRVStyle> Style = MakePlainStyle();
    TForm Form{nullptr};
    TZoroZudo* Viewer;

    TViewerFixture() {
        Form.SetBounds(40, 40, 600, 400);
        Viewer = new TZoroZudo(&Form);
        Viewer->SetParent(&Form);
        Viewer->SetAlign(TAlign::alClient);
        Viewer->SetStyle(Style.get());
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        PumpViewerEvents();
    }
    TZoroZudoRVData& Data() const { return *Viewer->RVData(); }
    void AddParagraphs(int Count, const AnsiString& Prefix = "Line ") {
        for (int i = 0; i < Count; ++i)
            Data().AddTextItem(Prefix + AnsiString(std::to_string(i)), 0, 0);
    }
    // The item of the line at the top of the view.
    int TopItem() const { return Data().GetFirstVisibleItem(); }
};
