#include "analyzer/nec_runner.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder only this user can enter, removed with everything in it.
class PrivateFolder {
public:
    PrivateFolder() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        std::string pattern = (base / "korvane-nec-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw AppError("Cannot make a temporary folder for nec2c in " + base.string() + ": " +
                           std::strerror(errno));
        m_path = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    std::string file(const char* name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// The started child; ended with SIGKILL and reaped if it is still there when this goes.
class Child {
public:
    explicit Child(pid_t pid) : m_pid(pid) {
        m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    }
    ~Child() {
        if (m_pid > 0)
            kill();
        if (m_pidfd >= 0)
            close(m_pidfd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits up to `timeout` for the child to end; its wait status once it has.
    std::optional<int> wait(std::chrono::milliseconds timeout) {
        if (m_pidfd >= 0) {
            pollfd p{m_pidfd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(timeout.count()));
        }
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return status;
        }
        if (m_pidfd < 0) // no process descriptor to wait on: sleep instead
            usleep(static_cast<useconds_t>(timeout.count() * 1000));
        return std::nullopt;
    }

    // The whole process group: an engine wrapped in a script takes its children along.
    void kill() {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    pid_t m_pid;
    int m_pidfd = -1;
};

// Reads what has been added to a file since the last call.
class GrowingFile {
public:
    explicit GrowingFile(std::string path) : m_path(std::move(path)) {}
    ~GrowingFile() {
        if (m_fd >= 0)
            close(m_fd);
    }
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    // Appends the new bytes to `text`; whether there were any.
    bool readMore(std::string& text) {
        if (m_fd < 0)
            m_fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        bool grew = false;
        char buf[65536];
        while (true) {
            const ssize_t n = read(m_fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return grew;
            text.append(buf, static_cast<std::size_t>(n));
            grew = true;
        }
    }

private:
    std::string m_path;
    int m_fd = -1;
};

std::string readAll(const std::string& path) {
    std::string text;
    GrowingFile file(path);
    file.readMore(text);
    return text;
}

class SpawnSetup {
public:
    SpawnSetup(const std::string& errPath) {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attr);
        posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, 2, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The calling thread may block signals (a worker often does); the engine must not
        // inherit that, nor an ignored SIGPIPE or SIGINT.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGFPE, SIGSEGV})
            sigaddset(&defaults, s);
        posix_spawnattr_setsigmask(&m_attr, &none);
        posix_spawnattr_setsigdefault(&m_attr, &defaults);
        // A group of its own, so that ending it ends whatever it started.
        posix_spawnattr_setpgroup(&m_attr, 0);
        posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attr() const { return &m_attr; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attr;
};

std::string seconds(std::chrono::milliseconds d) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d.count() / 1000.0);
    return ec == std::errc{} ? std::string(buf, end) : std::to_string(d.count() / 1000);
}

} // namespace

NecEngineRun RunNecEngine(const std::string& deck, std::stop_token stop,
                          const NecReportWatch& watch, const NecRunnerOptions& options) {
    if (stop.stop_requested())
        throw NecStopped();
    const PrivateFolder folder;
    const std::string deckPath = folder.file("deck.nec");
    const std::string reportPath = folder.file("report.out");
    const std::string errPath = folder.file("stderr.txt");
    {
        std::ofstream out(deckPath, std::ios::binary);
        out << deck;
        out.flush();
        if (!out)
            throw AppError("Cannot write the deck for nec2c to " + deckPath);
    }
    const SpawnSetup setup(errPath);
    std::string program = options.program;
    std::vector<char*> argv;
    std::string i = "-i", o = "-o";
    std::string deckArg = deckPath, reportArg = reportPath;
    argv = {program.data(), i.data(), deckArg.data(), o.data(), reportArg.data(), nullptr};
    pid_t pid = -1;
    const bool onPath = program.find('/') == std::string::npos;
    const int err = onPath ? posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(),
                                          argv.data(), environ)
                           : posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(),
                                         argv.data(), environ);
    if (err == ENOENT && onPath)
        throw AppError(program + " is not installed: no program of that name is on the search "
                                 "path (Debian and Ubuntu have it in the package nec2c)");
    if (err != 0)
        throw AppError("Cannot start the NEC-2 engine " + program + ": " + std::strerror(err));

    Child child(pid);
    GrowingFile reportFile(reportPath);
    NecEngineRun run;
    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    std::optional<int> status;
    while (!(status = child.wait(options.pollInterval))) {
        if (stop.stop_requested()) {
            child.kill();
            throw NecStopped();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            child.kill();
            throw AppError(program + " did not finish within " + seconds(options.timeLimit) +
                           " s and was stopped: ask for fewer frequencies or a model with fewer "
                           "segments");
        }
        if (reportFile.readMore(run.report) && watch)
            watch(run.report);
    }
    reportFile.readMore(run.report);
    if (watch)
        watch(run.report);
    run.errorOutput = readAll(errPath);
    if (WIFEXITED(*status)) {
        run.exitStatus = WEXITSTATUS(*status);
    } else if (WIFSIGNALED(*status)) {
        const int sig = WTERMSIG(*status);
        run.exitStatus = 128 + sig;
        const char* name = sigdescr_np(sig);
        run.errorOutput += "\nended by signal " + std::to_string(sig) +
                           (name ? std::string(" (") + name + ")" : std::string()) + "\n";
    }
    return run;
}

NecEngine NecProcessEngine(NecRunnerOptions options) {
    return [options](const std::string& deck, std::stop_token stop, const NecReportWatch& watch) {
        return RunNecEngine(deck, stop, watch, options);
    };
}
