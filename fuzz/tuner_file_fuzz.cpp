// Feeds arbitrary bytes to the .ktuner reader: it may refuse them with an AppError, but must
// never crash, hang or hand back a tuner that breaks its own rules. Whatever it accepts must
// write back to text that reads again to the same tuner and the same text.
#include "core/files/text_file.hpp"
#include "core/model/errors.hpp"
#include "core/tuner/tuner_file.hpp"
#include "fuzz_check.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void checkPart(const TTunerPart& p) {
    if (p.stepped()) {
        for (std::size_t k = 0; k < p.positions.size(); ++k)
            check(p.positions[k] > 0 && (k == 0 || p.positions[k] > p.positions[k - 1]));
    } else {
        check(p.min > 0 && p.min <= p.max);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TTuner t;
    try {
        t = ParseTunerLines(SplitTextLines(bytes), "fuzz.ktuner");
    } catch (const AppError&) {
        return 0;
    }
    checkPart(t.c1);
    checkPart(t.l);
    if (t.hasC2())
        checkPart(t.c2);
    check(t.qLMin > 0 && t.qLMax > 0 && t.qC >= 0 && t.lTurns >= 0);
    check(t.c1RatingV >= 0 && t.c2RatingV >= 0);
    const std::vector<std::string> lines = TunerFileLines(t);
    TTuner again;
    try {
        again = ParseTunerLines(lines, "again.ktuner");
    } catch (const AppError&) {
        std::abort();
    }
    check(again == t);
    check(TunerFileLines(again) == lines);
    return 0;
}
