// A batch of archives to extract goes on past an archive that fails: every
// archive is tried, the failures are noted, and when the batch is over the
// failed view names each archive that did not work and why.

#include "app/state.h"
#include "app/work.h"
#include "i18n/i18n.h"
#include "packer/common/errors.h"
#include "sfx/sfx.h"
#include "store/logger.h"

namespace app {

namespace {

std::string file_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool go_on_after_failure(const Job& job) {
    const packer::Result& r = job.result;
    if (job.task.kind != TaskKind::Unpack || S->work.batch_size < 2 || r.cancelled) return false;
    const std::string archive = job.task.inputs.empty() ? std::string() : job.task.inputs.front();
    S->work.batch_failures.push_back({archive, r.error, r.detail});
    logger::error("Fehlgeschlagen: " + archive + ": " + r.error + " - " + r.detail);
    if (S->work.queue.empty()) return end_batch_with_failures();
    sfx::play(sfx::Sound::oops, 0.6f);
    run_next();
    return true;
}

bool end_batch_with_failures() {
    if (S->work.batch_failures.empty()) return false;
    const BatchFailure& last = S->work.batch_failures.back();
    S->work.result.ok = false;
    S->work.result.error = last.error;
    S->work.result.detail = last.detail;
    logger::warn(std::to_string(S->work.batch_failures.size()) + " von " + std::to_string(S->work.batch_size) +
                 " Archiven nicht entpackt");
    S->mode = Mode::Failed;
    S->react_at = S->now;
    sfx::play(sfx::Sound::oops, 0.8f);
    return true;
}

std::vector<std::string> batch_failure_lines() {
    std::vector<std::string> lines;
    for (const BatchFailure& f : S->work.batch_failures) {
        const char* why = f.error.empty() ? packer::err::kTitle : f.error.c_str();
        lines.push_back(file_name(f.path) + ": " + i18n::T(why));
    }
    return lines;
}

}  // namespace app
