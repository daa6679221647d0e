// The benchmarks' shared clock, medians, load, word lists and processes.
#include "BenchRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>

#include "platform/rtl/SysUtils.h"

namespace {
// Measures and compares for the benchmarks, and repeats a benchmark in several processes of its
// own executable. The parent's Run starts the children one after another with --child; in them
// Figure and Goal write marked lines to standard output, which Run reads through a pipe and sums
// up. The TBenchProcesses constructor sets the flag below, so it must run before any Figure or
// Goal, which otherwise print nothing.
bool InChild = false;
// Figures go to standard output behind this mark, one a line.
constexpr const char* FigureMark = "@figure ";
// Goals likewise: value, limit, 1 when strict, name.
constexpr const char* GoalMark = "@goal ";

// One goal's values from the processes. A value of 5 against a limit of 5 meets a plain goal but
// not a strict one.
struct TGoalSeen {
    double Limit = 0;
    bool Strict = false;
    std::vector<double> Values;
    bool Met(double Value) const { return Strict ? Value < Limit : Value <= Limit; }
};

// Makes S one word for the shell that popen starts. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& S) {
    std::string out = "'";
    for (char c : S)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

// The steady clock is not moved by changes of the system time; only the difference of two readings
// means anything.
double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Sorts its own copy, so the caller's order stays. An even count takes the mean of the middle two:
// 1, 2, 4, 10 gives 3. No values give 0.
double Median(std::vector<double> Values) {
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

TSpread SpreadOf(std::vector<double> Values) {
    TSpread s;
    if (Values.empty()) return s;
    // The iterators point into Values, so both ends are copied out before the vector is moved to
    // Median.
    auto [lo, hi] = std::minmax_element(Values.begin(), Values.end());
    s.Min = *lo;
    s.Max = *hi;
    s.Median = Median(std::move(Values));
    return s;
}

// Processor time of the calling thread alone: waiting and the work of other threads do not count.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// A running total for the whole process, all threads included; callers need the difference of two
// readings.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// When the file cannot be read the numbers stay 0, and the text still has its usual form.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    char text[64];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", a, b, c);
    return text;
}

// Never below 1: an unset variable, a text that is no number, zero and negative values all give 1.
int BenchPatience() {
    const char* value = std::getenv("TEST_PATIENCE");
    return std::max(1, value ? std::atoi(value) : 1);
}

std::vector<std::string> WordsOf(const std::string& Utf8, const std::u16string& Drop) {
    std::u16string wide = Utf8ToWide(Utf8);
    std::vector<std::string> words;
    std::u16string word;
    // Does nothing on an empty word, so a run of spaces yields no empty entries.
    auto flush = [&] {
        if (!word.empty()) words.push_back(WideToUtf8(word));
        word.clear();
    };
    for (char16_t c : wide) {
        // A dropped character does not end the word: with "-" in Drop, "ab-cd" becomes "abcd".
        // This test comes first, so a space listed in Drop joins its neighbours too.
        if (Drop.find(c) != std::u16string::npos) continue;
        // Spaces, line and paragraph breaks of either side, the
        // non-breaking space and the line and paragraph separators.
        if (c <= u' ' || c == u'\u00a0' || c == u'\u2028' || c == u'\u2029')
            flush();
        else
            word += c;
    }
    // The last word has no space after it to end it.
    flush();
    return words;
}

std::vector<std::string> WithoutMarkersAndRules(const std::vector<std::string>& Words) {
    std::vector<std::string> out;
    for (const std::string& w : Words) {
        const bool marker = w == "*" || w == "o" || w == "\u2022" || w == "\u00b7";
        // Three or more of the same "-" or "_": "---" is left out, "--" and "-_-" stay. The length
        // test also guards w[0] against an empty word.
        const bool rule =
            w.size() >= 3 && w.find_first_not_of(w[0]) == std::string::npos && (w[0] == '-' || w[0] == '_');
        if (!marker && !rule) out.push_back(w);
    }
    return out;
}

void PrintFirstDifference(const char* What, const std::vector<std::string>& A,
                          const std::vector<std::string>& B) {
    // If one list is the beginning of the other, i stops at the shorter one's length, and only the
    // longer one shows a bracketed word.
    std::size_t i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i])
        ++i;
    auto around = [i](const std::vector<std::string>& W) {
        std::string s;
        // Up to three words on either side: i = 5 shows words 2 to 8, i = 1 starts at 0 instead of
        // wrapping below it.
        for (std::size_t k = i >= 3 ? i - 3 : 0; k < std::min(W.size(), i + 4); ++k)
            s += (k == i ? "[" : "") + W[k] + (k == i ? "] " : " ");
        return s;
    };
    std::fprintf(stderr, "%s: %zu and %zu words, the first difference at word %zu:\n  %s\n  %s\n", What,
                 A.size(), B.size(), i, around(A).c_str(), around(B).c_str());
}

// Takes its two options out of Argv in place, so the benchmark's own parsing sees only the rest:
// "prog --processes 5 file" becomes "prog file" with Argc 2. FArgs keeps that rest for the
// children. An option without a value after it is passed on as an ordinary argument.
TBenchProcesses::TBenchProcesses(int& Argc, char** Argv, int DefaultProcesses)
    : FProcesses(DefaultProcesses) {
    int out = 1;
    for (int i = 1; i < Argc; ++i) {
        if (!std::strcmp(Argv[i], "--processes") && i + 1 < Argc) {
            FProcesses = std::max(1, std::atoi(Argv[++i]));
        } else if (!std::strcmp(Argv[i], "--child") && i + 1 < Argc) {
            // Clamped to 0 so that any --child marks this process as a child.
            FChild = std::max(0, std::atoi(Argv[++i]));
        } else {
            FArgs.push_back(Argv[i]);
            Argv[out++] = Argv[i];
        }
    }
    Argc = out;
    Argv[out] = nullptr;
    InChild = FChild >= 0;
}

