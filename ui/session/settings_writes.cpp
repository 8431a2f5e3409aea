#include "settings_writes.hpp"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Reader {
    QPointer<QObject> owner;
    std::function<void()> stop;
};

// Only the user-interface thread registers and writes, so no lock is needed.
std::vector<Reader>& readers() {
    static std::vector<Reader> list;
    return list;
}

} // namespace

void RegisterSettingsReader(QObject& owner, std::function<void()> stop) {
    readers().push_back({&owner, std::move(stop)});
}

void WriteComponentSettings(const std::function<void(TComponentSettings&)>& write) {
    std::vector<Reader>& list = readers();
    std::erase_if(list, [](const Reader& r) { return r.owner.isNull(); });
    for (const Reader& r : list)
        r.stop();
    write(Settings);
}
