// Drives the program's windows on a real X server as a user does: keys and
// mouse clicks go through the window system (xdotool's XTEST input), never
// through the controls' methods. The program runs on the GUI thread; a
// script runs on a thread of its own, sends input, and looks at what the Qt
// widgets show through calls run on the GUI thread. Each window of the road
// is a small step here, so later windows join the same road.
#pragma once

#include <QImage>
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QString>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Forms.h"

class QComboBox;
class QFileDialog;
class QWidget;

class TScreenDriver {
public:
    // Runs Program (which runs the message loop) on this thread and Script
    // on a thread of its own; answers the program's result. However the
    // script ends (its last step or a failed one), the driver ends the
    // program, so that a run never waits on a window left open.
    int Run(const std::function<int()>& Program, const std::function<void(TScreenDriver&)>& Script);

    // Runs Fn on the GUI thread and waits for it.
    void OnGui(const std::function<void()>& Fn);
    template <class T> T OnGui(const std::function<T()>& Fn) {
        T result{};
        OnGui([&] { result = Fn(); });
        return result;
    }

    // Waits until Condition (run on the GUI thread) holds; after Seconds
    // (times Patience) the test fails with What, what Seen (on the GUI
    // thread) last said of the screen, and the script ends.
    void WaitFor(const std::string& What, const std::function<bool()>& Condition, double Seconds = 60);
    void WaitFor(const std::string& What, const std::function<bool()>& Condition,
                 const std::function<std::string()>& Seen, double Seconds = 60);
    // Every wait on the program ends on the event it waits for; its bound
    // is a safety net, multiplied by this factor (SCREEN_PATIENCE, a whole
    // number, else TEST_PATIENCE, else 1) that a slow machine raises.
    static double Patience();
    // Waits until the program has ended by itself (told to end from
    // outside, say); after Seconds (times Patience) the test fails with What
    // and what the screen shows, and the script ends.
    void WaitForProgramEnd(const std::string& What, double Seconds = 60);
    // A step of the script failed and ended it: what the test checks after
    // the run would only repeat that failure.
    bool Stopped() const { return FStopped; }
    // Waits for a shown, active window of type T that has the window
    // system's keyboard focus, and answers it.
    // The first time a window is met, the road waits for its picture too.
    template <class T> T* WaitForWindow(const std::string& What) {
        T* found = nullptr;
        unsigned long window = 0;
        WaitForFocus(What, [&] {
            found = dynamic_cast<T*>(ShownForm());
            return window = found ? WindowId(found) : 0;
        });
        FirstMet(window, What);
        return found;
    }
    // Waits for the window of a program MainWindowProgram runs (Shown points at
    // it) with the window system's keyboard focus, and then until the
    // program has heard it is active too: the window system may give the
    // focus first, and the activation heard later would take away what
    // input began meanwhile (a hint shown). Answers the window.
    template <class TWindow> TWindow& WaitForMainWindow(const std::atomic<TWindow*>& Shown) {
        WaitForWindow<TForm>("the window");
        TWindow& window = *Shown.load();
        WaitFor("the window active in the program",
                [&] { return window.Form.Active() && Application->Active(); });
        return window;
    }
    // Waits until Window (run on the GUI thread; 0 for none yet) names the
    // window that has the window system's keyboard focus. A window left
    // without it on a busy screen is activated, as a user clicks on it.
    void WaitForFocus(const std::string& What, const std::function<unsigned long()>& Window);
    static unsigned long WindowId(TCustomForm* Form);
    // Waits until the hint window has painted Caption since the hint last
    // waited for: a busy machine may show a hint and take it away again
    // before a look at the screen would find it.
    void WaitForHint(const std::string& What, const std::string& Caption);
    // Waits for a message box; answers its text and its buttons' texts.
    struct TBox {
        QString Text;
        QString Title;
        std::vector<QString> Buttons;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
    };
    TBox WaitForMessageBox(const std::string& What);
    // Waits until no message box or modal window of type T is shown.
    void WaitForNoMessageBox(const std::string& What);

