// korvane-cli bandwidth: for each band of the design's match points, the RLC that fits the load
// there and the best SWR any lossless network can hold over the whole band. The columns after
// swr_bound came later, so that a reader of the first nine keeps reading them where they were.
#include "cli_args.hpp"
#include "commands.hpp"
#include "design_input.hpp"

#include "core/files/design_file.hpp"
#include "core/model/number_text.hpp"
#include "core/response/bandwidth_bound.hpp"

#include <iostream>
#include <optional>

int BandwidthCommand(const std::vector<std::string>& argv) {
    const CliArgs args(argv, {"--load"}, {});
    args.expectPositional(1, "one design file");
    const TDesign design = ReadDesignWithWarnings(args.positional()[0]);
    if (design.points.empty())
        throw AppError("The design has no match points: the bands are made of them");
    const std::optional<LoadCurve> curve = MeasuredCurve(args, design);
    const std::vector<BandBound> bounds =
        BandBounds(design.points, curve ? &*curve : nullptr, design.network);
    if (!bounds.empty() && bounds.front().basis != BoundBasis::Load)
        std::cerr << "The loads are taken through the design's feed line, as the matching network "
                     "in front of it sees them.\n";

    std::string csv = "band_from_hz;band_to_hz;samples;model;r_ohm;l_h;c_f;q;swr_bound;"
                      "r_slope_ohm_per_hz;r_at_hz;bound_for\n";
    for (const BandBound& b : bounds) {
        csv += FloatToStr(b.from) + ';' + FloatToStr(b.to) + ';' + std::to_string(b.samples) + ';' +
               RlcModelName(b.fit.model);
        if (b.known()) {
            for (const double v : {b.fit.r, b.fit.l, b.fit.c, b.q, b.swr, b.fit.rSlope})
                csv += ';' + FloatToStr(v);
            // r_ohm is R at r_at_hz for the linear-R models; a fixed R holds at every frequency.
            const bool linear =
                b.fit.model == RlcModel::SeriesLinearR || b.fit.model == RlcModel::ParallelLinearR;
            csv += ';' + (linear ? FloatToStr(b.fit.rFreq) : std::string()) + ";lossless network";
            if (b.basis == BoundBasis::FeedPointBehindLosslessLine)
                std::cerr << FloatToStr(b.from) << " to " << FloatToStr(b.to)
                          << " Hz: through the feed line the load fits no RLC; the RLC and the "
                             "bound are the feed point's, which the lossless line only adds "
                             "to\n";
        } else {
            csv += ";;;;;;;;";
            std::cerr << FloatToStr(b.from) << " to " << FloatToStr(b.to)
                      << " Hz: no bound known: " << b.noBound << "\n";
        }
        csv += '\n';
    }
    std::cout << csv;
    return 0;
}
