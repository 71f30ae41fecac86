// The checksum thread: MD5 and SHA-256 of the last packed result or of the
// opened archive, computed beside the UI and collected by the run loop.
#include <filesystem>

#include "app/state.h"
#include "app/work.h"
#include "packer/hash.h"
#include "store/logger.h"

namespace app {

namespace {

// Runs on the hasher's own thread with its own copy of the paths. Files whose size cannot be read
// add nothing to the total.
void hasher_body(Hasher* h, std::vector<std::string> files) {
    std::uint64_t total = 0;
    for (const std::string& f : files) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(f, ec);
        if (!ec) total += size;
    }
    // The total is stored before hashing starts, so progress readers have their denominator from
    // the start.
    h->progress.total.exchange(total);
    h->ok = packer::hash_files(files, &h->md5, &h->sha256, &h->progress);
    // Set last, after the sums and ok have been written; the run loop reads those only once done
    // is set.
    h->done.exchange(true);
}

}  // namespace

void start_hasher(const std::vector<std::string>& files, bool for_listing) {
    // At most one hasher runs. The raw pointer given to the thread stays valid because
    // S->work.hasher owns it until stop_hasher or collect_hasher joins the thread.
    stop_hasher();
    auto h = std::make_unique<Hasher>();
    h->for_listing = for_listing;
    h->started_at = S->now;
    Hasher* raw = h.get();
    h->thread = std::thread(hasher_body, raw, files);
    S->work.hasher = std::move(h);
}

void stop_hasher() {
    if (!S->work.hasher) return;
    S->work.hasher->progress.cancel.exchange(true);
    // Blocks until hash_files has seen the cancel flag and returned.
    if (S->work.hasher->thread.joinable()) S->work.hasher->thread.join();
    S->work.hasher.reset();
}

void collect_hasher() {
    if (!S->work.hasher || !S->work.hasher->done.load()) return;
    // done is the body's last step, so this join only waits for the thread to return.
    if (S->work.hasher->thread.joinable()) S->work.hasher->thread.join();
    std::unique_ptr<Hasher> h = std::move(S->work.hasher);
    // A cancelled or failed run is dropped without copying its sums.
    if (h->progress.cancel.load() || !h->ok) return;
    if (h->for_listing) {
        S->browse.md5 = h->md5;
        S->browse.sha256 = h->sha256;
        logger::info("MD5 des Archivs " + h->md5);
    } else {
        S->work.result.md5 = h->md5;
        S->work.result.sha256 = h->sha256;
        logger::info("MD5 " + h->md5);
    }
}

}  // namespace app
