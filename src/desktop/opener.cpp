// A go-between process runs xdg-open and waits a few seconds for its exit
// status, so that the program learns whether the folder opened without
// ever waiting itself.
#include "desktop/opener.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace opener {

namespace {

// How long the go-between waits for the opener's verdict.
constexpr int kVerdictMs = 4000;

// In the forked go-between: only calls that are safe after fork in a program
// with threads. Runs the opener and exits with its status, or with 0 when it
// is still running when the time is up (it then carries on by itself).
[[noreturn]] void go_between(const char* url) {
    const pid_t opener = fork();
    if (opener == 0) {
        execlp("xdg-open", "xdg-open", url, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (opener < 0) _exit(126);
    const timespec step{0, 20 * 1000 * 1000};
    for (int waited = 0; waited < kVerdictMs; waited += 20) {
        int status = 0;
        const pid_t r = waitpid(opener, &status, WNOHANG);
        if (r == opener) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
        if (r < 0) _exit(124);
        nanosleep(&step, nullptr);
    }
    _exit(0);
}

}  // namespace

int start(const std::string& url) {
    const pid_t pid = fork();
    if (pid == 0) go_between(url.c_str());
    return pid < 0 ? -1 : static_cast<int>(pid);
}

Outcome outcome(int id) {
    if (id < 0) return Outcome::Failed;
    int status = 0;
    const pid_t r = waitpid(static_cast<pid_t>(id), &status, WNOHANG);
    if (r == 0) return Outcome::Running;
    if (r < 0) return Outcome::Failed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Opened : Outcome::Failed;
}

}  // namespace opener
