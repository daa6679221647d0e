// What every benchmark shares: the clock, medians and ranges, the machine's
// load, and running the benchmark in several processes whose figures are
// gathered into medians and ranges by the process that started them.
#pragma once

#include <string>
#include <vector>

double NowMs();
double Median(std::vector<double> Values);

struct TSpread {
    double Median = 0, Min = 0, Max = 0;
};
TSpread SpreadOf(std::vector<double> Values);

// The processor time of the calling thread, user and system, in
// milliseconds: unlike the wall clock, it leaves out the time other
// processes on a loaded machine take.
double ThreadCpuMs();

// The page faults this process has taken so far, minor and major.
long PageFaults();

// The load averages of 1, 5 and 15 minutes, as "load 21.9 22.0 20.1".
std::string LoadAverage();

// How many times longer than on a quiet machine a benchmark waits for
// something before it gives up: TEST_PATIENCE, as for the tests (1 when
// unset). Its waits end on their events; only their bounds grow.
int BenchPatience();

// The words of a UTF-8 text: runs of characters between white space, with
// the characters in Drop removed first.
std::vector<std::string> WordsOf(const std::string& Utf8, const std::u16string& Drop = u"");

// Words without those that only stand for a list's marker ("*", "o", a bullet)
// or a horizontal rule (a run of dashes or underscores): a document's plain
// text may write them or not.
std::vector<std::string> WithoutMarkersAndRules(const std::vector<std::string>& Words);

// Prints where two word lists first part, with a few words of context.
void PrintFirstDifference(const char* What, const std::vector<std::string>& A,
                          const std::vector<std::string>& B);

// A benchmark run in Processes fresh processes. The options --processes N
// and --child K are taken out of argv; in the starting process Run()
// starts the program again per process (the rest of argv passed on),
// prints the first process's output, then each figure's median and range
// over the processes, and answers the exit code of the first process that
// did not exit with 0 (0 when all did). A child records its figures with
// Figure() and its goals with Goal().
class TBenchProcesses {
public:
    TBenchProcesses(int& Argc, char** Argv, int DefaultProcesses = 3);
    bool IsChild() const { return FChild >= 0; }
    // Which child this is, from 0; -1 in the starting process.
    int ChildIndex() const { return FChild; }
    int Run() const;

private:
    std::vector<std::string> FArgs;
    int FProcesses;
    int FChild = -1;
};

// In a child: one figure, gathered by name. Outside a child it does
// nothing, so a benchmark run by hand prints only its own table.
void Figure(const std::string& Name, double Value);
// In a child: a figure with its goal, at most Limit (under it when Strict).
// The starting process prints, after the figures, whether every process
// met it: a goal met by the median alone is not met.
void Goal(const std::string& Name, double Value, double Limit, bool Strict = false);
