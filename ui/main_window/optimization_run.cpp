#include "optimization_run.hpp"

#include "alternatives_box.hpp"
#include "match_form.hpp"
#include "match_point_view.hpp"
#include "progress_dialog.hpp"
#include "run_note.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/app/workers.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/model/errors.hpp"
#include "core/model/impossible_values.hpp"
#include "core/model/number_text.hpp"
#include "core/search/goal_standing.hpp"
#include "core/search/optimizer.hpp"
#include "core/search/run_end.hpp"
#include "core/search/run_search.hpp"
#include "core/search/search_points.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::optional<std::uint64_t> runSeed;

// One run. The worker thread only queues its reports and, at its end, the result; everything
// else happens on the user-interface thread, which takes the reports in the order they were
// made. Each report is announced by a queued call; the reports themselves travel through a
// queue under a std::mutex, which ThreadSanitizer can follow where it cannot see into Qt.
class OptimizationRun : public QObject {
public:
    OptimizationRun(TMatchForm& form, const TSearchPoints& searched, double r0,
                    const TComponentSettings& settings, WorkerPool& pool);
    ~OptimizationRun() override;
    OptimizationRun(const OptimizationRun&) = delete;
    OptimizationRun& operator=(const OptimizationRun&) = delete;

    static OptimizationRun* active() { return activeRun; }

    // Starts the worker and waits for its end in the event loop, then applies the final
    // network and refreshes the window. Returns the error that ended the run, if one did, or
    // the note that a "Thorough" run could search no shape.
    std::exception_ptr exec();
    // Asks the worker to stop at the start of its next try.
    void requestStop() { m_worker.request_stop(); }
    // Whether the application was told to quit while the run lasted.
    bool quitRequested() const { return m_quitRequested; }
    // Whether the run's time limit (RunTimeLimit of its settings) stopped it.
    bool timedOut() const { return m_timedOut; }
    // A "Thorough" run's best worst SWR for each element count (CountBestsText); empty if none.
    const std::string& countNote() const { return m_countNote; }

protected:
    // Holds back the application's quit (the session's end) until the run has stopped.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Report {
        std::optional<TLCNetwork> network; // a new best network; none for progress only
        std::int32_t tries = 0;
    };

    // Worker thread.
    void work(TSearchRequest request);
    void handOver(Report report);
    void handOverEnd(std::optional<TLCNetwork> final, std::exception_ptr error);
    // User-interface thread.
    void takeReports();
    std::optional<Report> nextReport();
    void apply(const Report& report);
    // Where the user watches a run without touching the strip: the plots' status line and the
    // strip's tooltip.
    void showStanding(const QString& lead);

    static inline OptimizationRun* activeRun = nullptr;

    TMatchForm& m_form;
    const TSearchPoints& m_searched;         // the points and, over the whole band, the samples
    const std::vector<TMatchPoint> m_points; // mp: what the worker searches
    const double m_r0;
    const TComponentSettings m_settings; // as they were when the run started
    WorkerPool& m_pool;
    Clock::time_point m_start; // tm
    int m_solutions = 0;       // snum
    bool m_taking = false;
    bool m_ended = false;
    bool m_quitRequested = false;
    bool m_timedOut = false;
    std::string m_countNote;

    std::mutex m_mutex;
    // Guarded by m_mutex: what the worker has handed over and the user-interface thread not
    // yet taken, and the worker's end with its result. The result and error are read only
    // after the worker has been joined, when nothing writes them any more.
    std::deque<Report> m_reports;
    bool m_workerEnded = false;
    std::optional<TLCNetwork> m_workerResult;
    std::exception_ptr m_workerError;
    std::vector<TLCNetwork> m_workerAlternatives; // a "Thorough" run's; read after the join
    bool m_workerAtGoal = false;                  // whether they reached the goal; likewise
    bool m_workerTimedOut = false;                // likewise
    std::string m_workerCountNote;                // likewise

    std::jthread m_worker; // last: stopped and joined before anything it uses goes away
};

OptimizationRun::OptimizationRun(TMatchForm& form, const TSearchPoints& searched, double r0,
                                 const TComponentSettings& settings, WorkerPool& pool)
    : m_form(form), m_searched(searched), m_points(searched.searched), m_r0(r0),
      m_settings(settings), m_pool(pool) {
    activeRun = this;
}

