// The job queue: starting tasks on their own thread and collecting them
// once their thread says it is done, without ever waiting on the engine.

#include "app/files.h"
#include "app/scene.h"
#include "app/state.h"
#include "app/work.h"
#include "i18n/i18n.h"
#include "packer/common/errors.h"
#include "packer/io/sink.h"
#include "sfx/sfx.h"
#include "store/logger.h"

namespace app {

namespace {

// A packing scene plays for at least this long while the main window shows it.
constexpr float kMinPackScene = 2.5f;

void launch(const Task& task) {
    // A checksum still running belongs to the previous result, so it is stopped before a new job
    // starts.
    stop_hasher();
    auto job = std::make_unique<Job>();
    job->task = task;
    Job* raw = job.get();
    // The thread works on the raw pointer. The Job stays owned by S->work.job until its thread has
    // been joined.
    job->thread = std::thread(job_body, raw);
    S->work.job = std::move(job);
    S->work.progress_shown = 0.f;
    // -1 marks that no pile item is being hopped or hit yet.
    S->fx.hop_index = -1;
    S->fx.hit_a_index = -1;
    S->fx.hit_b_index = -1;
    S->work.started_at = S->now;
    // Up to 5 inputs give 8 plus the count (3 inputs give 11); more than 5 inputs give 14.
    S->work.pile_count = task.inputs.size() <= 5 ? 8 + static_cast<std::int32_t>(task.inputs.size()) : 14;
    // A listing runs in the background and leaves the mode, so Browse stays on screen.
    if (task.kind != TaskKind::List) {
        S->mode = Mode::Busy;
        S->react_at = S->now;
    }
    logger::info(task_line(task));
}

// Joins a job whose thread has finished and drops it without looking at
// its result (it was cancelled to make room for a newer task).
bool retire_replaced_job() {
    // Acts only once the cancelled job's thread has finished and a replacement task is waiting.
    if (S->work.waiting.empty() || !S->work.job || !S->work.job->done.load()) return false;
    if (S->work.job->thread.joinable()) S->work.job->thread.join();
    S->work.job.reset();
    // The task is copied before waiting is cleared; start_task keeps at most one waiting task.
    const Task next = S->work.waiting.front();
    S->work.waiting.clear();
    launch(next);
    return true;
}

void copy_listing(const Job& job) {
    S->browse.listing = job.listing;
    S->browse.loaded = true;
    if (job.listing.ok) {
        std::vector<std::string> volumes;
        const std::string& archive = job.task.inputs.front();
        // For a split set the checksum covers every volume; otherwise it covers the archive alone.
        if (!split_parts(archive, &volumes, nullptr)) volumes = {archive};
        start_hasher(volumes, true);
    } else {
        S->browse.error = job.listing.error;
        // The names themselves are encrypted: the password comes first.
        if (listing_needs_password()) focus_password(true);
    }
    logger::info("Inhalt: " + std::to_string(job.listing.files) + " Dateien, " + job.listing.format_label +
                 (job.listing.encrypted ? ", verschluesselt" : "") +
                 (job.listing.ok ? "" : " (" + job.listing.error + " - " + job.listing.detail + ")"));
}

void copy_result(const Job& job) {
    const packer::Result& r = job.result;
    S->work.result = r;
    // Seconds add up from the second job of a batch of at least two on; any other job starts the
    // sum again from its own time.
    const bool keep = S->work.batch_done >= 1 && S->work.batch_size >= 2;
    S->work.batch_seconds = (keep ? S->work.batch_seconds : 0.0) + job.seconds;
    S->work.unpack = job.task.kind == TaskKind::Unpack;
}

void award_xp(const packer::Result& r) {
    const int before = xp::level_of(S->settings.xp);
    const std::int64_t gain = xp_for(r.entries, r.bytes_in);
    S->xp.gain = gain;
    S->xp.gain_at = S->now;
    // The new total is saved at once, so the gain survives a crash.
    S->settings.xp += static_cast<std::uint64_t>(gain);
    save_settings_now();
    const int after = xp::level_of(S->settings.xp);
    logger::info("XP +" + std::to_string(gain) + " = " + std::to_string(S->settings.xp));
    if (after > before) {
        // The stars start 0.6 s later; pet_frame draws nothing while its L is negative.
        S->xp.levelup_at = S->now + 0.6f;
        sfx::play(sfx::Sound::levelup, 0.7f);
        logger::info("Level " + std::to_string(after));
    }
}

void on_success(const Job& job) {
    const packer::Result& r = job.result;
    S->work.batch_done += 1;
    award_xp(r);
    if (job.trashed > 0) {
        logger::info(std::to_string(job.trashed) + " Originale in den Papierkorb");
        set_toast(i18n::fmt("toast.trashed", std::to_string(job.trashed)));
    }
    if (!job.note.empty()) {
        logger::warn("Originale behalten - " + job.note);
        set_toast(i18n::T("toast.kept"));
    }
    std::string line = "Fertig nach " + i18n::duration(job.seconds) + ": " + r.path + " (" +
                       std::to_string(r.files) + " Dateien, " + std::to_string(r.entries) + " Eintraege, " +
                       std::to_string(r.bytes_in) + " -> " + std::to_string(r.bytes_out) + " Bytes, " +
                       std::to_string(r.threads) + " Kerne)";
    if (r.skipped > 0) line += ", " + std::to_string(r.skipped) + " uebersprungen";
    logger::info(line);
    // Only packing results with parts get checksums, which land in S->work.result later through
    // collect_hasher.
    if (job.task.kind == TaskKind::Pack && !r.parts.empty()) start_hasher(r.parts, false);
}

void on_failure(const Job& job) {
    const packer::Result& r = job.result;
    S->work.subject = error_subject(job.task, r);
    logger::error("Fehlgeschlagen: " + r.error + " - " + r.detail + " (" + S->work.subject + ")");
    sfx::play(sfx::Sound::oops, 0.8f);
    // A password that is missing or wrong is no dead end: the listing stays,
    // with the error beside the password field and the focus in it.
    const bool password = r.error == packer::err::kPassword || r.error == packer::err::kPasswordWrong;
    if (password && job.task.kind == TaskKind::Unpack && !S->browse.path.empty() && S->browse.listing.ok) {
        // The error follows whether a password was given: an empty one means it was missing, any
        // other one was wrong.
        S->browse.error = job.task.unpack_password.empty() ? packer::err::kPassword : packer::err::kPasswordWrong;
        focus_password(true);
        S->mode = Mode::Browse;
        S->react_at = S->now;
        logger::info("Passwort gefragt: " + S->browse.path + " (" + S->browse.error + ")");
        return;
    }
    S->mode = Mode::Failed;
    S->react_at = S->now;
}

}  // namespace

void queue_tasks(const std::vector<Task>& tasks) {
    // A pack, unpack or join job keeps running; the new tasks follow it.
    if (work_running() && S->work.waiting.empty()) {
        S->work.queue.insert(S->work.queue.end(), tasks.begin(), tasks.end());
        S->work.batch_size += static_cast<std::int32_t>(tasks.size());
        logger::info("Eingereiht: " + std::to_string(tasks.size()) + " Auftraege");
        return;
    }
    S->work.queue = tasks;
    S->work.batch_done = 0;
    S->work.batch_failures.clear();
    S->work.batch_size = static_cast<std::int32_t>(tasks.size());
    run_next();
}

void run_next() {
    // An empty queue does nothing.
    if (S->work.queue.empty()) return;
    const Task t = S->work.queue.front();
    S->work.queue.erase(S->work.queue.begin());
    start_task(t);
}

void start_task(const Task& task) {
    // With no job, the task starts at once.
    if (!S->work.job) {
        launch(task);
        return;
    }
    // Only one job at a time, and its thread must end before its record
    // goes: cancel it and start the new task once it has stopped.
    S->work.job->progress.cancel.exchange(true);
    // A newer call replaces the waiting task, so only the latest one runs.
    S->work.waiting = {task};
    if (task.kind != TaskKind::List) {
        S->mode = Mode::Busy;
        S->react_at = S->now;
    }
    logger::info("Warte auf das Ende des laufenden Auftrags");
}

bool work_running() {
    // A waiting task decides this, because it is the next job to run.
    if (!S->work.waiting.empty()) return S->work.waiting.front().kind != TaskKind::List;
    return S->work.job && S->work.job->task.kind != TaskKind::List;
}

void cancel_job() {
    if (!S->work.job) return;
    S->work.job->progress.cancel.exchange(true);
    logger::info("Abbruch angefordert");
}

void finish_job_if_done(float x, float y) {
    // Replacing a cancelled job comes first, and this call ends there.
    if (retire_replaced_job()) return;
    if (!S->work.job || !S->work.waiting.empty() || !S->work.job->done.load()) return;
    // While the main window shows it, a pack scene lasts at least 2.5 s. A job that finishes after
    // 1 s is collected by a later call, 1.5 s on.
    if (S->work.job->task.kind == TaskKind::Pack && S->main.visible && S->now - S->work.started_at < kMinPackScene) return;
    if (S->work.job->thread.joinable()) S->work.job->thread.join();
    // S->work.job is empty before run_next, so the next task launches instead of cancelling.
    std::unique_ptr<Job> job = std::move(S->work.job);
    if (job->task.kind == TaskKind::List) {
        copy_listing(*job);
        return;
    }
    copy_result(*job);
    const packer::Result& r = job->result;
    if (r.ok) {
        on_success(*job);
        // The next queued task starts without showing Done in between.
        if (!S->work.queue.empty()) {
            run_next();
            return;
        }
        // When end_batch_with_failures takes over, the Done state and its effects are skipped.
        if (end_batch_with_failures()) return;
        S->mode = Mode::Done;
        S->react_at = S->now;
        // The particles use the current view's scale, or the main window's when no view is
        // current.
        spawn_particles(x, y, V ? V->ui : S->main.ui);
        if (job->task.kind == TaskKind::Pack && S->main.visible)
            spawn_confetti(static_cast<float>(S->main.out_w), S->main.ui);
        sfx::play(sfx::Sound::ding, 0.8f);
        sfx::play(sfx::Sound::sparkle, 0.7f);
    } else if (r.cancelled) {
        logger::info("Abgebrochen");
        // A cancel ends the whole batch. The mode is Done, but the pet leaves out its celebration
        // for cancelled results.
        S->work.queue.clear();
        S->mode = Mode::Done;
        S->react_at = S->now;
    } else if (!go_on_after_failure(*job)) {
        S->work.queue.clear();
        on_failure(*job);
    }
}

void show_failure(const std::string& error, const std::string& subject) {
    // The result is reset so that no field of an earlier job shows with this error.
    S->work.result = packer::Result{};
    S->work.result.error = error;
    S->work.subject = subject;
    S->mode = Mode::Failed;
    S->react_at = S->now;
    sfx::play(sfx::Sound::oops, 0.8f);
    logger::warn("Fehler " + error + ": " + subject);
}

void end_job() {
    S->work.queue.clear();
    S->work.waiting.clear();
    if (!S->work.job) return;
    S->work.job->progress.cancel.exchange(true);
    // Unlike cancel_job, this blocks until the job's thread has stopped.
    if (S->work.job->thread.joinable()) S->work.job->thread.join();
    S->work.job.reset();
}

}  // namespace app
