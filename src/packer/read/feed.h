// Engine-internal: the archive read (parsed, decompressed, checked) on a
// thread of its own, a bounded stretch ahead of the extraction that writes
// the entries to disk, so decompressing and writing overlap. Entries and
// their data arrive in archive order, with every failure of the reader at
// the place where it happened.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct archive_entry;

namespace packer::read {

class Reader;

class EntryFeed {
public:
    // Starts reading `reader` (which must outlive the feed). Entries whose
    // name is empty or that `wanted` turns down are skipped unread. Without
    // `ahead` the reader is read on the caller's thread, as it is asked for
    // (for archives whose reading costs little beside the writes).
    EntryFeed(Reader& reader, bool password, bool ahead, std::function<bool(const std::string&)> wanted);
    // Stops the reading thread (after the block at hand) and joins it.
    ~EntryFeed();
    EntryFeed(const EntryFeed&) = delete;
    EntryFeed& operator=(const EntryFeed&) = delete;

    // As Reader::next_header, for the entries wanted: ARCHIVE_OK with the
    // entry (owned by the feed until the next call) and its name,
    // ARCHIVE_EOF, or ARCHIVE_FATAL. Data of the current entry not taken is
    // passed over.
    int next_header(archive_entry** entry, std::string* name);
    // As Reader::data_block; the block stays valid until the next call.
    int data_block(const void** block, std::size_t* size, std::int64_t* offset);
    // The failure just reported, as Reader::failure_key with the entry's
    // own encryption and the password given, and its detail.
    const std::string& failure_key() const { return key_; }
    const std::string& failure_detail() const { return detail_; }
    // Compressed bytes read so far, as far as the caller has taken what the
    // reader made of them (the reader's own count runs ahead of the writes).
    std::uint64_t consumed() const { return consumed_.load(std::memory_order_relaxed); }

private:
    enum class Kind { Header, Data, EntryEnd, End, Failure };
    struct Event {
        Kind kind = Kind::End;
        archive_entry* entry = nullptr;  // Header: a copy of the library's
        std::string text;                // Header: name; Failure: key
        std::string detail;              // Failure
        std::vector<unsigned char> bytes;
        std::int64_t offset = 0;
        std::uint64_t consumed = 0;  // the reader's count when it was made
    };

    void run();
    // The reader's next entry that the selection wants, with its name, on
    // whichever thread reads: ARCHIVE_OK, ARCHIVE_EOF or the reader's failure.
    int next_wanted(archive_entry** entry, std::string* name);
    // The reader's next block of the entry, noting the bytes consumed.
    int read_block(const void** block, std::size_t* size, std::int64_t* offset);
    bool push(Event e);  // false when the feed is stopping
    Event pop();
    static void drop(Event& e);
    // Takes the last event (end or failure): its answer from now on.
    int finish(const Event& e);

    Reader& reader_;
    bool password_;
    bool ahead_;
    std::function<bool(const std::string&)> wanted_;
    std::atomic<std::uint64_t> consumed_{0};

    std::mutex m_;
    std::condition_variable changed_;
    std::deque<Event> queue_;
    std::size_t queued_bytes_ = 0;
    // Data buffers the writer is done with, for the reader to fill again
    // (fresh large buffers cost the system a mapping and page faults each).
    std::vector<std::vector<unsigned char>> spare_;
    bool stop_ = false;

    Event current_;  // the event handed out last (its entry or bytes)
    bool in_entry_ = false;
    bool encrypted_ = false;  // reading on the caller's thread: the current entry is encrypted
    int final_ = 0;  // after the last event (end or failure): ARCHIVE_EOF or ARCHIVE_FATAL
    std::string key_, detail_;
    std::thread thread_;
};

}  // namespace packer::read
