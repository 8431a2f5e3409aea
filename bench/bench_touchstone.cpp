// Speed of the Touchstone reader against its reference: a plain std::from_chars loop over the
// same numbers of the same 100 001-line file (the option line and 100 000 one-port lines),
// both reading the file from the page cache first.
#include "core/files/touchstone.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string fileName() {
    return "/tmp/korvane-bench-" + std::to_string(::getpid()) + ".s1p";
}

// Writes the file once: Hz, RI, with numbers of the length analyzers write.
const std::string& benchFile() {
    static const std::string name = [] {
        const std::string n = fileName();
        std::ofstream out(n, std::ios::binary);
        out << "# Hz S RI R 50\r\n";
        char line[96];
        for (int i = 0; i < 100000; ++i) {
            const double a = i * 1e-4;
            std::snprintf(line, sizeof line, "%d %.15g %.15g\r\n", 1000000 + 100 * i,
                          0.6 * std::cos(a * 7), 0.6 * std::sin(a * 5));
            out << line;
        }
        return n;
    }();
    return name;
}

std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The reference: every blank-separated number of the data lines through from_chars, summed.
double fromCharsText(const std::string& text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    p = static_cast<const char*>(std::memchr(p, '\n', text.size())) + 1; // the option line
    double sum = 0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\r' || *p == '\n'))
            ++p;
        if (p == end)
            break;
        double v = 0;
        p = std::from_chars(p, end, v).ptr;
        sum += v;
    }
    return sum;
}

double fromCharsLoop(const std::string& name) {
    return fromCharsText(slurp(name));
}

void BM_ReadTouchstone(benchmark::State& state) {
    const std::string& name = benchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadTouchstone(name).samples.size());
}
BENCHMARK(BM_ReadTouchstone)->Unit(benchmark::kMillisecond);

void BM_FromCharsLoop(benchmark::State& state) {
    const std::string& name = benchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(fromCharsLoop(name));
}
BENCHMARK(BM_FromCharsLoop)->Unit(benchmark::kMillisecond);

// The counter "ratio" is the reader's time over the loop's, both timed in alternating rounds.
void BM_ReaderOverFromChars(benchmark::State& state) {
    const std::string& name = benchFile();
    AlternatingRatio(
        state, [&] { benchmark::DoNotOptimize(ReadTouchstone(name).samples.size()); },
        [&] { benchmark::DoNotOptimize(fromCharsLoop(name)); });
}
BENCHMARK(BM_ReaderOverFromChars)->Unit(benchmark::kMillisecond);

// The same without the file: the parse alone against the loop alone, over the text in memory.
void BM_ParseOverFromCharsInMemory(benchmark::State& state) {
    const std::string text = slurp(benchFile());
    AlternatingRatio(
        state, [&] { benchmark::DoNotOptimize(ParseTouchstone(text).samples.size()); },
        [&] { benchmark::DoNotOptimize(fromCharsText(text)); });
}
BENCHMARK(BM_ParseOverFromCharsInMemory)->Unit(benchmark::kMillisecond);

// Line ends of one kind only: the same text with CR alone against it with LF alone. The
// reader must not look for the absent kind through the rest of the text at every line, which
// made CR-only files quadratic; "ratio" stays near 1.
void BM_CrOnlyOverLfOnly(benchmark::State& state) {
    std::string cr = slurp(benchFile());
    std::string lf;
    lf.reserve(cr.size());
    for (const char c : cr)
        if (c != '\r')
            lf.push_back(c);
    cr.clear();
    for (const char c : lf)
        cr.push_back(c == '\n' ? '\r' : c);
    AlternatingRatio(
        state, [&] { benchmark::DoNotOptimize(ParseTouchstone(cr).samples.size()); },
        [&] { benchmark::DoNotOptimize(ParseTouchstone(lf).samples.size()); });
}
BENCHMARK(BM_CrOnlyOverLfOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Large blocks from the heap, kept after they are freed: otherwise each round maps fresh
    // pages for the file's text and the curve, and their page faults, whose cost varies tenfold
    // from run to run on a virtual machine, swamp the work being compared.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(fileName().c_str());
    return 0;
}
