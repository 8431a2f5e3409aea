// Feeds arbitrary bytes to the reader of the engine's report: it may refuse them with an
// AppError, but must never crash, hang or read out of bounds. What it reads is one finite
// impedance at a positive frequency per table heading, and the growing-report count agrees.
#include "fuzz_check.hpp"

#include "core/nec/nec_report.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)NecReportFault(bytes);
    // The report seen cut at a point of the input's choosing, then whole: no heading twice.
    std::size_t from = 0;
    const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    const std::size_t first = CountInputTables(bytes.substr(0, cut), from);
    const std::size_t tables = first + CountInputTables(bytes, from);
    std::vector<NecInput> inputs;
    try {
        inputs = ReadNecReport(bytes);
    } catch (const AppError&) {
        return 0;
    }
    check(inputs.size() == tables);
    for (const NecInput& in : inputs) {
        check(in.freqHz > 0 && std::isfinite(in.freqHz));
        check(std::isfinite(in.z.Re) && std::isfinite(in.z.Im));
    }
    return 0;
}
