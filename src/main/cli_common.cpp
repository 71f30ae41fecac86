// Pieces shared by the pack and unpack modes: failure lines and signals.
#include <atomic>
#include <csignal>
#include <cstring>

#include "packer/common/errors.h"
#include "i18n/i18n.h"
#include "main/cli.h"

namespace cli {

namespace {

std::atomic<packer::Progress*> g_progress{nullptr};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<packer::Progress*>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

extern "C" void on_signal(int number) {
    int none = 0;
    g_signal.compare_exchange_strong(none, number);
    if (packer::Progress* p = g_progress.load()) p->cancel.store(true);
}

}  // namespace

std::string failure_line(const packer::Result& r) {
    std::string line = std::string("Fehler: ") + i18n::T(r.error.empty() ? packer::err::kWrite : r.error.c_str());
    if (!r.detail.empty() && r.detail != "?") line += " (" + r.detail + ")";
    return line;
}

std::string skipped_line(const packer::Result& r) {
    std::string line = "Fehler: " + i18n::fmt(packer::err::kSkipped, std::to_string(r.skipped));
    if (r.skipped_names.empty()) return line;
    std::string names;
    for (const auto& name : r.skipped_names) names += (names.empty() ? "" : ", ") + name;
    if (static_cast<std::size_t>(r.skipped) > r.skipped_names.size()) names += ", \xE2\x80\xA6";
    return line + " (" + names + ")";
}

void catch_signals(packer::Progress* progress) {
    g_progress.store(progress);
    if (!progress) return;  // the operation is over; a signal now only counts
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // Restarted system calls keep a signal from looking like a write error;
    // the handler is reset after the first signal so that a second one ends
    // a process that no longer reacts.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &sa, nullptr);
}

int caught_signal() { return g_signal.load(); }

}  // namespace cli