OptimizationRun::~OptimizationRun() {
    QCoreApplication::instance()->removeEventFilter(this);
    activeRun = nullptr;
}

bool OptimizationRun::eventFilter(QObject* watched, QEvent* event) {
    if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
        return false;
    // Quitting now would close the windows under the running worker: stop it first.
    m_quitRequested = true;
    requestStop();
    return true;
}

std::exception_ptr OptimizationRun::exec() {
    QCoreApplication::instance()->installEventFilter(this);
    m_start = Clock::now();
    TSearchRequest request;
    request.method = m_settings.SearchMethod;
    request.start = m_form.session().network();
    request.r0 = m_r0;
    request.settings = m_settings;
    request.options.seed = runSeed;
    if (const double limit = m_settings.RunTimeLimit; limit > 0)
        request.options.deadline = TDeadline::After(std::chrono::duration<double>(limit));
    request.alternatives = AlternativesBox::MaxOffered;
    showStanding(QStringLiteral("Optimizing, start: "));
    m_worker = std::jthread(
        [this](std::stop_token stop, TSearchRequest request) {
            request.points = m_points;
            request.stop = std::move(stop);
            work(std::move(request));
        },
        std::move(request));
    // Window events and hand-overs wake this loop; between them the thread sleeps.
    while (!m_ended) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (ProgressAborted())
            requestStop();
    }
    m_worker.join(); // the worker's result and error are settled from here on
    m_timedOut = m_workerTimedOut;
    m_countNote = std::move(m_workerCountNote);
    DesignSession& session = m_form.session();
    TLCNetwork final = m_workerResult ? std::move(*m_workerResult) : session.network();
    if (!m_workerAlternatives.empty()) {
        // Summarized over what the run searched: over the whole band, the samples too.
        m_form.cbAlternatives->offer(std::move(m_workerAlternatives), m_points, m_r0, m_settings,
                                     m_workerAtGoal);
        m_form.cbAlternatives->keepFor(session.points());
    }
    // Shown like every network of the run; the run's one step comes when it has ended.
    session.setNetwork(std::move(final), NoStep);
    return m_workerError;
}

void OptimizationRun::work(TSearchRequest request) {
    std::optional<TLCNetwork> result;
    std::exception_ptr error;
    try {
        request.callback = [this](const TLCNetwork* best, std::int32_t tries) {
            handOver({best ? std::optional<TLCNetwork>(*best) : std::nullopt, tries});
        };
        TSearchResult found = RunSearch(request, m_pool);
        // The tuned start is still the run's result; the message says why it is all.
        if (!found.noShapeText.empty())
            error = std::make_exception_ptr(AppError(found.noShapeText));
        {
            const std::lock_guard lock(m_mutex);
            m_workerAtGoal = found.alternativesAtGoal;
            m_workerAlternatives = std::move(found.alternatives);
            m_workerTimedOut = found.timedOut;
            m_workerCountNote = CountBestsText(found.countBests);
        }
        result = std::move(found.network);
    } catch (...) {
        error = std::current_exception();
    }
    handOverEnd(std::move(result), std::move(error));
}

void OptimizationRun::handOver(Report report) {
    const std::lock_guard lock(m_mutex);
    m_reports.push_back(std::move(report));
    QMetaObject::invokeMethod(this, &OptimizationRun::takeReports, Qt::QueuedConnection);
}

void OptimizationRun::handOverEnd(std::optional<TLCNetwork> final, std::exception_ptr error) {
    const std::lock_guard lock(m_mutex);
    m_workerEnded = true;
    m_workerResult = std::move(final);
    m_workerError = std::move(error);
    QMetaObject::invokeMethod(this, &OptimizationRun::takeReports, Qt::QueuedConnection);
}

void OptimizationRun::takeReports() {
    // A hand-over processes window messages and may let the next call in; the outer call
    // takes its report, so the order stays that of the worker.
    if (m_taking)
        return;
    m_taking = true;
    while (const std::optional<Report> report = nextReport())
        RunGuarded([&] { apply(*report); });
    m_taking = false;
}

std::optional<OptimizationRun::Report> OptimizationRun::nextReport() {
    const std::lock_guard lock(m_mutex);
    if (m_reports.empty()) {
        // Every report has been applied; the end, if there is one, comes after them.
        if (m_workerEnded)
            m_ended = true;
        return std::nullopt;
    }
    Report report = std::move(m_reports.front());
    m_reports.pop_front();
    return report;
}

