#include "feed_line_fold.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"

FeedLineFold FoldFeedLine(std::span<const TMatchPoint> points, std::span<const TLCItem> feedLine,
                          const TComponentSettings& settings, bool lossy) {
    FeedLineFold fold;
    fold.loads.reserve(points.size());
    fold.efficiency.assign(points.size(), 1.0);
    for (const TMatchPoint& p : points)
        fold.loads.push_back(p.z);
    if (feedLine.empty())
        return fold;
    try {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const TNetworkResponse r =
                NetworkResponse(points[i].z, feedLine, points[i].freq, settings);
            if (lossy && !r.efficiency)
                ThrowFp(r.efficiencyFault);
            fold.loads[i] = r.zin;
            if (lossy)
                fold.efficiency[i] = *r.efficiency;
        }
        fold.elements = feedLine.size();
    } catch (const AppError&) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            fold.loads[i] = points[i].z;
            fold.efficiency[i] = 1.0;
        }
    }
    return fold;
}
