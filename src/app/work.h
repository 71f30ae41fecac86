// The jobs seen from the UI thread: the queue of tasks and the running job
// (jobs.cpp), a batch of archives to extract that goes on past failures
// (batch.cpp), and the checksum thread (hasher.cpp).
#pragma once

#include <string>
#include <vector>

#include "app/tasks.h"

namespace app {

struct Job;

void queue_tasks(const std::vector<Task>& tasks);
void run_next();
void start_task(const Task& task);
// A pack, unpack or join job exists (a listing does not count).
bool work_running();
void cancel_job();
void finish_job_if_done(float x, float y);
// Shows the error card for `error` (a translation key) about `subject`.
void show_failure(const std::string& error, const std::string& subject);
// At shutdown: cancels a running job and waits for its thread.
void end_job();

// A failed job of a batch of archives to extract: notes the failure and
// starts the next task, or ends the batch with the failed view; false for a
// failure outside such a batch.
bool go_on_after_failure(const Job& job);
// Ends a batch in which some archives failed with the failed view; false
// when none failed.
bool end_batch_with_failures();
// The lines of the failed view: "name: reason" per failed archive.
std::vector<std::string> batch_failure_lines();

void start_hasher(const std::vector<std::string>& files, bool for_listing);
void stop_hasher();
void collect_hasher();

}  // namespace app
