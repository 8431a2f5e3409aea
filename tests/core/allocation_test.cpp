// NetworkInputImpedance and NetworkEfficiency are the optimizer's inner loop: they must not
// touch the heap. The global allocator is replaced here to count every allocation.
#include "core/evaluation.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(Allocation, EvaluationAllocatesNothing) {
    const TLCItem net[] = {{ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtCapacitor, 1e-10, false}};
    Settings.InductorPhysicalModel = true;
    Settings.CapacitorPhysicalModel = true;
    const long before = allocations.load();
    double sink = 0;
    for (double f = 1e6; f < 3e7; f *= 1.5) {
        sink += NetworkInputImpedance({25, -10}, net, f).Re;
        sink += NetworkEfficiency({25, -10}, net, f);
        sink += CalcSwr({25, -10}, 50, 0);
    }
    EXPECT_EQ(allocations.load(), before);
    EXPECT_GT(sink, 0);
    // The counter works: a node list does allocate.
    EXPECT_EQ(NodeImpedances({25, -10}, net, 1e6).size(), 5u);
    EXPECT_GT(allocations.load(), before);
    Settings = TComponentSettings{};
}

} // namespace
