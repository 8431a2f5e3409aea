// The ladder shapes a "Thorough" run fits: the arrangements of connections and kinds that the
// settings allow, each element a series or parallel inductor or capacitor, with the locked
// elements and the feed line as the input has them.
#pragma once

#include "search_stop.hpp"

#include "core/model/elements.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

struct LadderShape {
    TLCNetwork elements;  // connections and kinds; locked elements with their values
    bool searched = true; // false: the input's shape outside the settings, tuned only as given
};

// Whether two networks have the same connections and kinds, element by element.
bool SameShape(const TLCNetwork& a, const TLCNetwork& b);

// Enough shapes for every ladder of up to MaxVariableLength free elements (19 598 of them);
// longer fixed-length inputs are searched over the first this many of their variants.
inline constexpr std::size_t MaxShapes = 20000;
// The elements of all shapes but the input's own together: MaxShapes of every input whose
// element count may change, and fewer variants of a long fixed-length input, so that a network
// of thousands of elements is not copied MaxShapes times.
inline constexpr std::size_t MaxShapeElements = std::size_t{1} << 18;
// The longest input whose element count the search may change, and the longest ladder it offers.
inline constexpr std::size_t MaxVariableLength = 10;

// The longest ladder, in front of the feed line, that shapes of a changing element count reach:
// the settings' MaxElementCount, within 1 .. MaxVariableLength (0 for MaxVariableLength).
std::size_t MaxLadderLength(const TComponentSettings& s);

// The shapes the settings allow, the input's own first. The element count changes only when
// nothing is locked but the feed line (FeedLineLength), and both connections and kinds may
// change; then every count from 1 to MaxLadderLength's is offered in front of the feed line,
// shortest first. No element repeats the connection and kind
// of the one before it, and of two neighbours on the same connection, whose order does not
// matter, only the inductor-first order is kept. The inductor limit counts locked ones, and it
// is applied while the elements are placed: a long input under a low limit would otherwise
// have the enumeration walk through every ladder of its length only to drop almost all of them.
class ShapeEnumerator {
public:
    // The input and the stop request must outlive the enumerator.
    ShapeEnumerator(const TLCNetwork& input, const TComponentSettings& s, const TSearchStop& stop);

    // The shapes, or as many as were found before a stop request cut the enumeration short.
    std::vector<LadderShape> shapes();

    bool stopped() const { return m_stopped; }

private:
    // Placements between two looks at the stop request: a few microseconds of work.
    static constexpr unsigned StopCheckInterval = 4096;

    // A line keeps its place, connection and cable; only its length is fitted. The feed line
    // keeps everything.
    bool freeElement(std::size_t i) const;
    // Whether element i may follow element i - 1 as it stands.
    bool fits(std::size_t i, bool strict) const;
    bool allowed(const TLCNetwork& n) const;
    // Every arrangement of m_work's free elements, each kept as a shape that is not the input's.
    void place(bool strict);
    // Gives element i, after elements 0 .. i - 1 that hold `inductors` inductors, its next
    // choice that fits; false when it has none left.
    bool choose(std::size_t i, int inductors, bool strict);

    const TLCNetwork& m_input;
    const TSearchStop& m_stop;
    bool m_allowConn = true, m_allowKind = true, m_variable = false;
    std::size_t m_feed = 0; // the elements of the feed line, from index 0
    std::size_t m_longest;  // MaxLadderLength
    int m_maxInductors = 0;
    TLCNetwork m_work;
    // Per element of m_work: the next of its Choices (connection and kind) to try, and the
    // inductors in front of it.
    static constexpr std::uint8_t Choices = 4;
    std::vector<std::uint8_t> m_next;
    std::vector<int> m_inductors;
    std::vector<LadderShape> m_shapes;
    std::size_t m_keptElements = 0; // of m_shapes beyond the input's own
    unsigned m_placements = 0;
    bool m_stopped = false;
};