void OptimizationRun::apply(const Report& report) {
    if (report.network && !report.network->empty()) {
        m_form.session().setNetwork(*report.network, NoStep);
        ++m_solutions;
        showStanding(QStringLiteral("Optimizing, best so far: "));
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_start);
    ProgressSetText(
        QString::fromStdString(OptimizeProgressText(m_solutions, report.tries, elapsed)));
}

QString standingText(const QString& lead, const TLCNetwork& network, const TSearchPoints& searched,
                     double r0, const TComponentSettings& settings) {
    try {
        return lead + QString::fromStdString(RunStandingText(network, searched, r0, settings));
    } catch (const AppError&) {
        return {}; // the list shows the fault
    }
}

void OptimizationRun::showStanding(const QString& lead) {
    const QString text =
        standingText(lead, m_form.session().network(), m_searched, m_r0, m_settings);
    m_form.session().setRunStatus(text);
    ProgressSetToolTip(text);
}

// Closes the progress window when the run is over, however it ends.
struct ProgressCloser {
    ProgressCloser() = default;
    ~ProgressCloser() { ProgressClose(); }
    ProgressCloser(const ProgressCloser&) = delete;
    ProgressCloser& operator=(const ProgressCloser&) = delete;
};

// A run that Stop or the time limit ended short of the goal: the worst SWR it reached, under
// what the note said before the run.
// The end's note below what the note said while the run lasted, one line per note of the end.
void showEndNote(TMatchForm& form, QString text, const TRunEnd& end, QPoint at) {
    for (const std::string& note : end.notes)
        text += QLatin1Char('\n') + QString::fromStdString(note);
    if (const QLabel* before = RunNoteWindow(); before && before->isVisible())
        text = before->text() + QLatin1Char('\n') + text;
    ShowRunNote(form, form.session(), text, at);
}

void showStoppedShort(TMatchForm& form, const TRunEnd& end, bool timedOut, QPoint at) {
    QString text = !end.knownLead.empty()
                       ? QString::fromStdString(end.knownLead) + QStringLiteral(": worst SWR ")
                   : timedOut ? QStringLiteral("The time limit ended the run: best worst SWR ")
                              : QStringLiteral("Stopped: best worst SWR ");
    text += QString::fromStdString(FormatFloat("#0.00", end.worstSwr));
    showEndNote(form, text, end, at);
}

// A goal reached with something the user must still know of the network.
void showReachedWithNotes(TMatchForm& form, const TRunEnd& end, QPoint at) {
    showEndNote(form,
                QStringLiteral("Goal reached: worst SWR ") +
                    QString::fromStdString(FormatFloat("#0.00", end.worstSwr)),
                end, at);
}

} // namespace

double SwrWeightFromTrackBar(int position) {
    return position * 5 / 100.0 + 2;
}

int TrackBarFromSwrWeight(double weight) {
    const double position = std::round((weight - 2) * 20);
    return position >= 100 ? 100 : position > 0 ? static_cast<int>(position) : 0;
}

