#include "version_info.hpp"

namespace {

constexpr int VersionResourceId = 1;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

const TResource* findResource(const TModule& module, TResourceType type, int id) {
    for (const TResource& r : module.resources)
        if (r.type == type && r.id == id)
            return &r;
    return nullptr;
}

} // namespace

bool ReadVersionInfo(TModuleHandle instance, TVSFixedFileInfo& info) {
    const TModule& module = instance ? *instance : ProgramModule();
    const TResource* resource = findResource(module, TResourceType::Version, VersionResourceId);
    if (!resource)
        return false;
    const std::span<const std::uint8_t> block = resource->data;
    // The root block of the version resource is the fixed file information itself.
    if (block.size() != FixedFileInfoSize)
        return false;
    const std::uint8_t* p = block.data();
    std::uint32_t* const fields[] = {
        &info.signature,        &info.strucVersion,     &info.fileVersionMS, &info.fileVersionLS,
        &info.productVersionMS, &info.productVersionLS, &info.fileFlagsMask, &info.fileFlags,
        &info.fileOS,           &info.fileType,         &info.fileSubtype,   &info.fileDateMS,
        &info.fileDateLS};
    static_assert(sizeof fields / sizeof fields[0] * 4 == FixedFileInfoSize);
    for (std::uint32_t* field : fields) {
        *field = le32(p);
        p += 4;
    }
    return true;
}

std::string VersionText(const TVSFixedFileInfo& info) {
    return std::to_string(info.fileVersionMS >> 16) + "." +
           std::to_string(info.fileVersionMS & 0xFFFF) + "." +
           std::to_string(info.fileVersionLS >> 16);
}
