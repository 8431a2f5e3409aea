// korvane-cli build: a topology command applied to a design, every match point counting as
// checked.
#include "cli_args.hpp"
#include "commands.hpp"
#include "design_input.hpp"
#include "network_text.hpp"

#include "core/files/design_file.hpp"
#include "core/synthesis/topologies.hpp"

#include <iostream>

namespace {

struct TopologyName {
    const char* name;
    int tag;
};

constexpr TopologyName topologyNames[] = {{"lpf", ttLpf},
                                          {"hpf", ttHpf},
                                          {"classic-pi", ttClassicPi},
                                          {"2stage-pi", ttTwoStagePi},
                                          {"2stage-hpf", ttTwoStageHpf}};

// The name must match a table entry exactly, case included. The list in the error text is written
// out by hand, so a new table row needs its name added there as well.
int topologyTag(const std::string& name) {
    for (const TopologyName& t : topologyNames)
        if (name == t.name)
            return t.tag;
    throw UsageError("unknown topology '" + name +
                     "' (lpf, hpf, classic-pi, 2stage-pi or 2stage-hpf)");
}

} // namespace

int BuildCommand(const std::vector<std::string>& argv) {
    const CliArgs args(argv, {"--goal", "-o"}, {});
    args.expectPositional(2, "a topology and one design file");
    const std::string& output = args.output("OUT.kelt");
    // The output option and the topology name are checked before the design is read, so a mistyped
    // command line is reported without opening a file.
    const int tag = topologyTag(args.positional()[0]);
    TDesign d = ReadDesignWithWarnings(args.positional()[1]);

    // With every point checked the first one is matched, as it is with none checked.
    const std::optional<TLCNetwork> built =
        BuildTopology(tag, d.points, {}, DesignGoalText(args, d), d.network);
    // An empty result leaves d.network as it was read; only a network that was built replaces it
    // and is printed.
    if (built) {
        d.network = *built;
        PrintNetwork(std::cout, d.network);
    } else {
        std::cout << "Network unchanged: the design has no match points.\n";
    }
    // Written in both cases, so the output file exists after a successful run even when no network
    // was built.
    WriteDesignFile(output, d);
    return 0;
}
