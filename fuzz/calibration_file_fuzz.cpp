// Feeds arbitrary bytes to the calibration file reader: it may reject them with an AppError,
// but must never crash, hang, read out of bounds or hand back a record whose arrays do not
// match its grid. Whatever it accepts must correct measurements without raising, and write
// back to text that reads again, to the same calibration and the same text.
#include "analyzer/calibration.hpp"
#include "core/files/text_file.hpp"
#include "core/model/errors.hpp"
#include "fuzz_check.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TVNACalibrationData c;
    try {
        c = ParseCalibrationLines(SplitTextLines(bytes));
    } catch (const AppError&) {
        return 0;
    }
    const auto points = static_cast<std::size_t>(c.MaxFreqIndex) + 1;
    check(c.MaxFreqIndex >= 0 && c.FreqStep != 0);
    check(c.CalibB.size() == points && c.CalibC.size() == points && c.CalibD.size() == points);

    // Correction at the grid's edges, between its points and far outside it.
    const std::int64_t first = static_cast<std::int64_t>(c.FreqMin) * 1000;
    const std::int64_t step = static_cast<std::int64_t>(c.FreqStep) * 1000;
    const std::int64_t last = first + c.MaxFreqIndex * step;
    const std::int64_t probes[] = {first,
                                   last,
                                   first + step / 2,
                                   last + step / 2,
                                   last + step,
                                   first - step,
                                   (first + last) / 2,
                                   std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()};
    const TVNAData m{{1.5, -0.25}, {0.01, 0.002}};
    for (std::int64_t f : probes) {
        if (f < std::numeric_limits<std::int32_t>::min() ||
            f > std::numeric_limits<std::int32_t>::max())
            continue;
        const TRectComplex z = c.Cvt(static_cast<std::int32_t>(f), m);
        check(z.Re >= 0 && z.Re - z.Re == 0 && z.Im - z.Im == 0);
        try {
            const std::int32_t i = c.Freq2Idx(static_cast<std::int32_t>(f));
            check(i >= 0 && i <= c.MaxFreqIndex);
        } catch (const AppError&) {
        }
    }

    // What was read writes back and reads again to the same calibration: a failure here is
    // the writer's, not the input's.
    const std::vector<std::string> lines = CalibrationFileLines(c);
    TVNACalibrationData again;
    try {
        again = ParseCalibrationLines(lines);
    } catch (const AppError&) {
        std::abort();
    }
    check(again.FreqMin == c.FreqMin && again.FreqMax == c.FreqMax &&
          again.FreqStep == c.FreqStep && again.MaxFreqIndex == c.MaxFreqIndex);
    for (auto [a, b] : {std::pair{&again.CalibB, &c.CalibB}, std::pair{&again.CalibC, &c.CalibC},
                        std::pair{&again.CalibD, &c.CalibD}}) {
        check(a->size() == b->size());
        for (std::size_t k = 0; k < b->size(); ++k)
            check(sameTo15Digits((*a)[k].Re, (*b)[k].Re) && sameTo15Digits((*a)[k].Im, (*b)[k].Im));
    }
    check(CalibrationFileLines(again) == lines);
    return 0;
}
