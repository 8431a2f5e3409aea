#include "shape_enumeration.hpp"

#include "core/synthesis/topologies.hpp"

#include <algorithm>
#include <limits>
#include <span>

bool SameShape(const TLCNetwork& a, const TLCNetwork& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].conn != b[i].conn || a[i].xtype != b[i].xtype)
            return false;
    return true;
}

std::size_t MaxLadderLength(const TComponentSettings& s) {
    const auto wanted = static_cast<std::size_t>(std::max(0, s.MaxElementCount));
    return wanted == 0 ? MaxVariableLength : std::min(wanted, MaxVariableLength);
}

ShapeEnumerator::ShapeEnumerator(const TLCNetwork& input, const TComponentSettings& s,
                                 const TSearchStop& stop)
    : m_input(input), m_stop(stop), m_longest(MaxLadderLength(s)) {
    m_allowConn = s.AllowChangeSeriesParallel;
    m_allowKind = s.AllowChangeLC;
    m_maxInductors = m_allowKind && s.MaxInductorCount > 0 ? s.MaxInductorCount
                                                           : std::numeric_limits<int>::max();
    // The feed line is the antenna's, not the network's: what stands in front of it is
    // the ladder, and the ladder may grow and shrink as it would without the line.
    m_feed = FeedLineLength(input);
    const std::span<const TLCItem> ladder = std::span(input).subspan(m_feed);
    m_variable = m_allowConn && m_allowKind && ladder.size() <= MaxVariableLength &&
                 std::none_of(ladder.begin(), ladder.end(),
                              [](const TLCItem& e) { return e.locked || e.isLine(); });
}

std::vector<LadderShape> ShapeEnumerator::shapes() {
    m_shapes.clear();
    LadderShape own{m_input, true};
    own.searched = allowed(m_input);
    m_shapes.push_back(own);
    if (m_variable) {
        for (std::size_t n = 1; n <= m_longest && !m_stopped; ++n) {
            m_work.assign(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(m_feed));
            m_work.resize(m_feed + n, TLCItem{});
            place(true);
        }
    } else if (!m_input.empty()) {
        m_work = m_input;
        place(true);
        if (m_shapes.size() == 1 && !m_stopped) {
            // Nothing but repeats fits the settings; let repeats in.
            place(false);
        }
    }
    return std::move(m_shapes);
}

bool ShapeEnumerator::freeElement(std::size_t i) const {
    return i >= m_feed && (m_variable || (!m_input[i].locked && !m_input[i].isLine()));
}

bool ShapeEnumerator::fits(std::size_t i, bool strict) const {
    if (i == 0 || !strict)
        return true;
    const TLCItem& a = m_work[i - 1];
    const TLCItem& b = m_work[i];
    const bool chosen = freeElement(i) && (m_allowConn || m_allowKind);
    if (chosen && a.conn == b.conn && a.xtype == b.xtype)
        return false;
    if (m_allowKind && freeElement(i) && freeElement(i - 1) && a.conn == b.conn &&
        a.xtype == xtCapacitor && b.xtype == xtInductor)
        return false;
    return true;
}

bool ShapeEnumerator::allowed(const TLCNetwork& n) const {
    int inductors = 0;
    for (const TLCItem& e : n)
        inductors += e.xtype == xtInductor;
    return inductors <= m_maxInductors;
}

bool ShapeEnumerator::choose(std::size_t i, int inductors, bool strict) {
    std::uint8_t& next = m_next[i];
    if (!freeElement(i)) {
        // The element as the input has it, once.
        const bool first = next == 0;
        next = Choices;
        const int count = inductors + (m_work[i].xtype == xtInductor);
        if (!first || count > m_maxInductors || !fits(i, strict))
            return false;
        m_inductors[i + 1] = count;
        return true;
    }
    const TLCItem original = m_variable ? TLCItem{} : m_input[i];
    while (next < Choices) {
        const int c = next / 2;
        const int k = next % 2;
        ++next;
        TLCItem e = original;
        e.locked = false;
        if (m_allowConn || m_variable)
            e.conn = c == 0 ? ctParallel : ctSeries;
        else if (c == 1)
            continue;
        if (m_allowKind || m_variable)
            e.xtype = k == 0 ? xtCapacitor : xtInductor;
        else if (k == 1)
            continue;
        const int count = inductors + (e.xtype == xtInductor);
        if (count > m_maxInductors)
            continue;
        m_work[i] = e;
        if (fits(i, strict)) {
            m_inductors[i + 1] = count;
            return true;
        }
    }
    return false;
}

void ShapeEnumerator::place(bool strict) {
    // Depth first over the elements with a choice counter per element, not a call per element:
    // a network of tens of thousands of elements would otherwise run out of stack.
    const std::size_t n = m_work.size();
    m_next.assign(n + 1, 0);
    m_inductors.assign(n + 1, 0);
    std::size_t i = 0;
    bool entering = true;
    for (;;) {
        if (entering) {
            entering = false;
            if (m_shapes.size() >= MaxShapes || m_keptElements >= MaxShapeElements || m_stopped)
                return;
            if (++m_placements % StopCheckInterval == 0 && m_stop.requested()) {
                m_stopped = true;
                return;
            }
            if (i == n) {
                if (!SameShape(m_work, m_shapes.front().elements)) {
                    m_shapes.push_back({m_work, true});
                    m_keptElements += n;
                }
            } else {
                m_next[i] = 0;
            }
        }
        if (i < n && choose(i, m_inductors[i], strict)) {
            ++i;
            entering = true;
            continue;
        }
        if (i == 0)
            return;
        --i;
    }
}
