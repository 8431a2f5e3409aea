#include "undo_commands.hpp"

#include "design_session.hpp"

#include "core/model/setting_table.hpp"

#include <bit>
#include <cstdint>

namespace {

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameItem(const TLCItem& a, const TLCItem& b) {
    return a.conn == b.conn && a.xtype == b.xtype && sameBits(a.value, b.value) &&
           a.locked == b.locked && a.line == b.line && a.winding == b.winding;
}

bool samePoint(const TMatchPoint& a, const TMatchPoint& b) {
    return a.freq == b.freq && sameBits(a.z.Re, b.z.Re) && sameBits(a.z.Im, b.z.Im);
}

template <class T, class Same>
bool sameRange(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

} // namespace

bool SameDesign(const DesignValue& a, const DesignValue& b) {
    return sameRange(a.network, b.network, sameItem) && sameRange(a.points, b.points, samePoint) &&
           a.marks == b.marks && a.goal == b.goal && SameUndoneSettings(a.settings, b.settings) &&
           a.measured == b.measured && a.antenna == b.antenna && a.tuner == b.tuner &&
           a.asBuilt == b.asBuilt;
}

DesignStep::DesignStep(DesignSession& session, const StepName& name, DesignValue before,
                       DesignValue after)
    : QUndoCommand(name.text), m_session(session), m_before(std::move(before)),
      m_after(std::move(after)), m_merge(name.merge), m_element(name.element),
      m_last(std::chrono::steady_clock::now()) {}

void DesignStep::undo() {
    m_session.restore(m_before);
}

void DesignStep::redo() {
    if (m_done) {
        m_done = false; // pushed after the change was made
        return;
    }
    m_session.restore(m_after);
}

int DesignStep::id() const {
    return m_merge == StepMerge::None ? -1 : static_cast<int>(m_merge);
}

bool DesignStep::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const DesignStep*>(other);
    if (!next || next->m_merge != m_merge)
        return false;
    if (m_merge == StepMerge::Wheel &&
        (next->m_element != m_element || next->m_last - m_last > BurstGap))
        return false;
    m_after = next->m_after;
    m_last = next->m_last;
    // Notches up and down again, or a goal typed back as it was: no step is left.
    setObsolete(SameDesign(m_before, m_after));
    return true;
}

void DesignStep::keepMarks(const std::vector<bool>& marks) {
    if (marks.size() == m_after.marks.size())
        m_after.marks = marks;
}
