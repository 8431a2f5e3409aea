// korvane-cli export-csv and export-png, run as a user would: the files they write, the
// picture against the window's own drawing, and that only export-png needs Qt's GUI.
#include "cli_runner.hpp"
#include "tests/support/test_elements.hpp"

#include "core/design_file.hpp"
#include "core/text_file.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef KORVANE_CLI_PNG
#include "ui/element_pictures.hpp"
#include "ui/fonts.hpp"
#include "ui/schematic_picture.hpp"
#include "ui/schematic_view.hpp"

#include <QImage>
#endif

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const TLCNetwork Network = {element(ctSeries, xtInductor, 4.7e-7),
                            element(ctParallel, xtCapacitor, 2.2e-10, true)};
const std::vector<TMatchPoint> Points = {{14200000, {50, -12.5}}, {7100000, {12.5, 4.7e-12}}};

// A design file in the test's temporary folder.
std::string writeDesign(const char* name) {
    const std::string path = ::testing::TempDir() + name;
    WriteDesignFile(path, Network, Points);
    return path;
}

// Sets or removes an environment variable for the lifetime of this object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(CliExport, CsvHoldsTheMatchPoints) {
    const std::string design = writeDesign("export_csv.kelt");
    const std::string out = ::testing::TempDir() + "export.csv";
    const CliResult r = RunCli({"export-csv", design, "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(slurp(out), "14200000;50;-12.5\r\n7100000;12.5;4.7E-12\r\n");
    EXPECT_EQ(r.out, "Wrote 2 match points to " + out + "\n");
}

// The export commands this build has: export-png comes with the desktop program's library.
const std::vector<std::string> ExportCommands = {
    "export-csv",
#ifdef KORVANE_CLI_PNG
    "export-png",
#endif
};

TEST(CliExport, ErrorsAndUsage) {
    const std::string design = writeDesign("export_errors.kelt");
    const CliResult help = RunCli({"--help"});
    for (const std::string& command : ExportCommands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(RunCli({command, design}).exitCode, 2) << "no -o";
        EXPECT_EQ(RunCli({command, "-o", "x"}).exitCode, 2) << "no design";
        EXPECT_EQ(RunCli({command, design, design, "-o", "x"}).exitCode, 2);
        const CliResult missing = RunCli({command, "/nonexistent/x.kelt", "-o", "/tmp/x"});
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(missing.err,
                  "Cannot open file \"/nonexistent/x.kelt\". No such file or directory\n");
        const CliResult unwritable = RunCli({command, design, "-o", "/nonexistent/out"});
        EXPECT_EQ(unwritable.exitCode, 1);
        EXPECT_EQ(unwritable.err.rfind("Cannot create file \"/nonexistent/out\". ", 0), 0u)
            << unwritable.err;
        const std::string usage = command + " DESIGN.kelt -o OUT." + command.substr(7);
        EXPECT_NE(help.out.find(usage), std::string::npos) << usage;
    }
}

#ifdef KORVANE_CLI_PNG

// Width, height, bit depth and colour type from the PNG header.
std::array<unsigned, 4> pngHeader(const std::string& bytes) {
    if (bytes.size() < 26 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {};
    auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20), static_cast<unsigned char>(bytes[24]),
            static_cast<unsigned char>(bytes[25])};
}

TEST(CliExport, PngIsTheWindowsPictureAndNeedsNoDisplay) {
    const std::string design = writeDesign("export_png.kelt");
    const std::string out = ::testing::TempDir() + "export.png";
    std::remove(out.c_str());
    {
        // No platform chosen and no display to use.
        const ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
        const ScopedEnv display("DISPLAY", nullptr);
        const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        const CliResult r = RunCli({"export-png", design, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "Wrote the 188 x 153 schematic to " + out + "\n");
    }
    const std::string bytes = slurp(out);
    EXPECT_EQ(pngHeader(bytes), (std::array<unsigned, 4>{188, 153, 8, 2})) << "RGB, 8 bits";
    const QImage written = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                            static_cast<int>(bytes.size()), "PNG");
    const QImage drawn =
        RenderSchematic(schematic::SizeFor(2), TahomaFont(8), Network, ElementPictures::standard());
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB888), drawn);
}

TEST(CliExport, EmptyNetworkIsTheBareSchematic) {
    const std::string design = ::testing::TempDir() + "export_empty.kelt";
    WriteDesignFile(design, {}, {});
    const std::string out = ::testing::TempDir() + "export_empty.png";
    const CliResult r = RunCli({"export-png", design, "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(pngHeader(slurp(out)), (std::array<unsigned, 4>{40, 153, 8, 2}));
}

TEST(CliExport, OtherCommandsNeverStartTheGui) {
    // A platform that cannot start here would abort any command that opened Qt's GUI.
    const ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    const ScopedEnv display("DISPLAY", nullptr);
    const std::string design = writeDesign("export_nogui.kelt");
    EXPECT_EQ(RunCli({"eval", design}).exitCode, 0);
    EXPECT_EQ(RunCli({"export-csv", design, "-o", ::testing::TempDir() + "nogui.csv"}).exitCode, 0);
    EXPECT_NE(RunCli({"export-png", design, "-o", ::testing::TempDir() + "nogui.png"}).exitCode, 0)
        << "the platform asked for is the one used";
}

#endif

} // namespace
