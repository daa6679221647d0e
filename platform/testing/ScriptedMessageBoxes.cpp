// Scripted message boxes: answered from the queue, logged in order.
#include "platform/testing/ScriptedMessageBoxes.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// Answers message boxes from a queue, or with their default button, and logs each one. Show
// answers at once; ShowWhile can also wait, up to a limit, for the notice it was given to end.
TScriptedMessageBoxes::TScriptedMessageBoxes() : FPrevious(SetMessageBoxService(this)) {}

TScriptedMessageBoxes::~TScriptedMessageBoxes() {
    SetMessageBoxService(FPrevious);
}

int TScriptedMessageBoxes::Answer(unsigned Flags) {
    int answer = DefaultMessageBoxAnswer(Flags);
    if (!Answers.empty()) {
        answer = Answers.front();
        Answers.pop_front();
    }
    return answer;
}

int TScriptedMessageBoxes::Show(const AnsiString& Text, const AnsiString& Caption, unsigned Flags) {
    // Runs before the queue is read, so it can still add the answer for this very box. The result
    // is 0 because none is known yet.
    if (OnShow) OnShow({Text, Caption, Flags, 0});
    const int answer = Answer(Flags);
    Log.push_back({Text, Caption, Flags, answer});
    return answer;
}

int TScriptedMessageBoxes::ShowWhile(const AnsiString& Text, const AnsiString& Caption, unsigned Flags,
                                     TEndNotice& Lasts) {
    if (OnShow) OnShow({Text, Caption, Flags, 0});
    int answer = Answer(Flags);
    // Any other answer closes the box without waiting. When the end comes in time, 0 remains the
    // result.
    if (answer == 0) {
        // Told from the thread where it ends; shared, since a late end may
        // come after this box is gone.
        struct TEnded {
            std::mutex Lock;
            std::condition_variable Changed;
            bool Ended = false;
        };
        auto ended = std::make_shared<TEnded>();
        Lasts.SetAction([ended] {
            {
                std::lock_guard guard(ended->Lock);
                ended->Ended = true;
            }
            // Notified outside the lock, so the woken thread need not wait for it.
            ended->Changed.notify_all();
        });
        {
            std::unique_lock guard(ended->Lock);
            // The condition is tested before sleeping too, so an end that came earlier is not
            // missed.
            if (!ended->Changed.wait_for(guard, LastingWait, [&] { return ended->Ended; }))
                answer = DefaultMessageBoxAnswer(Flags);
        }
        Lasts.SetAction(nullptr);
    }
    Log.push_back({Text, Caption, Flags, answer});
    return answer;
}