// The children run strictly one at a time, as pclose waits for each, so they do not compete for
// the machine.
int TBenchProcesses::Run() const {
    std::printf("%s before the first process\n", LoadAverage().c_str());
    std::fflush(stdout);
    // The maps sort by name; these vectors keep the order in which names first appeared, for
    // printing.
    std::vector<std::string> names;
    std::map<std::string, std::vector<double>> figures;
    std::vector<std::string> goalNames;
    std::map<std::string, TGoalSeen> goals;
    int failed = 0, code = 0;
    for (int p = 0; p < FProcesses; ++p) {
        // The shell that runs the command has its own /proc/self.
        std::string command = Quoted(std::filesystem::read_symlink("/proc/self/exe").string());
        for (const std::string& a : FArgs)
            command += " " + Quoted(a);
        command += " --child " + std::to_string(p);
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            std::fprintf(stderr, "cannot start process %d\n", p + 1);
            return 1;
        }
        std::string line;
        char buffer[4096];
        // A line longer than the buffer arrives in pieces and is joined until its line break
        // comes.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            line += buffer;
            if (line.back() != '\n') continue;
            if (!line.compare(0, std::strlen(FigureMark), FigureMark)) {
                std::istringstream in(line.substr(std::strlen(FigureMark)));
                double value = 0;
                in >> value;
                std::string name;
                // The name is the rest of the line after the value, so it may contain spaces.
                std::getline(in >> std::ws, name);
                if (!figures.count(name)) names.push_back(name);
                figures[name].push_back(value);
            } else if (!line.compare(0, std::strlen(GoalMark), GoalMark)) {
                std::istringstream in(line.substr(std::strlen(GoalMark)));
                double value = 0, limit = 0;
                int strict = 0;
                in >> value >> limit >> strict;
                std::string name;
                std::getline(in >> std::ws, name);
                if (!goals.count(name)) goalNames.push_back(name);
                TGoalSeen& goal = goals[name];
                goal.Limit = limit;
                goal.Strict = strict != 0;
                goal.Values.push_back(value);
            } else if (p == 0) {
                // Ordinary output is shown from the first process only; the others would repeat
                // it.
                std::fputs(line.c_str(), stdout);
            }
            line.clear();
        }
        const int status = pclose(pipe);
        // A process that did not exit normally counts as code 1.
        const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        if (exitCode != 0) {
            ++failed;
            // The first failure's code is kept for the return, and the remaining processes still
            // run.
            if (!code) code = exitCode;
            std::fprintf(stderr, "process %d exited with code %d\n", p + 1, exitCode);
        }
        std::printf("%s after process %d\n", LoadAverage().c_str(), p + 1);
        std::fflush(stdout);
    }
    std::printf("\n%-58s %10s %21s\n", "over the processes", "median", "range");
    for (const std::string& name : names) {
        const std::vector<double>& v = figures[name];
        const TSpread s = SpreadOf(v);
        std::printf("%-58s %10.3f %10.3f-%-10.3f (%zu)\n", name.c_str(), s.Median, s.Min, s.Max, v.size());
    }
    for (const std::string& name : goalNames) {
        const TGoalSeen& goal = goals[name];
        const TSpread s = SpreadOf(goal.Values);
        const auto missed = std::count_if(goal.Values.begin(), goal.Values.end(),
                                          [&](double Value) { return !goal.Met(Value); });
        std::printf("goal: %s %s %.3g in every process: median %.3f, range %.3f-%.3f, ", name.c_str(),
                    goal.Strict ? "under" : "at most", goal.Limit, s.Median, s.Min, s.Max);
        // Met needs a value from every process and none beyond the limit. With 5 processes, 4
        // values and 1 of them missed, the count below is 1 + 5 - 4 = 2. This reckons with one
        // value per process for each goal.
        if (missed == 0 && int(goal.Values.size()) == FProcesses)
            std::printf("met\n");
        else
            std::printf("NOT met (%zd of %d processes missed it or gave no figure)\n",
                        std::ptrdiff_t(missed) + FProcesses - std::ptrdiff_t(goal.Values.size()), FProcesses);
    }
    if (failed) std::printf("%d of %d processes did not exit with 0\n", failed, FProcesses);
    // Reflects the exit codes alone: a missed goal is printed but does not change it.
    return code;
}

// The value goes first so that the name can fill the rest of the line; a line break in the name
// would split the record. The flush hands the figure to the parent even if the process dies later.
void Figure(const std::string& Name, double Value) {
    if (!InChild) return;
    std::printf("%s%.6g %s\n", FigureMark, Value, Name.c_str());
    std::fflush(stdout);
}

// Follows the field order Run reads: value, limit, strictness, name.
void Goal(const std::string& Name, double Value, double Limit, bool Strict) {
    if (!InChild) return;
    std::printf("%s%.6g %.6g %d %s\n", GoalMark, Value, Limit, Strict ? 1 : 0, Name.c_str());
    std::fflush(stdout);
}
