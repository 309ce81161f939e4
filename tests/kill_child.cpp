/*
 * Drives one child process through a single pipe. readUntil collects output before the kill, and
 * the loop after waitpid drains what is left into the same string. That loop ends at end of file,
 * which comes only once no process holds the write end, so the parent closes its own copy right
 * after the spawn.
 */
#include "tests/kill_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tessary::testing {
namespace {

// Reads from `fd` into `out` until `ready(out)` holds, the writer is gone or `limit` passes.
void readUntil(int fd, std::string& out, const std::function<bool(const std::string&)>& ready,
               std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready(out) && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        // The 100 ms timeout brings the loop back to the deadline even when the child stays
        // silent.
        if (::poll(&readable, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return;
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

KilledChild spawnAndKill(const std::vector<std::string>& argv, const KillWhen& when,
                         const std::optional<std::filesystem::path>& errFile) {
    KilledChild child;
    int pipeFds[2];
    // Close-on-exec keeps both original ends out of the child; the dup2 copy on its stdout
    // survives the exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (errFile)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return child;
    }
    child.started = true;
    if (when.ready) readUntil(pipeFds[0], child.out, when.ready, when.limit);
    // Nothing reads the pipe during the delay, so a child that fills it blocks until the kill.
    std::this_thread::sleep_for(when.delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that exited earlier stays a zombie until waitpid, so its pid was not reused, and
    // killed stays false.
    child.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

    // Everything the program wrote is in the pipe now; only whole lines count as said.
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        child.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    // "a\nbc" becomes "a\n"; without a newline, npos + 1 wraps to 0 and everything is erased.
    child.out.erase(child.out.rfind('\n') + 1);
    return child;
}

}  // namespace tessary::testing
