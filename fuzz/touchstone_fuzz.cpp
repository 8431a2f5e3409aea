// Feeds arbitrary bytes to the Touchstone reader: it may reject them with an AppError, but must
// never crash, hang or read out of bounds, and what it reads must be a proper curve. Whatever
// the writer makes of that curve must read back: the writer refuses, or its text is a file.
#include "core/files/touchstone.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkCurve(const LoadCurve& curve) {
    for (std::size_t i = 0; i < curve.samples.size(); ++i) {
        const LoadSample& s = curve.samples[i];
        if (!(s.freq >= 0) || !std::isfinite(s.freq) || !std::isfinite(s.z.Re) ||
            !std::isfinite(s.z.Im))
            std::abort();
        if (i > 0 && !(s.freq > curve.samples[i - 1].freq))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A first byte below 4 stands for the port count a file name would give.
    int ports = 0;
    if (size > 0 && data[0] < 4) {
        ports = data[0];
        bytes.remove_prefix(1);
    }
    LoadCurve curve;
    try {
        curve = ParseTouchstone(bytes, ports);
    } catch (const AppError&) {
        return 0;
    }
    if (curve.samples.empty())
        std::abort();
    checkCurve(curve);
    std::string text;
    try {
        text = TouchstoneText(curve.samples, 50, "fuzz");
    } catch (const AppError&) {
        return 0;
    }
    try {
        const LoadCurve back = ParseTouchstone(text);
        checkCurve(back);
        if (back.samples.size() != curve.samples.size())
            std::abort();
    } catch (const AppError&) {
        std::abort(); // the writer wrote what the reader refuses
    }
    return 0;
}
