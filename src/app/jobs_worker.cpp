// What a job's thread does: one call into the archive engine, and after a
// pack the careful move of the sources to the trash.
#include <chrono>

#include "app/jobs.h"
#include "desktop/trash.h"
#include "packer/hash.h"
#include "packer/listing.h"
#include "packer/unpack.h"
#include "packer/pack.h"

namespace app {

namespace {

// Moves the packed sources to the trash, but only when the new archive reads
// back completely and holds every source: anything else keeps them all.
void trash_sources(Job* job) {
    const packer::Result& r = job->result;
    if (r.skipped > 0) {
        job->note = "nicht alles gepackt (" + std::to_string(r.skipped) + ")";
        return;
    }
    const std::string archive = r.parts.empty() ? r.path : r.parts.front();
    std::string message;
    if (!packer::verify(archive, job->task.opts.password, r.bytes_in, -1, &message, &job->progress)) {
        job->note = "Pruefung: " + message;
        return;
    }
    bool refused = false;
    for (const std::string& input : job->task.inputs) {
        if (!trash::allowed(input)) {
            job->note = "geschuetzt: " + input;
            refused = true;
        }
    }
    if (refused) return;
    for (const std::string& input : job->task.inputs) {
        std::string error;
        if (!trash::move(input, &error)) {
            job->note = input + ": " + error;
            return;
        }
        ++job->trashed;
    }
}

}  // namespace

void job_body(Job* job) {
    const auto started = std::chrono::steady_clock::now();
    const Task& t = job->task;
    const std::string first = t.inputs.empty() ? std::string() : t.inputs.front();
    switch (t.kind) {
        case TaskKind::List:
            job->listing = packer::list(first, &job->progress, kListLimit, t.unpack_password);
            break;
        case TaskKind::Unpack:
            job->result = packer::unpack_smart(first, t.output, t.unpack_password, &job->progress,
                                               t.selection.empty() ? nullptr : &t.selection);
            break;
        case TaskKind::Join:
            job->result = packer::join(t.inputs, &job->progress);
            break;
        default:
            job->result = packer::pack(t.inputs, t.output, t.opts, &job->progress);
            if (t.trash && job->result.ok) trash_sources(job);
            break;
    }
    job->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    job->done.exchange(true);
}

}  // namespace app
