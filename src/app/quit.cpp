// Ending the program while a job runs. The job is cancelled and the program
// ends once its thread has stopped; until then the windows go on drawing
// (the busy card says "Cancelling…") instead of standing still at the last
// percentage while the thread is waited for.
#include <string>

#include "app/input.h"
#include "app/state.h"
#include "app/work.h"
#include "store/logger.h"

namespace app {

namespace {

// A job that does not stop in this time is waited for at shutdown instead.
constexpr float kWaitAtMost = 10.f;

bool job_stopped() { return !S->work.job || S->work.job->done.load(); }

}  // namespace

void request_quit() {
    if (!work_running() || job_stopped()) {
        S->quit = true;
        return;
    }
    if (S->quit_pending) return;
    S->quit_pending = true;
    S->quit_asked_at = S->now;
    S->work.queue.clear();
    cancel_job();
    logger::info("Beenden: laufender Auftrag wird abgebrochen");
}

void quit_if_due() {
    if (!S->quit_pending || S->quit) return;
    const float waited = S->now - S->quit_asked_at;
    if (!job_stopped() && waited < kWaitAtMost) return;
    logger::info("Beenden nach " + std::to_string(static_cast<int>(waited * 1000.f)) + " ms Abbruch");
    S->quit = true;
}

}  // namespace app
