/*
 * Hands an archive's entries to the extraction, either straight from the reader or through a queue
 * filled by a reading thread. In the threaded mode, run produces events in archive order: a
 * header, its data blocks and an entry end, then finally an end or a failure. push blocks while
 * the queued cost reaches kAheadBytes, and next_header and data_block pop the events on the
 * caller's thread. Both threads share queue_, queued_bytes_, spare_ and stop_ under m_ and wake
 * each other through changed_. Data buffers the caller has finished with go back to spare_ for the
 * reading thread to fill again.
 */
#include "packer/read/feed.h"

#include <archive.h>
#include <archive_entry.h>

#include <system_error>

#include "packer/common/errors.h"
#include "packer/read/reader.h"

namespace packer::read {

namespace {

// Data read ahead and not yet written. Headers count as a little each, so a
// run of empty entries is bounded too.
constexpr std::size_t kAheadBytes = 16u * 1024 * 1024;
// At 512 per header, about 32768 entries without data fill the 16 MiB budget.
constexpr std::size_t kEventCost = 512;
// At most this many used buffers are kept for reuse; any more are freed.
constexpr std::size_t kSpares = 8;

}  // namespace

EntryFeed::EntryFeed(Reader& reader, bool password, bool ahead, std::function<bool(const std::string&)> wanted)
    : reader_(reader), password_(password), ahead_(ahead), wanted_(std::move(wanted)) {
    if (!ahead_) return;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        ahead_ = false;  // no thread to be had: read on the caller's thread
    }
}

EntryFeed::~EntryFeed() {
    {
        // stop_ is set under the lock so that a push waiting for room sees it. The thread is
        // joined before the queue is emptied, so nothing pushes while entries are freed.
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Queued headers and the one handed out last each hold a cloned entry that must be freed.
    for (Event& e : queue_) drop(e);
    drop(current_);
}

void EntryFeed::drop(Event& e) {
    if (e.entry) archive_entry_free(e.entry);
    e.entry = nullptr;
}

bool EntryFeed::push(Event e) {
    // The event is stamped with the reader's count now; pop publishes it only once the caller
    // takes the event.
    e.consumed = reader_.consumed();
    const std::size_t cost = e.bytes.size() + kEventCost;
    std::unique_lock<std::mutex> lock(m_);
    // Only the budget before adding is checked, so one large block may take the queue past it.
    changed_.wait(lock, [&] { return stop_ || queued_bytes_ < kAheadBytes; });
    if (stop_) {
        drop(e);
        return false;
    }
    queued_bytes_ += cost;
    queue_.push_back(std::move(e));
    lock.unlock();
    changed_.notify_all();
    return true;
}

EntryFeed::Event EntryFeed::pop() {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return !queue_.empty(); });
    Event e = std::move(queue_.front());
    queue_.pop_front();
    // Subtracts the same cost that push added.
    queued_bytes_ -= e.bytes.size() + kEventCost;
    consumed_.store(e.consumed, std::memory_order_relaxed);
    lock.unlock();
    changed_.notify_all();
    return e;
}

