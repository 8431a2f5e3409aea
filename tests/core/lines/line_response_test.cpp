// A line's propagation from one expm1 and one sincos against the complex hyperbolic functions it
// replaces, and the one-walk response against the impedance and efficiency walked apart.
#include "core/model/evaluation.hpp"
#include "core/model/line_physics.hpp"

#include "tests/support/test_elements.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

const TLineCable lossless50{50, 0.66, 0, 0, false};
const TLineCable rg213{50, 0.66, 0.1896, 0.00139, false};
const TLineCable rg58{50, 0.66, 0.4439, 0.00129, false};
const TLineCable twinLeadShorted{300, 0.8, 0.102, 0, true};
const TLineCable rg58Open{50, 0.66, 0.4439, 0.00129, false};

TLCItem line(TConnectionType conn, double length, TLineCable cable, bool locked = false) {
    TLCItem e = element(conn, xtLine, length, locked);
    e.line = cable;
    return e;
}

LineComplex CheckedLine(const LineComplex& z) {
    CheckedRect(z);
    return z;
}

// The propagation with the complex library functions of the whole γℓ.
LineAtFreq complexPropagation(const TLineCable& cable, double length, double freq) {
    const LineConstants p = LineConstantsAt(cable, freq);
    const LineComplex z0{cable.r0, -CheckedResult(cable.r0 * CheckedDiv(p.alpha, p.beta))};
    const LineComplex gl{CheckedResult(p.alpha * length), CheckedResult(p.beta * length)};
    return {z0, CheckedLine(std::cosh(gl)), CheckedLine(std::sinh(gl))};
}

// Units in the last place between two doubles of the same sign; 0 for equal ones.
std::int64_t ulps(double a, double b) {
    if (a == b)
        return 0;
    if (std::signbit(a) != std::signbit(b))
        return std::numeric_limits<std::int64_t>::max();
    const auto ia = std::bit_cast<std::int64_t>(std::fabs(a));
    const auto ib = std::bit_cast<std::int64_t>(std::fabs(b));
    return ia > ib ? ia - ib : ib - ia;
}

template <class F> std::string faultOf(F&& f) {
    try {
        f();
        return "";
    } catch (const FloatingPointError& e) {
        return e.what();
    }
}

// The real functions from one expm1 are the C library's to the bit, but for cosh above ln 2 / 2
// (a line losing more than 3 dB), where they are within two units in the last place.
TEST(LineResponse, CoshAndSinhFromOneExpm1) {
    std::vector<double> args = {0.0,
                                1e-300,
                                0x1p-56,
                                0x1p-54,
                                0x1p-29,
                                0x1p-27,
                                1e-6,
                                0.01,
                                0.3,
                                0.34657359027997264,
                                0.3465735902799727,
                                0.35,
                                0.9999999,
                                1.0,
                                1.5,
                                7.0,
                                21.99};
    for (double a = 1e-7; a < 22; a *= 1.0137)
        args.push_back(a);
    for (const double a : args) {
        for (const double x : {a, -a}) {
            SCOPED_TRACE(x);
            const HyperbolicReal h = CoshSinh(x);
            EXPECT_EQ(h.sinh, std::sinh(x));
            if (std::fabs(x) <= 0.34657359027997264)
                EXPECT_EQ(h.cosh, std::cosh(x));
            else
                EXPECT_LE(ulps(h.cosh, std::cosh(x)), 2);
        }
    }
}

