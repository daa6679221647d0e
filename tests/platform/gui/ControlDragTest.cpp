// Drags of kind dkDrag played through the layer's mouse and key events on a
// shown form: the start by the press or by the owner, the threshold, the
// controls under the mouse told in order, the drop, a refusing control, and
// Escape or the right button cancelling.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/gui/Forms.h"
#include "support/QtWaits.h"

namespace {

// Handling one event can post others, so the queue is run several times before a test looks at the
// results.
void PumpControlDrag() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A pad that records what a drag tells it, and refuses drops when asked to.
class TDragPad : public TCustomControl {
public:
    // The pads write to one log held by reference, which is what shows the order of calls between
    // different pads. The handlers capture the pad itself to prefix its name.
    TDragPad(TForm* Form, std::string AName, std::vector<std::string>& Log, bool Accepts)
        : TCustomControl(Form), FName(std::move(AName)) {
        SetParent(Form);
        SetTabStop(true);
        OnDragOver = [this, &Log, Accepts](TObject*, TObject* Source, int, int, TDragState State,
                                           bool& Accept) {
            // The state is used as an index, so the words must stay in the order of the
            // enumeration's values.
            const char* states[] = {"enter", "leave", "move"};
            Log.push_back(FName + " " + states[int(State)] + (Source ? " from " + NameOf(Source) : ""));
            // The answer is the same for each state, so a pad accepts or refuses for the whole
            // time the mouse is over it.
            Accept = Accepts;
        };
        OnDragDrop = [this, &Log](TObject*, TObject* Source, int X, int Y) {
            Log.push_back(FName + " drop from " + NameOf(Source) + " at " + std::to_string(X) + "," +
                          std::to_string(Y));
        };
        // The drag object is left unset, so the other handlers get the pad itself as the source
        // and can log its name.
        OnStartDrag = [this, &Log](TObject*, std::unique_ptr<TDragObject>&) {
            Log.push_back(FName + " start");
        };
        // A refused drop and a cancelled drag both come here without a target and are logged as
        // "nil".
        OnEndDrag = [this, &Log](TObject*, TObject* Target, int, int) {
            Log.push_back(FName + " end " + (Target ? NameOf(Target) : "nil"));
        };
    }
    // This flag is what tells a cancelled drag from a refused one, since their log entries end
    // alike.
    void DragCanceled() override { Canceled = true; }
    // Anything that isn't a complete TDragPad gives "?", including a pad whose destructor has
    // already passed the derived part.
    static std::string NameOf(TObject* Object) {
        auto* pad = dynamic_cast<TDragPad*>(Object);
        return pad ? pad->FName : "?";
    }
    bool Canceled = false;

private:
    std::string FName;
};

// Three pads side by side: A the source, B takes drops, C refuses them.
struct ControlDragTest : ::testing::Test {
    TForm Form{nullptr};
    std::vector<std::string> Log;
    // The pads follow Form and Log because their constructors use the form at once and take a
    // reference to the log.
    TDragPad* A = new TDragPad(&Form, "A", Log, true);
    TDragPad* B = new TDragPad(&Form, "B", Log, true);
    TDragPad* C = new TDragPad(&Form, "C", Log, false);
    // The desktop's drag distance, which the drags take: below the first
    // step of 8 pixels.
    const int DesktopDistance = QApplication::startDragDistance();
    ControlDragTest() {
        // The distance is set for the whole application, so the destructor puts the old one back.
        // With 6, the step from 20,20 to 28,28 is enough to set a drag moving on any desktop.
        QApplication::setStartDragDistance(6);
        Form.SetBounds(40, 40, 330, 120);
        // The pads are 90 wide with gaps of 20 between them: A covers 10 to 100, B 120 to 210 and
        // C 230 to 320.
        A->SetBounds(10, 10, 90, 90);
        B->SetBounds(120, 10, 90, 90);
        C->SetBounds(230, 10, 90, 90);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        A->SetFocus();
        PumpControlDrag();
    }
    ~ControlDragTest() override {
        QApplication::setStartDragDistance(DesktopDistance);
        // Capture and cursor are shared too. A test that stops halfway may leave them changed, so
        // they are reset here for the next one.
        ReleaseCapture();
        Screen->SetCursor(crDefault);
        Form.Hide();
    }
    // Moves the mouse over Pad at P (the press keeps the events on A).
    void MoveOver(TDragPad* Pad, QPoint P) {
        // P is relative to Pad, which is why a release at 40,40 over B is logged as a drop at
        // 40,40.
        QTest::mouseMove(Pad->Widget(), P);
        PumpControlDrag();
    }
};

enum class TDragStart { Automatic, ManualUntouched, ManualByOwner, ManualWithThreshold };
enum class TDragEnd { ReleaseOverB, ReleaseOverC, Escape, RightButton, ReleaseAtOnce, SmallMove };

// Expected is the complete log of the row. Canceled is false unless given, so only the cancelling
// rows mention it.
struct TControlDragCase {
    const char* Name;
    TDragStart Start;
    TDragEnd End;
    std::vector<std::string> Expected;
    bool Canceled = false;
};

} // namespace

