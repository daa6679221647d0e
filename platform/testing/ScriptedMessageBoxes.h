// The message box service of the tests: logs every box and answers from a
// queue.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "platform/win/MessageBox.h"

struct TMessageBoxRecord {
    AnsiString Text;
    AnsiString Caption;
    unsigned Flags = 0;
    int Result = 0;
    unsigned Buttons() const { return Flags & MB_TYPEMASK; }
    unsigned Icon() const { return Flags & MB_ICONMASK; }
};

// Installs itself for its lifetime, logs every box and answers from
// Answers, or with the box's default button when the queue is empty.
// OnShow, when set, runs as each box shows, before it is answered: what the
// user does while reading it. A box shown while something lasts that is
// answered 0 stays until that ends, and at most LastingWait, after which it
// answers its default button.
class TScriptedMessageBoxes : public IMessageBoxService {
public:
    TScriptedMessageBoxes();
    ~TScriptedMessageBoxes() override;
    int Show(const AnsiString& Text, const AnsiString& Caption, unsigned Flags) override;
    int ShowWhile(const AnsiString& Text, const AnsiString& Caption, unsigned Flags,
                  TEndNotice& Lasts) override;

    std::deque<int> Answers;
    std::vector<TMessageBoxRecord> Log;
    std::function<void(const TMessageBoxRecord& Box)> OnShow;
    std::chrono::milliseconds LastingWait{60000};

private:
    int Answer(unsigned Flags);
    IMessageBoxService* FPrevious;
};