// A table of lines and frequencies: the propagation against the complex functions', with the
// same faults where they fault (0 Hz has no Z0; a line losing thousands of dB overflows; just
// below that, the wide arguments take the complex functions themselves).
TEST(LineResponse, PropagationIsTheComplexFunctionsOne) {
    struct Case {
        const char* name;
        TLineCable cable;
        double length;
        double freq;
        bool sameBits; // the loss is at most 3 dB
        bool faults;
    };
    const std::vector<Case> cases = {
        {"lossless, 40 m", lossless50, 40, 7.1e6, true, false},
        {"lossless, a quarter wave", lossless50, 0.25 * 0.66 * 299792458.0 / 14.2e6, 14.2e6, true,
         false},
        {"RG-213, 25 m at 3.6 MHz", rg213, 25, 3.6e6, true, false},
        {"RG-213, 25 m at 28 MHz", rg213, 25, 28.5e6, true, false},
        {"RG-58, 40 m at 29 MHz (3.2 dB)", rg58, 40, 29e6, false, false},
        {"RG-58, 300 m at 50 MHz", rg58, 300, 50e6, false, false},
        {"twin lead, 2 m", twinLeadShorted, 2, 21.2e6, true, false},
        {"a negative frequency", rg213, 25, -7.1e6, true, false},
        {"a few hertz", rg213, 25, 3.0, true, false},
        {"0 Hz, lossless", lossless50, 25, 0.0, true, true},
        {"0 Hz, lossy", rg213, 25, 0.0, true, true},
        {"beyond the fast range (38 Np)", twinLeadShorted, 10, 1e14, false, false},
        {"overflowing", rg58, 100, 1e15, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineAtFreq fast{}, wide{};
        const std::string fault =
            faultOf([&] { fast = LinePropagation(c.cable, c.length, c.freq); });
        const std::string wideFault =
            faultOf([&] { wide = complexPropagation(c.cable, c.length, c.freq); });
        EXPECT_EQ(fault, wideFault);
        EXPECT_EQ(!fault.empty(), c.faults) << fault;
        if (!fault.empty())
            continue;
        EXPECT_EQ(fast.z0, wide.z0);
        const std::int64_t most = c.sameBits ? 0 : 3;
        for (const auto& [a, b] :
             {std::pair{fast.cosh, wide.cosh}, std::pair{fast.sinh, wide.sinh}}) {
            EXPECT_LE(ulps(a.real(), b.real()), most) << a << " " << b;
            EXPECT_LE(ulps(a.imag(), b.imag()), most) << a << " " << b;
        }
    }
}

// The one walk gives what the impedance and the efficiency walked apart give, bit for bit and
// fault for fault, on networks of sections, open and shorted stubs and lossy parts, over
// frequencies at which some of them fault.
TEST(LineResponse, OneWalkIsTheImpedanceAndTheEfficiency) {
    struct Design {
        const char* name;
        TLCNetwork network;
        bool physicalModels;
    };
    const std::vector<Design> designs = {
        {"empty", {}, true},
        {"lossless section", {line(ctSeries, 25, lossless50, true)}, false},
        {"lossy sections and a ladder",
         {line(ctSeries, 25, rg213, true), line(ctSeries, 3, rg58, true),
          element(ctParallel, xtCapacitor, 1e-10), element(ctSeries, xtInductor, 1e-6)},
         false},
        {"shorted and open stubs",
         {element(ctSeries, xtInductor, 1e-6), line(ctParallel, 2, twinLeadShorted),
          line(ctParallel, 3.3, rg58Open), element(ctSeries, xtCapacitor, 3e-10)},
         false},
        {"a line among lossy parts",
         {element(ctParallel, xtCapacitor, 2e-10), line(ctSeries, 12, rg213),
          element(ctSeries, xtInductor, 2e-6), element(ctParallel, xtInductor, 4e-6)},
         true},
        {"lossy parts alone",
         {element(ctParallel, xtCapacitor, 2e-10), element(ctSeries, xtInductor, 2e-6)},
         true},
        {"a capacitor of 0 F alone", {element(ctSeries, xtCapacitor, 0)}, false},
        {"a series capacitor of 0 F",
         {line(ctSeries, 25, rg213), element(ctSeries, xtCapacitor, 0)},
         false},
    };
    // Up to one whose ω overflows, which even a capacitor of 0 F meets.
    const std::vector<double> freqs = {0.0,   -7.1e6, 1.0,    1.8e6, 3.6e6,
                                       7.1e6, 14.2e6, 29.7e6, 1e15,  1e308};
    const std::vector<TRectComplex> loads = {{50, 0}, {12, -80}, {300, 150},      {0, 0},
                                             {0, 40}, {-20, 10}, {1e-300, 1e300}, {1e300, 0}};
    for (const Design& d : designs) {
        SCOPED_TRACE(d.name);
        TComponentSettings settings;
        settings.InductorPhysicalModel = d.physicalModels;
        settings.CapacitorPhysicalModel = d.physicalModels;
        int faults = 0, values = 0;
        for (const double f : freqs) {
            for (const TRectComplex& z : loads) {
                SCOPED_TRACE(testing::Message() << f << " Hz, " << z.Re << " " << z.Im << "j");
                TNetworkResponse r{};
                const std::string walkFault =
                    faultOf([&] { r = NetworkResponse(z, d.network, f, settings); });
                // The careful walk's impedance, which NetworkInputImpedance gives wherever the
                // network loses power.
                TRectComplex zin = z;
                const std::string zinFault = faultOf([&] {
                    if (const auto nodes = NodeImpedances(z, d.network, f, settings);
                        !nodes.empty())
                        zin = nodes.back();
                });
                EXPECT_EQ(walkFault, zinFault);
                if (LosesPower(d.network, settings)) {
                    TRectComplex plain{};
                    EXPECT_EQ(
                        faultOf([&] { plain = NetworkInputImpedance(z, d.network, f, settings); }),
                        zinFault);
                    if (zinFault.empty()) {
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.Re),
                                  std::bit_cast<std::uint64_t>(zin.Re));
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.Im),
                                  std::bit_cast<std::uint64_t>(zin.Im));
                    }
                }
                if (!walkFault.empty()) {
                    ++faults;
                    continue;
                }
                ++values;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(r.zin.Re),
                          std::bit_cast<std::uint64_t>(zin.Re));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(r.zin.Im),
                          std::bit_cast<std::uint64_t>(zin.Im));
                double efficiency = 0;
                const std::string efficiencyFault =
                    faultOf([&] { efficiency = NetworkEfficiency(z, d.network, f, settings); });
                ASSERT_EQ(r.efficiency.has_value(), efficiencyFault.empty());
                if (r.efficiency)
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(*r.efficiency),
                              std::bit_cast<std::uint64_t>(efficiency));
                else
                    EXPECT_EQ(FloatingPointError(r.efficiencyFault).what(), efficiencyFault);
            }
        }
        EXPECT_GT(values, 0);
        if (!d.network.empty()) {
            EXPECT_GT(faults, 0);
        }
    }
}

} // namespace