void RunOptimization(TMatchForm& form) {
    if (OptimizationRunning())
        return; // the windows are disabled while a run lasts; nothing can start a second one
    DesignSession& session = form.session();
    // The weight is the track bar's, which the design's already is: no change of the user's.
    TComponentSettings weighted = session.settings();
    weighted.SwrWeight = SwrWeightFromTrackBar(form.tbSWRNu->value());
    session.setSettings(weighted, NoStep);
    std::vector<TMatchPoint> mp;
    std::vector<std::size_t> rows; // the list row of each point in mp
    for (std::size_t i = 0; i < session.points().size(); ++i)
        if (session.isChecked(i)) {
            mp.push_back(session.points()[i]);
            rows.push_back(i);
        }
    if (mp.empty())
        throw AppError("You need check points for run optimization");
    std::vector<std::int32_t> freqs;
    for (const TMatchPoint& p : mp)
        freqs.push_back(p.freq);
    const double r0 = StrToFloat(session.goalText());
    // Said at once rather than after a run that waits for Stop with nothing to show.
    if (const std::string nothing = NothingToSearchText(session.network(), session.settings(),
                                                        session.settings().SearchMethod);
        !nothing.empty())
        throw AppError(nothing);
    form.cbAlternatives->withdraw(); // they belong to the run before
    // Crossed limits do not stop a run: they may be what the user meant. The note says why the
    // run will not tune with them.
    form.showLimitsNote(QString::fromStdString(OptimizerLimitsNote(session.settings())));

    // The strip covers the row of buttons under the list.
    const QWidget& list = *form.tvMatchPoints;
    const QPoint topLeft = form.mapToGlobal(QPoint(0, list.y() + list.height() - 2));
    ProgressShow(QStringLiteral("Optimization"), topLeft.x(), topLeft.y(), QStringLiteral("Stop"),
                 form.width());
    // Told now, before the wait: no network reaches the goal over a band whose bound is above it.
    const TSmallProgressDlgForm* strip = ProgressWindow();
    const QPoint noteAt(topLeft.x(),
                        strip ? strip->frameGeometry().bottom() + 4 : topLeft.y() + 40);
    const QString unreachable =
        UnreachableGoalNote(mp, session.measuredCurve(), OptimizeGoalSwr, session.network());
    if (unreachable.isEmpty())
        CloseRunNote();
    else
        ShowRunNote(form, session, unreachable, noteAt);
    // Where the note goes at the end, from where the window is then: the user may move it.
    const QPoint noteFromForm = noteAt - form.mapToGlobal(QPoint(0, 0));
    std::exception_ptr error;
    bool quit = false;
    bool timedOut = false;
    std::string countNote;
    const std::vector<TMatchPoint> points = mp;
    // Over the whole band, the measured curve's samples between the points are searched too.
    const TSearchPoints searched =
        SearchPoints(mp, session.measuredCurve(), session.settings().MatchOverBand);
    {
        const ProgressCloser closer;
        OptimizationRun run(form, searched, r0, session.settings(), Workers());
        error = run.exec();
        quit = run.quitRequested();
        timedOut = run.timedOut();
        countNote = run.countNote();
    }
    if (quit) {
        // The session's quit, held back while the run stopped, goes on now that it has.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        return;
    }
    if (!error) {
        // The plots keep the end's standing until the design changes.
        TRunEnd end;
        try {
            end = JudgeRunEnd(session.network(), searched, r0, session.settings(),
                              session.measuredCurve());
            if (!countNote.empty())
                end.notes.push_back(countNote);
        } catch (const AppError&) {
            session.setRunStatus({}); // the list shows the fault
            return;
        }
        const QString lead =
            end.goalReached          ? QStringLiteral("Goal reached: ")
            : !end.knownLead.empty() ? QString::fromStdString(end.knownLead) + QStringLiteral(": ")
            : timedOut               ? QStringLiteral("The time limit ended the run, best reached")
                                     : QStringLiteral("Stopped, best reached");
        // Over the whole band the notes that follow give the band's figures.
        const QString at = end.goalReached || !end.knownLead.empty() ? QString()
                           : searched.overBand && !searched.bands.empty()
                               ? QStringLiteral(" at the points: ")
                               : QStringLiteral(": ");
        QString status = lead + at + QString::fromStdString(GoalStandingText(end.standing, points));
        for (const std::string& note : end.notes)
            status += QLatin1Char(' ') + QString::fromStdString(note);
        session.setRunStatus(status);
        const QPoint noteAt = form.mapToGlobal(QPoint(0, 0)) + noteFromForm;
        if (!end.goalReached)
            showStoppedShort(form, end, timedOut, noteAt);
        else if (!end.notes.empty())
            showReachedWithNotes(form, end, noteAt);
        return;
    }
    session.setRunStatus({});
    try {
        std::rethrow_exception(error);
    } catch (const MatchPointFault& fault) {
        const std::size_t i = fault.pointIndex();
        if (i >= searched.pointCount)
            throw AppError(SampleFaultText(fault, searched, i));
        throw AppError(OptimizeFaultText(fault, rows.at(i) + 1, freqs.at(i)));
    }
}

void StopOptimization() {
    if (OptimizationRun* run = OptimizationRun::active())
        run->requestStop();
}

bool OptimizationRunning() {
    return OptimizationRun::active() != nullptr;
}

void SetOptimizationSeed(std::optional<std::uint64_t> seed) {
    runSeed = seed;
}
