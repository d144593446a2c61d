#include "start_bench.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window_texts.h"
#include "app/tarsel_demo_dlg.h"
#include "app/ui_language.h"

extern char** environ;

namespace tarsel::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Runs of each program, taken in turns so that a change in the machine's load falls on both; the
// figures are the medians of each run's ratio to the bare window's run just before it, which a
// slow drift in the machine's speed (another guest of the host, say) changes the least.
constexpr int kRuns = 31;
// A program that has shown nothing by then has failed.
constexpr int kShowLimitMs = 20000;
// The descriptor the probe plugin reports on, in the started program.
constexpr int kProbeFd = 3;

struct StartRun {
    double shownMs = 0;  // from the spawn to the first frame of every window shown at start
    long peakRssKb = 0;
};

// Spawns program (looked up in PATH) with its standard output and error to /dev/null, the write
// end of a pipe as descriptor fd when fd >= 0; the process ID, or -1.
pid_t Spawn(std::vector<std::string> args, char** envp, int pipeWriteEnd, int fd) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd >= 0) posix_spawn_file_actions_adddup2(&actions, pipeWriteEnd, fd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// A pipe whose write end is never numbered fd: a dup2 onto its own number would leave its
// close-on-exec flag set. Both ends close on exec.
bool PipeAvoiding(int fd, int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    if (ends[1] != fd) return true;
    const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, fd + 1);
    ::close(ends[1]);
    if (moved < 0) {
        ::close(ends[0]);
        return false;
    }
    ends[1] = moved;
    return true;
}

// The X server the programs are shown on when the benchmark is given no display: a window
// system's round trips are part of a start, which Qt's offscreen platform leaves out.
class PrivateXServer {
  public:
    PrivateXServer() {
        constexpr int kDisplayFd = 3;
        int ends[2];
        if (!PipeAvoiding(kDisplayFd, ends)) return;
        pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0",
                      "1280x800x24", "-nolisten", "tcp"},
                     environ, ends[1], kDisplayFd);
        ::close(ends[1]);
        std::string number;
        if (pid_ > 0) ReadUntilClosedOrLine(ends[0], &number);
        ::close(ends[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
            number.pop_back();
        }
        if (!number.empty()) display_ = ":" + number;
    }
    ~PrivateXServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when no X server could be started.
    const std::string& Display() const { return display_; }

  private:
    static void ReadUntilClosedOrLine(int fd, std::string* text) {
        std::array<char, 32> buffer{};
        while (text->find('\n') == std::string::npos) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, kShowLimitMs) <= 0) return;
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0) return;
            text->append(buffer.data(), static_cast<std::size_t>(got));
        }
    }

    pid_t pid_ = -1;
    std::string display_;
};

bool GivenAWindowSystem() {
    return std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr ||
           std::getenv("WAYLAND_DISPLAY") != nullptr;
}

std::vector<std::string> ChildEnvironment(const std::filesystem::path& directory,
                                          const std::string& privateDisplay) {
    // The started programs keep their files (instance lock, log) in the benchmark's directory;
    // the probe plugin is found through the plugin path.
    const std::array<std::string, 5> replaced = {
        "XDG_RUNTIME_DIR=", "XDG_STATE_HOME=", "QT_PLUGIN_PATH=", "QT_QPA_GENERIC_PLUGINS=",
        "TARSEL_START_PROBE_FD="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const bool isReplaced = std::any_of(replaced.begin(), replaced.end(),
                                            [&](const auto& p) { return text.rfind(p, 0) == 0; });
        if (!isReplaced) environment.push_back(text);
    }
    environment.push_back("XDG_RUNTIME_DIR=" + (directory / "runtime").string());
    environment.push_back("XDG_STATE_HOME=" + (directory / "state").string());
    environment.push_back(std::string("QT_PLUGIN_PATH=") + START_PROBE_PLUGIN_PATH);
    environment.push_back("QT_QPA_GENERIC_PLUGINS=tarselstartprobe");
    environment.push_back("TARSEL_START_PROBE_FD=" + std::to_string(kProbeFd));
    // Given no window system, the programs are shown on the private X server, or without one on
    // Qt's offscreen platform.
    if (!GivenAWindowSystem()) {
        environment.push_back(privateDisplay.empty() ? "QT_QPA_PLATFORM=offscreen"
                                                     : "DISPLAY=" + privateDisplay);
    }
    return environment;
}

// Reads what the probe reports until the program closes its end; false on a time-out.
bool ReadProbe(int fd, std::string* report) {
    const auto limit = Clock::now() + std::chrono::milliseconds(kShowLimitMs);
    std::array<char, 256> buffer{};
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0) return false;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left)) <= 0) return false;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) return false;
        if (got == 0) return true;
        report->append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// Starts the program and takes its probe's report; nullopt when it failed to show.