    // Closes the active window as a user does (Alt+F4, through the window
    // manager; again, then as its close box does, when the key is lost) and
    // waits until it is gone; after Seconds the test fails with What and the
    // script ends.
    void CloseWindow(const std::string& What, double Seconds = 60);

    // Input through the window system. Keys are xdotool's key names
    // ("Return", "ctrl+t", "Escape", "alt+F4"); Text is typed as a
    // keyboard sends it. Each input step returns once the program has
    // handled it and painted what it changed (see Settle). Every key must
    // have a key code of the screen's map from before the program started
    // (tools/on_screen.sh gives the letters tests type keys of their own):
    // a key the typing tool maps while the program runs is lost when the
    // program reads it before the new map, so a step that changes the map
    // fails.
    void Key(const std::string& Keys);
    void Type(const QString& Text);
    // Types Text and waits until Field (run on the GUI thread) holds
    // exactly it, so that a key repeated or taken fails here, before the
    // text is confirmed.
    void TypeInto(const std::string& What, const std::function<QString()>& Field, const QString& Text);
    // Waits for a file dialog with the window system's focus, and for its
    // picture.
    void WaitForFileDialog(const std::string& What);
    // Types Path into the file dialog shown and confirms it with Return once
    // its name field holds the path; a completer's list that took the
    // Return is closed and the path confirmed again. Returns when the
    // dialog has gone or asks a question about the name.
    void ConfirmFileName(const QString& Path);
    // The same without selecting the name field first: Path is typed at
    // its caret, as a user who finds the field empty types, and the field
    // must then hold exactly Path.
    void ConfirmTypedFileName(const QString& Path);
    // Types Folder (a folder of the one shown) into the empty name field
    // and confirms it with Return; returns once the dialog shows it.
    void EnterTypedFolder(const QString& Folder);
    // The same as a user does who presses Return while the name field's
    // list of names shows the folder: the key waits for the list.
    void EnterTypedFolderOverItsList(const QString& Folder);
    // The file dialog shown shows its name field's list of names, on the
    // GUI thread.
    static bool FileNameListShown();
    // From the file dialog shown (Dialog names it, "the save dialog"),
    // writes (What: "save", "print") past a file-size limit of Bytes twice:
    // under the name Fresh, where no file is, and then under Old, over a
    // file there, answering the question before replacing it with "Да",
    // which is not its default. The limit holds until the failure's box
    // shows; each box is answered and the dialog comes back, and at the end
    // it is closed with Escape. Answers the two boxes.
    struct TFailedWrites {
        TBox Fresh, Replaced;
    };
    TFailedWrites WritePastSizeLimit(const std::string& Dialog, const std::string& What,
                                     unsigned long long Bytes, const QString& Fresh, const QString& Old);
    // Waits until the program has handled every input sent so far and
    // painted what it changed: a mark is set on a window of the driver's,
    // and the window system tells the program of it after all earlier
    // input.
    void Settle();
    // A left click in the middle of Control (or at X, Y of its client area).
    void Click(TControl* Control, int X = -1, int Y = -1);
    // A left-button drag in Control's client area, From to To.
    void Drag(TControl* Control, QPoint From, QPoint To);
    // A double click, or a click of the right button, at X, Y of Control's
    // client area.
    void DoubleClick(TControl* Control, int X, int Y);
    void RightClick(TControl* Control, int X, int Y);
    // One notch of the wheel over the middle of Control.
    void Wheel(TControl* Control, bool Down);
    // The pointer moved to At on the screen, and a button pressed or
    // released where it is. Unlike the steps above they return once the
    // window system has the input, not the program: a test that watches
    // what the program does in between (a drag's states) waits on that.
    void MouseTo(QPoint At);
    void MouseDown(int Button);
    void MouseUp(int Button);
    // Moves and sizes Form's window through the window manager, as a user
    // drags its frame; Bounds are the client area's, on the screen.
    void PlaceWindow(TCustomForm* Form, QRect Bounds);
    // The clipboard's text as another program reads it from the window
    // system; empty when it holds none. Not on the GUI thread, which must
    // answer the request.
    static QString ClipboardText();
    // Waits for a shown, enabled button of the active modal window whose
    // text (without its '&') is Text, and clicks it.
    void ClickButton(const QString& Text);
    // Waits until Find (on the GUI thread) gives a shown, enabled widget
    // of the toolkit's own (of a system dialog), and clicks its middle.
    void ClickWidget(const std::string& What, const std::function<QWidget*()>& Find);
    // Clicks the tab Text of the active modal window.
    void ChooseTab(const QString& Text);
    // Drops down the list Find gives (as ClickWidget finds it) with a click
    // and clicks its item Item; returns once the list shows it.
    void ChooseListItem(const std::string& What, const std::function<QComboBox*()>& Find,
                        const QString& Item);
    // Chooses Item of the menu Menu in the menu bar of Form, with clicks.
    void ChooseMenu(TCustomForm* Form, const QString& Menu, const QString& Item);

