/*
 * Checks that version information is found in a module's resources, read into a structure and
 * turned into text. Tests build 52-byte records with record(), put them into modules as resources
 * of varying type, id and size, and pass the modules to ReadVersionInfo and the result to
 * VersionText. Two tests use the program's own module instead and expect what the KORVANE_VERSION
 * macros say. The failure cases start from a structure filled with a marker value, so that a
 * partial write is seen.
 */
#include "ui/app/version_info.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first whatever the host's byte order: 0xFEEF04BD is stored as BD 04 EF FE.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A fixed file-information record as the resource holds it.
std::vector<std::uint8_t> record(unsigned major, unsigned minor, unsigned release, unsigned build) {
    const std::uint32_t ms = major << 16 | minor;
    const std::uint32_t ls = release << 16 | build;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word :
         {0xFEEF04BDu, 0x00010000u, ms, ls, ms, ls, 0x3Fu, 0u, 0u, 1u, 0u, 0u, 0u})
        putLe32(bytes, word);
    return bytes;
}

// Every field set, so that any write by a failing read would show.
TVSFixedFileInfo sentinel() {
    constexpr std::uint32_t x = 0xA5A5A5A5;
    return {x, x, x, x, x, x, x, x, x, x, x, x, x};
}

} // namespace

TEST(VersionInfo, ProgramEmbedsTheProjectVersionAsResourceOne) {
    const std::vector<std::uint8_t> expected =
        record(KORVANE_VERSION_MAJOR, KORVANE_VERSION_MINOR, KORVANE_VERSION_RELEASE,
               KORVANE_VERSION_BUILD);
    const TModule& module = ProgramModule();
    ASSERT_EQ(module.resources.size(), 1u);
    const TResource& r = module.resources[0];
    EXPECT_EQ(r.type, TResourceType::Version);
    EXPECT_EQ(r.id, 1);
    // A wrong size must end the test here: std::equal takes as many bytes from expected as r.data
    // has, and expected holds 52.
    ASSERT_EQ(r.data.size(), 52u);
    EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), expected.begin()));
}

TEST(VersionInfo, ReadsTheProgramsOwnRecordThroughANullHandle) {
    TVSFixedFileInfo info;
    ASSERT_TRUE(ReadVersionInfo(nullptr, info));
    EXPECT_EQ(info.signature, 0xFEEF04BDu);
    EXPECT_EQ(info.strucVersion, 0x00010000u);
    // The braces make the macro unsigned before the shift, and << binds tighter than |, so the
    // minor number fills the low half.
    EXPECT_EQ(info.fileVersionMS, unsigned{KORVANE_VERSION_MAJOR} << 16 | KORVANE_VERSION_MINOR);
    EXPECT_EQ(info.fileVersionLS, unsigned{KORVANE_VERSION_RELEASE} << 16 | KORVANE_VERSION_BUILD);
    EXPECT_EQ(info.productVersionMS, info.fileVersionMS);
    EXPECT_EQ(info.productVersionLS, info.fileVersionLS);
    EXPECT_EQ(info.fileType, 1u);
    EXPECT_EQ(VersionText(info), std::to_string(KORVANE_VERSION_MAJOR) + "." +
                                     std::to_string(KORVANE_VERSION_MINOR) + "." +
                                     std::to_string(KORVANE_VERSION_RELEASE));
}

TEST(VersionInfo, TextIsMajorMinorReleaseOfTheFileVersion) {
    struct Case {
        unsigned major, minor, release, build;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 0, 0, "1.1.0"},
        {2, 10, 3, 7, "2.10.3"}, // each half in its place, the build left out
        {0, 9, 12, 400, "0.9.12"},
        {65535, 65535, 65535, 65535, "65535.65535.65535"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = record(c.major, c.minor, c.release, c.build);
        const TResource resources[] = {{TResourceType::Version, 1, bytes}};
        const TModule module{resources};
        TVSFixedFileInfo info;
        ASSERT_TRUE(ReadVersionInfo(&module, info)) << c.text;
        EXPECT_EQ(VersionText(info), c.text);
    }
}

TEST(VersionInfo, FindsResourceOneOfTheVersionTypeOnly) {
    const std::vector<std::uint8_t> other = record(9, 9, 9, 9);
    const std::vector<std::uint8_t> mine = record(3, 4, 5, 6);
    // Both decoys come before the match and carry 9.9.9: a search by id alone would stop at the
    // first, one by type alone at the second.
    const TResource resources[] = {{TResourceType::RCData, 1, other},
                                   {TResourceType::Version, 2, other},
                                   {TResourceType::Version, 1, mine}};
    const TModule module{resources};
    TVSFixedFileInfo info;
    ASSERT_TRUE(ReadVersionInfo(&module, info));
    EXPECT_EQ(VersionText(info), "3.4.5");
}

TEST(VersionInfo, FailsWithoutTouchingInfoWhenTheRecordIsMissingOrMisSized) {
    // The two bad lengths are 51 and 53 bytes, one off either way, so the size must match exactly
    // and not merely suffice.
    std::vector<std::uint8_t> shortRecord = record(1, 1, 0, 0);
    shortRecord.pop_back();
    std::vector<std::uint8_t> longRecord = record(1, 1, 0, 0);
    longRecord.push_back(0);
    const std::vector<std::uint8_t> good = record(1, 1, 0, 0);

    // Each resource here is wrong in one respect only. The record in this one is good, so the type
    // alone must cause the refusal.
    const TResource wrongType[] = {{TResourceType::RCData, 1, good}};
    const TResource wrongId[] = {{TResourceType::Version, 2, good}};
    const TResource tooShort[] = {{TResourceType::Version, 1, shortRecord}};
    const TResource tooLong[] = {{TResourceType::Version, 1, longRecord}};
    const TResource empty[] = {{TResourceType::Version, 1, {}}};
    const TModule modules[] = {TModule{},         TModule{wrongType}, TModule{wrongId},
                               TModule{tooShort}, TModule{tooLong},   TModule{empty}};
    for (const TModule& module : modules) {
        TVSFixedFileInfo info = sentinel();
        EXPECT_FALSE(ReadVersionInfo(&module, info));
        EXPECT_EQ(info, sentinel());
    }
}
