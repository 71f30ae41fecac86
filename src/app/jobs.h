// The running job and the checksum thread: records shared between the UI
// thread and one worker each. The worker writes everything but `progress`
// only before it sets `done`; the UI reads it only after seeing `done` and
// joining the thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "app/tasks.h"
#include "packer/listing.h"
#include "packer/formats.h"

namespace app {

struct Job {
    Task task;
    packer::Progress progress;
    packer::Result result;
    packer::Listing listing;
    double seconds = 0.0;
    std::int32_t trashed = 0;
    std::string note;  // why the sources were kept
    std::atomic<bool> done{false};
    std::thread thread;
};

struct Hasher {
    std::thread thread;
    packer::Progress progress;
    std::atomic<bool> done{false};
    bool ok = false;
    std::string md5;
    std::string sha256;
    bool for_listing = false;
    float started_at = 0.f;  // run-loop time
};

// The body of a job's thread (jobs_worker.cpp); touches only *job.
void job_body(Job* job);

}  // namespace app
