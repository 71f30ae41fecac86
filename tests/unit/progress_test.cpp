// Progress that tells the truth: the compressing streams report what their
// encoders have worked through (never more than they were given, all of it
// only once closed), packing in every format ends with done == total and
// counts files apart from folders, and the time-left texts wait until they
// can be told.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/eta.h"
#include "memory_sink.h"
#include "packer/listing.h"
#include "packer/pack.h"
#include "packer/unpack.h"
#include "test_util.h"
#include "packer/sevenz/sevenz_write.h"
#include "packer/tar/pstream.h"
#include "packer/zip/zip_write.h"

namespace {

using testutil::MemorySink;
using testutil::TempDir;

TEST(StreamProgress, FollowsTheEncoders) {
    const pcompress::Kind kinds[] = {pcompress::Kind::Gzip, pcompress::Kind::Bzip2, pcompress::Kind::Lz4,
                                     pcompress::Kind::Zstd, pcompress::Kind::Xz};
    const std::string data = testutil::sample(9 * 1024 * 1024 + 12345, 7);
    for (const auto kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        MemorySink sink;
        auto stream = pcompress::open(kind, &sink, 1, 2);
        ASSERT_TRUE(stream);
        std::uint64_t fed = 0, last = 0;
        bool rose = true, within = true, chunk_output_first = true;
        stream->watch([&](std::uint64_t encoded) {
            rose = rose && encoded >= last;
            within = within && encoded <= fed;
            // The chunked kinds count a chunk once its output is written.
            if (kind != pcompress::Kind::Zstd && kind != pcompress::Kind::Xz)
                chunk_output_first = chunk_output_first && sink.writes > 0;
            last = encoded;
        });
        for (std::size_t pos = 0; pos < data.size(); pos += 65536) {
            const std::size_t n = std::min<std::size_t>(65536, data.size() - pos);
            fed += n;
            ASSERT_TRUE(stream->write(data.data() + pos, n));
        }
        if (kind != pcompress::Kind::Xz) {
            EXPECT_LT(last, data.size()) << "all of it before the stream was closed";
        }
        ASSERT_TRUE(stream->close());
        EXPECT_TRUE(rose);
        EXPECT_TRUE(within) << "more reported than was written";
        EXPECT_TRUE(chunk_output_first);
        EXPECT_EQ(last, data.size());
    }
}

// Notes the writer's progress each time output reaches it.
class WatchingSink final : public Sink {
public:
    explicit WatchingSink(const packer::Progress& p) : progress_(p) {}
    bool write(const void* data, std::size_t length) override {
        seen.push_back(progress_.done.load());
        return inner_.write(data, length);
    }
    std::uint64_t tell() const override { return inner_.tell(); }
    bool patch(std::uint64_t offset, const void* data, std::size_t length) override {
        return inner_.patch(offset, data, length);
    }
    bool commit(std::vector<std::string>* names) override { return inner_.commit(names); }
    void discard() override { inner_.discard(); }
    std::vector<std::uint64_t> seen;

private:
    const packer::Progress& progress_;
    MemorySink inner_;
};

// The ZIP and 7z writers read ahead of their workers; what they report is
// the data whose compressed form has been written, so half-way through the
// output the count is short of the total, and it ends exactly there.
TEST(WriterProgress, FollowsTheOutput) {
    TempDir d;
    const std::string data = testutil::sample(12 * 1024 * 1024, 5);
    testutil::write(d / "big.txt", data);
    const std::vector<zipw::Item> items = {{d / "big.txt", "big.txt", data.size(), 0, 0100644, 0}};
    for (const bool zip : {true, false}) {
        SCOPED_TRACE(zip ? "zip" : "7z");
        packer::Progress progress;
        progress.total = data.size();
        WatchingSink sink(progress);
        const packer::Result r = zip ? zipw::write(items, &sink, 1, "", 2, &progress)
                                     : sevenz::write(items, sink, 1, 2, &progress);
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        ASSERT_FALSE(sink.seen.empty());
        EXPECT_LT(sink.seen[sink.seen.size() / 2], data.size()) << "all of it reported half-way through the output";
        EXPECT_TRUE(std::is_sorted(sink.seen.begin(), sink.seen.end()));
        EXPECT_EQ(progress.done.load(), data.size());
    }
}

// A tree of three files in three folders, in every format: the progress
// ends at its total, and results and listings count the three files.
TEST(PackProgress, EndsAtTheTotalAndCountsFiles) {
    TempDir d;
    const std::string in = d / "in";
    std::filesystem::create_directories(in + "/sub/deeper");
    testutil::write(in + "/a.txt", testutil::sample(300000, 1));
    testutil::write(in + "/sub/b.bin", testutil::sample(1200000, 2));
    testutil::write(in + "/sub/deeper/c.txt", "c");
    const std::uint64_t bytes = 300000 + 1200000 + 1;
    for (int f = 0; f < 8; ++f) {
        const auto format = static_cast<packer::Format>(f);
        SCOPED_TRACE(packer::label(format));
        packer::PackOptions o;
        o.format = format;
        o.threads = 2;
        o.checksums = false;
        packer::Progress progress;
        std::atomic<bool> over{false};
        std::atomic<bool> beyond{false};
        std::thread watcher([&] {
            while (!over.load()) {
                const std::uint64_t total = progress.total.load();
                if (total > 0 && progress.done.load() > total) beyond = true;
                std::this_thread::yield();
            }
        });
        std::string out = d / "x";
        out += packer::extension(format);
        const packer::Result r = packer::pack({in}, out, o, &progress);
        over = true;
        watcher.join();
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        EXPECT_FALSE(beyond.load());
        EXPECT_EQ(progress.total.load(), bytes);
        EXPECT_EQ(progress.done.load(), bytes);
        EXPECT_EQ(progress.files.load(), 3);
        EXPECT_EQ(r.files, 3);
        EXPECT_EQ(r.entries, 6);

        const packer::Listing l = packer::list(out, nullptr, 1000);
        EXPECT_EQ(l.files, 3);
        packer::Progress back;
        const packer::Result u = packer::unpack(out, d / ("back" + std::to_string(f)), "", &back, nullptr);
        ASSERT_TRUE(u.ok) << u.error << " " << u.detail;
        EXPECT_EQ(u.files, 3);
        EXPECT_EQ(back.files.load(), 3);
        EXPECT_LE(back.done.load(), back.total.load());
    }
}

TEST(Eta, WaitsThenRoundsAndNeverSaysDoneEarly) {
    struct Case {
        double elapsed, fraction, left;
    } const cases[] = {
        {1.0, 0.5, -1.0},    // the first seconds say nothing
        {10.0, 0.005, -1.0}, // too little done to tell
        {10.0, 1.0, -1.0},   // nothing left
        {10.0, 0.5, 10.0},
        {4.0, 0.2, 16.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(app::seconds_left(c.elapsed, c.fraction), c.left);
    EXPECT_DOUBLE_EQ(app::rounded_left(0.4), 5.0);
    EXPECT_DOUBLE_EQ(app::rounded_left(41.0), 45.0);
    EXPECT_DOUBLE_EQ(app::rounded_left(61.0), 70.0);
    EXPECT_DOUBLE_EQ(app::rounded_left(601.0), 660.0);
    EXPECT_EQ(app::percent_text(0.9999), "99 %");
    EXPECT_EQ(app::percent_text(1.0), "100 %");
    packer::Progress p;
    p.total = 1000;
    p.done = 999;
    EXPECT_LT(app::progress_fraction(p), 1.0);
    p.done = 1200;
    EXPECT_DOUBLE_EQ(app::progress_fraction(p), 1.0);
    EXPECT_EQ(app::left_text(2.0, 0.5), "");
    EXPECT_NE(app::left_text(20.0, 0.5), "");
}

}  // namespace