void EntryFeed::run() {
    const bool password = password_;
    auto fail = [&](bool encrypted) {
        Event e;
        e.kind = Kind::Failure;
        e.text = reader_.failure_key(encrypted, password);
        e.detail = reader_.failure_detail();
        push(std::move(e));
    };
    for (;;) {
        archive_entry* entry = nullptr;
        std::string name;
        const int h = next_wanted(&entry, &name);
        if (h == ARCHIVE_EOF) {
            // A default Event is of kind End.
            push(Event{});
            return;
        }
        if (h != ARCHIVE_OK) {
            fail(false);
            return;
        }
        const bool encrypted = archive_entry_is_encrypted(entry);
        Event head;
        head.kind = Kind::Header;
        // A copy is kept because the library's entry is overwritten by the next header read, while
        // the caller may still be using this one.
        head.entry = archive_entry_clone(entry);
        head.text = std::move(name);
        if (!head.entry) {
            Event e;
            e.kind = Kind::Failure;
            e.text = err::kWrite;
            e.detail = "archive_entry_clone";
            push(std::move(e));
            return;
        }
        if (!push(std::move(head))) return;
        for (;;) {
            const void* block = nullptr;
            std::size_t size = 0;
            std::int64_t offset = 0;
            const int d = read_block(&block, &size, &offset);
            if (d == ARCHIVE_EOF) break;
            if (d != ARCHIVE_OK) {
                fail(encrypted);
                return;
            }
            Event data;
            data.kind = Kind::Data;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (!spare_.empty()) {
                    data.bytes = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            const auto* p = static_cast<const unsigned char*>(block);
            // The block is copied because the library's block is valid only until the next read;
            // assign reuses a spare buffer's capacity.
            data.bytes.assign(p, p + size);
            data.offset = offset;
            if (!push(std::move(data))) return;
        }
        Event end;
        end.kind = Kind::EntryEnd;
        if (!push(std::move(end))) return;
    }
}

int EntryFeed::next_wanted(archive_entry** entry, std::string* name) {
    for (;;) {
        const int h = reader_.next_header(entry);
        // When reading on the caller's thread, consumed_ follows the reader directly; with the
        // thread, it follows pop.
        if (!ahead_) consumed_.store(reader_.consumed(), std::memory_order_relaxed);
        if (h != ARCHIVE_OK) return h;
        *name = entry_path(*entry);
        // Entries turned down are passed over here, and their data is never read by the feed.
        if (!name->empty() && wanted_(*name)) return h;
    }
}

int EntryFeed::read_block(const void** block, std::size_t* size, std::int64_t* offset) {
    const int d = reader_.data_block(block, size, offset);
    if (!ahead_) consumed_.store(reader_.consumed(), std::memory_order_relaxed);
    return d;
}

int EntryFeed::next_header(archive_entry** entry, std::string* name) {
    if (!ahead_) {
        const int h = next_wanted(entry, name);
        if (h == ARCHIVE_OK) {
            // The entry's encryption is kept so that a later data failure names it in its key.
            encrypted_ = archive_entry_is_encrypted(*entry);
        } else if (h != ARCHIVE_EOF) {
            key_ = reader_.failure_key(false, password_);
            detail_ = reader_.failure_detail();
            return ARCHIVE_FATAL;
        }
        return h;
    }
    drop(current_);
    in_entry_ = false;
    // Once the last event has been taken, the thread pushes nothing more, so the stored answer is
    // returned instead of popping.
    while (final_ == 0) {
        Event e = pop();
        if (e.kind == Kind::Data || e.kind == Kind::EntryEnd) continue;  // the rest of an entry passed over
        if (e.kind != Kind::Header) return finish(e);
        current_ = std::move(e);
        in_entry_ = true;
        *entry = current_.entry;
        *name = current_.text;
        return ARCHIVE_OK;
    }
    return final_;
}

// An End gives ARCHIVE_EOF with the key and detail left empty; a Failure gives ARCHIVE_FATAL with
// its own key and detail.
int EntryFeed::finish(const Event& e) {
    final_ = e.kind == Kind::End ? ARCHIVE_EOF : ARCHIVE_FATAL;
    key_ = e.text;
    detail_ = e.detail;
    return final_;
}

int EntryFeed::data_block(const void** block, std::size_t* size, std::int64_t* offset) {
    if (!ahead_) {
        const int d = read_block(block, size, offset);
        if (d == ARCHIVE_OK || d == ARCHIVE_EOF) return d;
        key_ = reader_.failure_key(encrypted_, password_);
        detail_ = reader_.failure_detail();
        return ARCHIVE_FATAL;
    }
    // Between entries, or after the last event, no event is popped.
    if (!in_entry_) return final_ == 0 ? ARCHIVE_EOF : final_;
    Event e = pop();
    switch (e.kind) {
        case Kind::Data:
            // The previous block is recycled only now, because it had to stay valid until this
            // call.
            if (current_.bytes.capacity() > 0) {
                std::lock_guard<std::mutex> lock(m_);
                if (spare_.size() < kSpares) spare_.push_back(std::move(current_.bytes));
            }
            current_.bytes = std::move(e.bytes);
            *block = current_.bytes.data();
            *size = current_.bytes.size();
            *offset = e.offset;
            return ARCHIVE_OK;
        case Kind::EntryEnd:
            in_entry_ = false;
            return ARCHIVE_EOF;
        default:
            // Failure in the middle of the entry's data (or the end, which
            // the reader never sends there).
            in_entry_ = false;
            return finish(e);
    }
}

}  // namespace packer::read
