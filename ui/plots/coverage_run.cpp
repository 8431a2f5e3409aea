#include "coverage_run.hpp"

#include "ui/app/workers.hpp"

#include <exception>

CoverageRun::CoverageRun(QObject* parent) : QObject(parent) {}

CoverageRun::~CoverageRun() {
    m_worker = std::jthread();
}

void CoverageRun::clear() {
    ++m_generation;
    m_worker = std::jthread();
    m_asked.reset();
    m_map.reset();
    m_error.clear();
    m_computing = false;
}

void CoverageRun::request(const TTuner& tuner, const TCoverageRequest& request) {
    if (m_asked && m_asked->first == tuner && m_asked->second == request)
        return;
    const std::uint64_t generation = ++m_generation;
    // A stopped map is not kept by the cache, so the next request computes it whole.
    m_worker = std::jthread();
    m_asked.emplace(tuner, request);
    m_map.reset();
    m_error.clear();
    m_computing = true;
    m_worker =
        std::jthread([this, generation, tuner, request, &pool = Workers()](std::stop_token stop) {
            Mail mail;
            mail.generation = generation;
            mail.thread = std::this_thread::get_id();
            try {
                const TCoverageMap& map = m_cache.get(tuner, request, pool, stop);
                if (map.stopped || stop.stop_requested())
                    return;
                mail.map = std::make_shared<const TCoverageMap>(map);
            } catch (const std::exception& e) {
                mail.error = e.what();
            }
            mail.computed = m_cache.computed();
            {
                const std::lock_guard lock(m_mailMutex);
                m_mail = std::move(mail);
            }
            // Queued to this object: dropped if it has gone by then.
            QMetaObject::invokeMethod(this, &CoverageRun::take, Qt::QueuedConnection);
        });
}

void CoverageRun::take() {
    std::optional<Mail> mail;
    {
        const std::lock_guard lock(m_mailMutex);
        mail.swap(m_mail);
    }
    if (!mail || mail->generation != m_generation)
        return;
    m_computing = false;
    m_map = std::move(mail->map);
    m_error = QString::fromStdString(mail->error);
    m_computed = mail->computed;
    m_lastThread = mail->thread;
    emit finished();
}
