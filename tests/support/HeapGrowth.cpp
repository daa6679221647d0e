// The main arena's bytes in use, read from the C library's heap report,
// the growth of the heap over a repeated action, and the process's peak of
// resident memory.
#include "support/HeapGrowth.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// The report is written into a buffer of its own: a growing buffer would
// itself be on the heap being measured. The main arena comes first, so a
// report of many arenas cut short still holds it.
char Report[1 << 16];

// The size="..." of the first Tag after From.
std::size_t ReportSize(const char* From, const char* Tag) {
    const char* at = std::strstr(From, Tag);
    const char* size = at ? std::strstr(at, "size=\"") : nullptr;
    std::size_t value = 0;
    if (!size || std::sscanf(size, "size=\"%zu\"", &value) != 1)
        throw std::runtime_error(std::string("the heap report has no size of ") + Tag);
    return value;
}
// A line of /proc/self/status in bytes; -1 without it.
int64_t StatusBytes(const char* Name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(Name, 0) == 0) return std::stoll(line.substr(std::strlen(Name))) * 1024;
    return -1;
}
} // namespace

std::size_t MainArenaInUse() {
    FILE* out = fmemopen(Report, sizeof Report - 1, "w");
    if (!out) throw std::runtime_error("no stream for the heap report");
    malloc_info(0, out);
    const long length = std::ftell(out);
    std::fclose(out);
    Report[std::clamp(length, 0L, long(sizeof Report - 1))] = '\0';
    const char* heap = std::strstr(Report, "<heap nr=\"0\">");
    if (!heap) throw std::runtime_error("the heap report has no main arena");
    // What the arena took from the system less its free chunks: the top,
    // the bins and the fast bins.
    return ReportSize(heap, "<system type=\"current\"") - ReportSize(heap, "<total type=\"fast\"") -
           ReportSize(heap, "<total type=\"rest\"");
}

bool MainArenaIsMeasurable() {
    constexpr std::size_t kProbe = 8192;
    const std::size_t before = MainArenaInUse();
    void* volatile probe = std::malloc(kProbe);
    const std::size_t with = MainArenaInUse();
    std::free(probe);
    return with >= before + kProbe && with < before + 2 * kProbe;
}

THeapGrowth MeasureHeapGrowth(const std::function<void()>& Act, int Warm, int Runs) {
    if (Runs < 2) throw std::invalid_argument("the heap's growth needs two runs at least");
    for (int i = 0; i < Warm; ++i)
        Act();
    std::vector<std::size_t> heap;
    heap.reserve(std::size_t(Runs));
    for (int i = 0; i < Runs; ++i) {
        Act();
        heap.push_back(MainArenaInUse());
    }
    const auto part = std::max<std::ptrdiff_t>(1, Runs / 8);
    THeapGrowth growth;
    growth.FirstFloor = *std::min_element(heap.begin(), heap.begin() + part);
    growth.LastFloor = *std::min_element(heap.end() - part, heap.end());
    growth.Runs = Runs - int(part);
    return growth;
}

TPeakResident::TPeakResident() {
    // A sanitizer's allocator holds freed memory aside for a while: its
    // peak tells of that rather than of what the program held.
    if (!MainArenaIsMeasurable()) return;
    malloc_trim(0);
    std::ofstream refs("/proc/self/clear_refs");
    if (!(refs << "5" << std::flush)) return;
    FStart = StatusBytes("VmRSS:");
}

int64_t TPeakResident::Bytes() const {
    return Measurable() ? StatusBytes("VmHWM:") - FStart : 0;
}
