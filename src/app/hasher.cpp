// The checksum thread: MD5 and SHA-256 of the last packed result or of the
// opened archive, computed beside the UI and collected by the run loop.
#include "app/state.h"
#include "packer/hash.h"
#include "store/logger.h"

namespace app {

namespace {

void hasher_body(Hasher* h, std::vector<std::string> files) {
    h->ok = packer::hash_files(files, &h->md5, &h->sha256, &h->progress);
    h->done.exchange(true);
}

}  // namespace

void start_hasher(const std::vector<std::string>& files, bool for_listing) {
    stop_hasher();
    auto h = std::make_unique<Hasher>();
    h->for_listing = for_listing;
    Hasher* raw = h.get();
    h->thread = std::thread(hasher_body, raw, files);
    S->hasher = std::move(h);
}

void stop_hasher() {
    if (!S->hasher) return;
    S->hasher->progress.cancel.exchange(true);
    if (S->hasher->thread.joinable()) S->hasher->thread.join();
    S->hasher.reset();
}

void collect_hasher() {
    if (!S->hasher || !S->hasher->done.load()) return;
    if (S->hasher->thread.joinable()) S->hasher->thread.join();
    std::unique_ptr<Hasher> h = std::move(S->hasher);
    if (h->progress.cancel.load() || !h->ok) return;
    if (h->for_listing) {
        S->browse_md5 = h->md5;
        S->browse_sha256 = h->sha256;
        logger::info("MD5 des Archivs " + h->md5);
    } else {
        S->res_md5 = h->md5;
        S->res_sha256 = h->sha256;
        logger::info("MD5 " + h->md5);
    }
}

}  // namespace app
