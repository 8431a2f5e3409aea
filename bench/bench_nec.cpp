// The cost Korvane adds to the engine: computing and reading 200 frequencies of a 41-segment
// dipole (writing the deck, running nec2c through the runner, watching and reading its report)
// against running nec2c alone on the same deck, in the same run. The counter "ratio" is the
// first's time over the second's; what Korvane adds should stay under a tenth.
#include "bench_support.hpp"

#include "analyzer/nec_runner.hpp"
#include "core/nec/nec_deck.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

NecModel dipole41() {
    NecModel m;
    m.wires.push_back({1, 41, {0, -5.2, 0}, {0, 5.2, 0}, 0.001});
    m.feed = {1, 21};
    m.comment = "41-segment dipole in free space";
    return m;
}

// nec2c on a deck file, waited for: the engine alone.
void runEngineAlone(const std::string& deckPath, const std::string& reportPath) {
    std::string program = "nec2c", i = "-i", o = "-o", deck = deckPath, report = reportPath;
    char* argv[] = {program.data(), i.data(), deck.data(), o.data(), report.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "nec2c", nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("nec2c cannot be started");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("nec2c failed");
}

void BM_ComputeAndReadAgainstEngineAlone(benchmark::State& state) {
    const NecBand band{13.0e6, 15.0e6, 200};
    const NecModel model = dipole41();
    const std::vector<double> freqs = BandFrequencies({&band, 1});
    const NecEngine engine = NecProcessEngine();

    char pattern[] = "/tmp/korvane-bench-nec-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("no temporary folder");
    const std::filesystem::path dir = pattern;
    const std::string deckPath = (dir / "deck.nec").string();
    std::ofstream(deckPath) << DeckText(model, {&band, 1});
    const std::string reportPath = (dir / "report.out").string();

    std::size_t samples = 0;
    AlternatingRatio(
        state,
        [&] {
            const LoadCurve curve = ComputeNecCurve(DeckText(model, {&band, 1}), freqs, engine, {});
            samples = curve.samples.size();
            benchmark::DoNotOptimize(curve);
        },
        [&] { runEngineAlone(deckPath, reportPath); });
    std::filesystem::remove_all(dir);
    if (samples != 200)
        state.SkipWithError("the curve does not have 200 samples");
}
BENCHMARK(BM_ComputeAndReadAgainstEngineAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
