// The Plots window's tuner coverage map, computed on a thread of its own so that a map of
// thousands of best-setting searches never holds up the event loop. Each request that differs
// from the last stops the map being computed and starts anew; the cache behind it recomputes
// only when the tuner, the frequency, the goal or the grid changed.
#pragma once

#include "core/tuner/coverage_map.hpp"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class CoverageRun : public QObject {
    Q_OBJECT

public:
    explicit CoverageRun(QObject* parent = nullptr);
    ~CoverageRun() override;

    // The map of tuner for request: nothing happens when it is the one last asked for.
    void request(const TTuner& tuner, const TCoverageRequest& request);
    // No map wanted any more; one being computed is stopped.
    void clear();

    // The map of the latest request once it is done, else null.
    const std::shared_ptr<const TCoverageMap>& map() const { return m_map; }
    // Why the latest request has no map (its figures out of range), else empty.
    const QString& error() const { return m_error; }
    bool computing() const { return m_computing; }
    // How many maps the cache has computed, and on which thread the last one was.
    int computed() const { return m_computed; }
    std::thread::id lastThread() const { return m_lastThread; }

signals:
    // The latest request's map, or its error, has come.
    void finished();

private:
    void take();

    struct Mail {
        std::uint64_t generation = 0;
        std::shared_ptr<const TCoverageMap> map;
        std::string error;
        int computed = 0;
        std::thread::id thread;
    };

    std::optional<std::pair<TTuner, TCoverageRequest>> m_asked;
    std::uint64_t m_generation = 0;
    std::shared_ptr<const TCoverageMap> m_map;
    QString m_error;
    bool m_computing = false;
    int m_computed = 0;
    std::thread::id m_lastThread;
    // Touched only by the one worker alive at a time; the join before the next one starts
    // hands it over.
    CoverageMapCache m_cache;
    std::mutex m_mailMutex;
    std::optional<Mail> m_mail; // guarded by m_mailMutex
    std::jthread m_worker;      // last, so that it is joined before what it uses goes
};