    // The actions the window manager offers on Window's frame
    // (_NET_WM_ALLOWED_ACTIONS), such as "_NET_WM_ACTION_MAXIMIZE_HORZ".
    static std::vector<std::string> AllowedActions(unsigned long Window);
    // The form that is active, shown, on the GUI thread.
    static TCustomForm* ActiveForm();
    // The modal form shown, or else the active form, or else, with no
    // window active, the one form shown; it may still wait for the window
    // system's focus.
    static TCustomForm* ShownForm();
    // Form still exists (it may have been freed since it was seen).
    static bool Alive(const TCustomForm* Form);
    // The widget with the keyboard focus, on the GUI thread.
    static QWidget* FocusWidget();
    // What the screen shows, for a failure's message, on the GUI thread.
    static std::string OnScreen();
    // Waits until tools/on_screen.sh has taken its picture of Form's
    // window (at once when it takes none), so that the road never leaves a
    // window before it is seen painted.
    void WaitForPicture(TCustomForm* Form);
    void WaitForPicture(unsigned long Window, const std::string& What);
    // Saves a picture of the whole screen as Name.png beside the pictures
    // tools/on_screen.sh takes of each window (nothing when it takes none);
    // a picture of one colour fails the test.
    void Picture(const std::string& Name);
    // Image holds one colour only (a window never painted, black or blank).
    static bool OneColour(const QImage& Image);

    // Ends the script: a step failed.
    struct TStop {};

private:
    bool FStopped = false;
    // Fails the step that sent Sent when the keyboard's map changed since
    // Before (a count of the changes the program heard).
    void KeyMapKept(const std::string& Sent, long Before);
    // Waits for the picture of Window the first time it is met.
    void FirstMet(unsigned long Window, const std::string& What);
    std::vector<unsigned long> FMet;
    // Fn on the GUI thread; false, with no failure, when the program ended.
    bool TryOnGui(const std::function<void()>& Fn);
    void RunTool(const std::vector<std::string>& Arguments);
    // The X window that has the keyboard focus.
    unsigned long XFocus();
    void ClickAt(QPoint At);
    QPoint ScreenPoint(TControl* Control, int X, int Y);
    // Types Text into Dialog's name field, which must then hold it.
    void TypeIntoNameField(QFileDialog* Dialog, const QString& Text);
    // Confirms Text in Dialog's name field with Return until Taken (on the
    // GUI thread) holds, closing a completer's list that took the key;
    // fails with Failure when it never does.
    void ReturnInNameField(QFileDialog* Dialog, const QString& Text, const std::string& Failure,
                           const std::function<bool()>& Taken);
    // Closes whatever the program shows, so that it ends.
    void CloseEverything();
};

// The program of a test of one window, for Run: a TWindow (a struct of a
// TForm Form and its controls) shown as the main window until it closes,
// Shown pointing at it meanwhile. The run starts as the program's does,
// also after a run of an earlier test of the process.
template <class TWindow> std::function<int()> MainWindowProgram(std::atomic<TWindow*>& Shown) {
    return [&Shown] {
        Application->Initialize();
        TWindow window;
        Shown = &window;
        Application->SetMainForm(&window.Form);
        window.Form.Show();
        Application->Run();
        Shown = nullptr;
        return 0;
    };
}