TEST_F(ControlDragTest, TheDragTellsTheControlsUnderTheMouseAndTheSourceInOrder) {
    // In the first row the press logs the start, the step to 28,28 enters A, the one to B leaves A
    // and enters B, and the step to 40,40 is the move. On release B hears the leave before the
    // drop, and the source hears the end last.
    const std::vector<TControlDragCase> cases = {
        {"automatic, dropped on B",
         TDragStart::Automatic,
         TDragEnd::ReleaseOverB,
         {"A start", "A enter from A", "A leave from A", "B enter from A", "B move from A", "B leave from A",
          "B drop from A at 40,40", "A end B"}},
        {"dropped on a control that refuses",
         TDragStart::Automatic,
         TDragEnd::ReleaseOverC,
         {"A start", "A enter from A", "A leave from A", "C enter from A", "C move from A", "C leave from A",
          "A end nil"}},
        {"Escape cancels",
         TDragStart::Automatic,
         TDragEnd::Escape,
         {"A start", "A enter from A", "A leave from A", "B enter from A", "B leave from A", "A end nil"},
         true},
        {"the right button cancels",
         TDragStart::Automatic,
         TDragEnd::RightButton,
         {"A start", "A enter from A", "A leave from A", "B enter from A", "B leave from A", "A end nil"},
         true},
        {"a release before the mouse moved drops nothing",
         TDragStart::Automatic,
         TDragEnd::ReleaseAtOnce,
         {"A start", "A end nil"}},
        {"a manual control does not drag by itself", TDragStart::ManualUntouched, TDragEnd::ReleaseOverB, {}},
        {"a manual control drags when its owner begins",
         TDragStart::ManualByOwner,
         TDragEnd::ReleaseOverB,
         {"A start", "A enter from A", "A leave from A", "B enter from A", "B move from A", "B leave from A",
          "B drop from A at 40,40", "A end B"}},
        {"a move within the threshold starts nothing",
         TDragStart::ManualWithThreshold,
         TDragEnd::SmallMove,
         {"A start", "A end nil"}},
        {"beyond the threshold it runs",
         TDragStart::ManualWithThreshold,
         TDragEnd::ReleaseOverB,
         {"A start", "B enter from A", "B move from A", "B leave from A", "B drop from A at 40,40",
          "A end B"}},
    };
    for (const TControlDragCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rows share one set of pads, so what the previous row recorded is cleared first.
        Log.clear();
        A->Canceled = false;
        bool pressed = false;
        A->SetDragMode(c.Start == TDragStart::Automatic ? TDragMode::dmAutomatic : TDragMode::dmManual);
        // The handler refers to this row's locals, so it has to be set anew in each row before the
        // press.
        A->OnMouseDown = [&](TObject*, TMouseButton Button, TShiftState, int, int) {
            if (Button != TMouseButton::mbLeft) return;
            pressed = true;
            if (c.Start == TDragStart::ManualByOwner) A->BeginDrag(false);
            // With a threshold of 20, the step to 28,28 is too short and A is never entered; B is
            // the first to hear of the drag. The small move to 30,30 is too short as well and
            // leaves only start and end.
            if (c.Start == TDragStart::ManualWithThreshold) A->BeginDrag(false, 20);
        };
        QTest::mousePress(A->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        PumpControlDrag();
        EXPECT_EQ(pressed, c.Start != TDragStart::Automatic) << "an automatic drag takes the press";
        switch (c.End) {
        case TDragEnd::ReleaseOverB:
        case TDragEnd::ReleaseOverC: {
            TDragPad* over = c.End == TDragEnd::ReleaseOverB ? B : C;
            // A step inside A first, beyond the default distance but within 20.
            MoveOver(A, QPoint(28, 28));
            MoveOver(over, QPoint(30, 30));
            MoveOver(over, QPoint(40, 40));
            // The untouched manual pad has no drag running, so there is no state or cursor to
            // check.
            if (c.Start != TDragStart::ManualUntouched) {
                EXPECT_TRUE(A->Dragging());
                // The cursor follows the pad's answer: B accepts and C refuses.
                EXPECT_EQ(Screen->Cursor(), over == B ? crDrag : crNoDrop);
            }
            QTest::mouseRelease(over->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
            break;
        }
        case TDragEnd::Escape:
        case TDragEnd::RightButton:
            // The drag is carried onto B before it is cancelled, so the log must show B being left
            // as well as entered.
            MoveOver(A, QPoint(28, 28));
            MoveOver(B, QPoint(30, 30));
            if (c.End == TDragEnd::Escape) {
                QTest::keyClick(A->Widget(), Qt::Key_Escape);
            } else {
                QTest::mousePress(B->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
                QTest::mouseRelease(B->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
            }
            // The left button is still down after the cancel. Releasing it ends the press for the
            // next row and must log nothing more.
            QTest::mouseRelease(B->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
            break;
        case TDragEnd::ReleaseAtOnce:
            QTest::mouseRelease(A->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            break;
        case TDragEnd::SmallMove:
            MoveOver(A, QPoint(30, 30));
            QTest::mouseRelease(A->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
            break;
        }
        PumpControlDrag();
        // The whole log is compared, so an extra call or a wrong order fails just as a missing
        // call does.
        EXPECT_EQ(Log, c.Expected);
        EXPECT_EQ(A->Canceled, c.Canceled);
        // The same clean end is required of each row, whichever way it finished: no drag, no
        // capture and the default cursor.
        EXPECT_FALSE(A->Dragging());
        EXPECT_EQ(GetCaptureControl(), nullptr);
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
}

// An object the owner hands the drag is what the controls see as its source.
TEST_F(ControlDragTest, AnOwnersDragObjectIsTheSourceTheControlsSee) {
    struct TParcel : TDragObject {};
    TParcel* parcel = nullptr;
    TObject* seen = nullptr;
    // Replaces the pad's logging handler. The raw pointer is noted before ownership moves to
    // Object, because the local owner is empty afterwards.
    A->OnStartDrag = [&](TObject*, std::unique_ptr<TDragObject>& Object) {
        auto owned = std::make_unique<TParcel>();
        parcel = owned.get();
        Object = std::move(owned);
    };
    // Only the address is kept for the comparison; the object is not used through it.
    B->OnDragDrop = [&](TObject*, TObject* Source, int, int) { seen = Source; };
    A->SetDragMode(TDragMode::dmAutomatic);
    QTest::mousePress(A->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    MoveOver(B, QPoint(30, 30));
    MoveOver(B, QPoint(35, 35));
    // If the start handler never ran, both pointers could be null and the final comparison would
    // pass for the wrong reason.
    ASSERT_NE(parcel, nullptr);
    QTest::mouseRelease(B->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(35, 35));
    PumpControlDrag();
    EXPECT_EQ(seen, parcel);
}

// A source freed while its drag runs ends the drag: the control under the
// mouse hears the leave, and the mouse is free again.
TEST_F(ControlDragTest, ASourceFreedDuringItsDragEndsIt) {
    A->SetDragMode(TDragMode::dmAutomatic);
    QTest::mousePress(A->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    MoveOver(B, QPoint(30, 30));
    // Drops the entries for the start and the entering, so that only what the deletion causes is
    // left to compare.
    Log.clear();
    delete A;
    A = nullptr;
    // B hears the leave when the source is no longer a complete pad, hence the "?". No end is
    // logged for A.
    EXPECT_EQ(Log, (std::vector<std::string>{"B leave from ?"}));
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // The button is still down as far as the test is concerned. Moving on and releasing over B
    // must bring no further call, so the log stays at one entry.
    MoveOver(B, QPoint(40, 40));
    QTest::mouseRelease(B->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    PumpControlDrag();
    EXPECT_EQ(Log.size(), 1u);
}
