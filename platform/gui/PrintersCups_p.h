// The print system as the printer and the print dialog ask it: its queues
// and its default one, what a queue takes (papers, paper sources, both
// sides, the values of a job's option), whether it takes jobs or holds
// them, and the hand-over of a job. Every question runs on the print
// system's own thread over a connection of its own and is waited for with
// a bound of the program's (CupsQuestionBound): a print system that does
// not answer is told so, and the windows repaint meanwhile. The toolkit's
// printer and print dialogs ask on the GUI thread, within the same bound
// (TToolkitQuestionsBound).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/Printers.h"
#include "platform/rtl/SysUtils.h"

// How long a question may go without a word from the print system.
inline std::chrono::seconds CupsQuestionBound() {
    return PrintSystemBound();
}

// How the print server went without an answer: silent for the bound, not
// to be reached at all (its name unknown, no connection taken, every
// connection broken off before an answer), or refusing the question with
// an HTTP status of its own.
enum class TPrintServerFault { Silent, NameNotFound, NoConnection, ConnectionCut, Refused };
struct TPrintSystemSilence {
    TPrintServerFault Fault = TPrintServerFault::Silent;
    AnsiString Server; // as the user names it: "host", "host:port" or a socket's path
    int Status = 0;    // the HTTP status of a refusal (401, 403, 404, 503 ...)
};

// Whether a question of the act of the user's that lives went without an
// answer, so that the next is told so at once; a question that did tells
// it, and why. The act asked (a print when none lives).
bool PrintSystemActUnanswered();
void PrintSystemWentUnanswered();
void PrintSystemWentUnanswered(const TPrintSystemSilence& Why);
TPrintAct PrintSystemActAsked();
// Why the question of this thread that went without an answer last did.
TPrintSystemSilence PrintSystemSilenceHeard();

// The queues the print system offers ("queue", or "queue/instance" for an
// instance of the user's) and the one a job takes by default. Answered is
// false when the print system did not answer in time or its server refused
// the question; a machine without a print system answers none.
struct TCupsQueues {
    bool Answered = true;
    std::vector<AnsiString> Names;
    AnsiString Default;
};
TCupsQueues CupsQueues();

// One source: the job option that chooses it and its value, its name for
// the user, and whether the driver takes it when none is chosen.
struct TCupsInputSlot {
    std::string Option;
    std::string Value;
    AnsiString Text;
    bool Default = false;
};

// A paper the queue's driver description names: its name there, its name
// for the user, its size standing upright and the border the printer cannot
// print on, in points.
struct TCupsPaper {
    std::string Key;
    AnsiString Text;
    double Width = 0, Height = 0;
    double Left = 0, Bottom = 0, Right = 0, Top = 0;
};

// What a job on the queue is laid out and printed by. Empty lists where the
// queue names none (a raw one names no papers and no sources).
struct TCupsQueueInfo {
    bool Answered = true;
    // The driver prints in colour; a queue without one takes what it gets.
    bool Color = true;
    std::vector<TCupsPaper> Papers; // in the driver's order
    std::string DefaultPaper;       // the Key of the one taken when none is chosen
    std::vector<TCupsInputSlot> InputSlots;
    std::vector<std::string> Sides; // the values of "sides" it takes
};
TCupsQueueInfo CupsQueueInfo(const AnsiString& Printer);

// The sources of the queue Printer, in the driver's order; empty when it
// names none or the print system cannot be asked.
std::vector<TCupsInputSlot> CupsInputSlots(const AnsiString& Printer);
// The values the queue Printer takes for the job option Option (such as
// "job-sheets"), as the print system names them; empty when it takes none
// or cannot be asked.
std::vector<std::string> CupsSupportedValues(const AnsiString& Printer, const char* Option);

// The name the print system gives a paper of Width x Height hundredths of
// a millimetre ("A4", "Letter", else "Custom.120x180mm").
std::string CupsMediaName(int Width, int Height);

// Why the print system refuses a job, as the user can act on it.
enum class TCupsRefusalKind {
    None,
    NotAccepting, // the queue is closed to jobs
    NoQueue,      // no such queue any more
    NotAllowed,   // the user may not print there
    Options,      // the job's options are not the queue's
    TooLarge,
    Busy,      // too many jobs, or for now
    NoService, // the scheduler cannot be reached
    // It did not answer in time, its server cannot be reached, or the
    // server refused the request (PrintSystemSilenceHeard tells which).
    NoAnswer,
    // The whole job went to the print system, which then did not answer in
    // time, or broke the connection off before its answer: it may hold the
    // job.
    SentUnanswered,
    SentCut,
    Other,
};
// A refusal and the print system's own words for it (for a queue closed to
// jobs, the reason its administrator gave), in the program's code page.
struct TCupsRefusal {
    TCupsRefusalKind Kind = TCupsRefusalKind::None;
    AnsiString Words;
    explicit operator bool() const { return Kind != TCupsRefusalKind::None; }
};
// Whether the queue Printer refuses jobs now: closed to them, or the print
// system does not answer; none when it takes them or cannot be reached
// (handing the job over tells then).
TCupsRefusal CupsQueueRefusal(const AnsiString& Printer);
// The reason given when the queue Printer was stopped (empty when none was
// given): it takes jobs and holds them until it goes on. Nothing when it
// prints or the print system cannot be asked.
std::optional<AnsiString> CupsQueueStopped(const AnsiString& Printer);
// Hands the PDF file File over to the queue Printer as one job named Title
// with Options; the print system's answer, none when it took the job. A
// hand-over that stops moving for the bound is broken off, so that the
// print system never gets a job the user was told it did not; one whose
// whole job the print system read before it went silent or broke off is
// told so (SentUnanswered, SentCut), since it may have the job.
TCupsRefusal CupsPrintFile(const AnsiString& Printer, const std::string& File, const AnsiString& Title,
                           const std::vector<TPrintSystemOption>& Options);

// Runs Make with this thread's print-system library pointed at no print
// server, so that what Make makes asks no queue (Qt's printer of a PDF file
// asks for a default printer as it is made); the library asks its server
// as before afterwards.
void WithoutPrintServer(const std::function<void()>& Make);

// While it lives, the questions the toolkit's printer and print dialogs ask
// on this thread (through the print system's library and the connection it
// keeps for the thread) are waited for as the program's own: the windows
// repaint meanwhile, a question the print system leaves without a word for
// CupsQuestionBound is given up, and those after it give up at once. Made
// on the GUI thread once the print system answered a question of the
// program's; without its library nothing is asked here.
class TToolkitQuestionsBound {
public:
    TToolkitQuestionsBound();
    ~TToolkitQuestionsBound();
    TToolkitQuestionsBound(const TToolkitQuestionsBound&) = delete;
    TToolkitQuestionsBound& operator=(const TToolkitQuestionsBound&) = delete;

    // A question went without an answer: what the toolkit made of the
    // answers is not to be shown.
    bool GaveUp() const;
    // Then runs once, when a question is given up, inside the library's
    // call: it may only leave work for later (nullptr: nothing).
    void OnGiveUp(std::function<void()> Then);

    struct TState;

private:
    std::unique_ptr<TState> FState;
};