std::optional<StartRun> StartOnce(std::vector<std::string> args,
                                  const std::vector<std::string>& environment) {
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (!PipeAvoiding(kProbeFd, pipeFds)) return std::nullopt;
    const auto start = Clock::now();
    const pid_t pid = Spawn(std::move(args), envp.data(), pipeFds[1], kProbeFd);
    ::close(pipeFds[1]);
    if (pid <= 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string report;
    const bool complete = ReadProbe(pipeFds[0], &report);
    ::close(pipeFds[0]);
    if (!complete) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!complete) return std::nullopt;

    std::istringstream lines(report);
    std::string key;
    long long shownNs = -1;
    long peakKb = -1;
    while (lines >> key) {
        if (key == "shown") lines >> shownNs;
        if (key == "peak_rss_kb") lines >> peakKb;
    }
    if (shownNs < 0 || peakKb <= 0) return std::nullopt;
    StartRun run;
    run.shownMs = std::chrono::duration<double, std::milli>(std::chrono::nanoseconds(shownNs) -
                                                            start.time_since_epoch())
                      .count();
    run.peakRssKb = peakKb;
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints the figures of the program against the bare window, started in turns.
void CompareWithBareWindow(const char* name, const std::vector<std::string>& program,
                           const std::vector<std::string>& bare,
                           const std::vector<std::string>& environment) {
    std::vector<double> programMs, bareMs, programKb, bareKb, shownRatios, memoryRatios;
    for (int run = 0; run < kRuns; ++run) {
        const auto bareRun = StartOnce(bare, environment);
        const auto programRun = StartOnce(program, environment);
        if (!bareRun || !programRun) {
            std::fprintf(stderr, "%s: %s showed no window\n", name,
                         bareRun ? program.front().c_str() : "the bare window");
            return;
        }
        bareMs.push_back(bareRun->shownMs);
        programMs.push_back(programRun->shownMs);
        bareKb.push_back(static_cast<double>(bareRun->peakRssKb));
        programKb.push_back(static_cast<double>(programRun->peakRssKb));
        shownRatios.push_back(programRun->shownMs / bareRun->shownMs);
        memoryRatios.push_back(static_cast<double>(programRun->peakRssKb) /
                               static_cast<double>(bareRun->peakRssKb));
    }
    const double shown = Median(shownRatios);
    const double memory = Median(memoryRatios);
    std::printf("%s_shown_over_bare_window: %.3f\n", name, shown);
    std::printf("%s_peak_rss_over_bare_window: %.3f\n", name, memory);
    std::fflush(stdout);
    // The absolute figures behind the ratios, for the record.
    std::fprintf(stderr, "%s: shown %.1f ms (bare window %.1f ms), peak RSS %.1f MB (%.1f MB)\n",
                 name, Median(programMs), Median(bareMs), Median(programKb) / 1024.0,
                 Median(bareKb) / 1024.0);
    // The program shows at least what the bare window shows.
    if (shown < 1.0 || memory < 1.0) {
        std::fprintf(stderr, "%s: below 1, a fault of the benchmark\n", name);
    }
}

}  // namespace

int RunBareWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog window;
    auto* tabs = new QTabWidget(&window);
    // The main window's tab titles, so that both tab bars draw the same texts.
    for (const LocalizedText& title : main_window_texts::kTabTitles) {
        tabs->addTab(new QWidget, Pick(title, UiLanguage::English));
    }
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tabs);
    // The main window's size when it opens: the bare window paints as many pixels.
    window.resize(kMainWindowDefaultWidth, kMainWindowDefaultHeight);
    window.show();
    return application.exec();
}

void PrintStartFigures(const char* benchProgram) {
    const auto directory = std::filesystem::temp_directory_path() / "tarsel-bench-start";
    std::filesystem::create_directories(directory / "runtime");
    std::filesystem::create_directories(directory / "state");
    std::filesystem::permissions(directory / "runtime", std::filesystem::perms::owner_all);
    std::optional<PrivateXServer> server;
    if (!GivenAWindowSystem()) server.emplace();
    const std::string privateDisplay = server ? server->Display() : std::string();
    const std::vector<std::string> environment = ChildEnvironment(directory, privateDisplay);
    std::fprintf(stderr, "start figures shown on %s\n",
                 GivenAWindowSystem()     ? "the window system given"
                 : privateDisplay.empty() ? "Qt's offscreen platform (Xvfb not found)"
                                          : ("a private Xvfb " + privateDisplay).c_str());
    const std::vector<std::string> bare = {benchProgram, kBareWindowOption};
    CompareWithBareWindow("start", {TARSEL_DEMO}, bare, environment);
    CompareWithBareWindow("start_simulate", {TARSEL_DEMO, "--simulate"}, bare, environment);
}

}  // namespace tarsel::bench
