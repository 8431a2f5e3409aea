/*
 * Pins the complex arithmetic down to exact values, including how it behaves at the edges of the
 * double range. Results are compared with EXPECT_EQ instead of a tolerance, so even a reordering
 * of the arithmetic that changes the rounding can fail. Faulting operands go through one helper
 * that compares the exception's text, which makes those texts part of the contract.
 */
#include "core/model/complex_math.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// ADD_FAILURE records the failure without throwing, so the remaining cases still run. An exception
// of another type is not caught here and fails the whole test.
void expectFault(const std::function<void()>& f, const char* message) {
    try {
        f();
        ADD_FAILURE() << "expected: " << message;
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(ComplexMath, TextbookDivisionAndInverse) {
    const TRectComplex q = CplxDiv({1, 0}, {0, 1});
    EXPECT_EQ(q.Re, 0.0);
    EXPECT_EQ(q.Im, -1.0);
    const TRectComplex inv = CplxInv({0, 2});
    EXPECT_EQ(inv.Re, 0.0);
    EXPECT_EQ(inv.Im, -0.5);
    // The textbook formula divides both parts by the same d = |b|²; a scaled algorithm
    // (as std::complex uses) rounds differently for this pair.
    const TRectComplex a{1.0 / 3.0, 2.0 / 7.0}, b{3.0 / 11.0, 5.0 / 13.0};
    const double d = b.Re * b.Re + b.Im * b.Im;
    const TRectComplex r = CplxDiv(a, b);
    EXPECT_EQ(r.Re, (a.Re * b.Re + a.Im * b.Im) / d);
    EXPECT_EQ(r.Im, (a.Im * b.Re - a.Re * b.Im) / d);
}

TEST(ComplexMath, FaultsRaiseWithTheirMessages) {
    expectFault([] { CplxDiv({0, 0}, {0, 0}); }, "Invalid floating point operation");
    // With b = 0 the numerators vanish as well (1·0 + 0·0), so this is 0/0 and invalid.
    // CplxDivReal divides 1 by 0 directly and reports a division by zero.
    expectFault([] { CplxDiv({1, 0}, {0, 0}); }, "Invalid floating point operation");
    expectFault([] { CplxInv({0, 0}); }, "Invalid floating point operation");
    expectFault([] { CplxDivReal({1, 0}, 0); }, "Floating point division by zero");
    expectFault([] { CplxDivReal({0, 0}, 0); }, "Invalid floating point operation");
    expectFault([] { CplxMul({1e200, 0}, {1e200, 0}); }, "Floating point overflow");
    expectFault([] { CplxAdd({1.7e308, 0}, {1.7e308, 0}); }, "Floating point overflow");
    expectFault([] { CplxScale({1e300, 1}, 1e10); }, "Floating point overflow");
    expectFault([] { CplxAbsSqr({1e200, 0}); }, "Floating point overflow");
    // Underflow stays silent.
    EXPECT_EQ(CplxMul({1e-200, 0}, {1e-200, 0}).Re, 0.0);
}

TEST(ComplexMath, ResultMayBeStoredIntoAnOperand) {
    using Op = std::function<TRectComplex(const TRectComplex&, const TRectComplex&)>;
    const Op ops[] = {CplxAdd, CplxSub, CplxMul, CplxDiv};
    for (const Op& op : ops) {
        // An operation that stored its Re into the operand before computing Im would read the new
        // value and fail here. Passing c twice makes both operands and the target the same object.
        TRectComplex a{3, -4}, b{1.5, 2};
        const TRectComplex fresh = op(a, b);
        a = op(a, b);
        EXPECT_EQ(a.Re, fresh.Re);
        EXPECT_EQ(a.Im, fresh.Im);
        TRectComplex c{3, -4};
        const TRectComplex sq = op(c, TRectComplex{3, -4});
        c = op(c, c);
        EXPECT_EQ(c.Re, sq.Re);
        EXPECT_EQ(c.Im, sq.Im);
    }
}

TEST(ComplexMath, ModulusAndGuards) {
    EXPECT_EQ(CplxAbs({3, 4}), 5.0);
    EXPECT_EQ(CplxAbsSqr({3, 4}), 25.0);
    // Anything smaller in magnitude than 1e-30 becomes +1e-30, whatever its sign; exactly -1e-30
    // is large enough to stay.
    EXPECT_EQ(NonZero(-1e-31), 1e-30);
    EXPECT_EQ(NonZero(-1e-30), -1e-30);
    EXPECT_EQ(NonZero(0.0), 1e-30);
    EXPECT_EQ(NonZero(std::numeric_limits<double>::quiet_NaN()), 1e-30);
    // The pair is replaced as a whole: Re takes the guard value and Im becomes 0.
    const TRectComplex g = CplxNonZero({-1e-31, 1e-31});
    EXPECT_EQ(g.Re, 1e-30);
    EXPECT_EQ(g.Im, 0.0);
    const TRectComplex same = CplxNonZero({1e-30, 0});
    EXPECT_EQ(same.Re, 1e-30);
    EXPECT_EQ(CplxNeg({1, -2}).Im, 2.0);
}

} // namespace
