#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <cstring>

#include "packer/tar/decode.h"
#include "packer/tar/decode_ahead.h"
#include "packer/io/volumes.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

// Hands out `pieces` numbered blocks of odd sizes, then the clean end or a
// failure; counts the calls.
class Counting final : public packer::tar::Decoder {
public:
    Counting(packer::tar::Source& s, int pieces, bool damaged, int* calls)
        : Decoder(s, "test"), pieces_(pieces), damaged_(damaged), calls_(calls) {}
    long long read(unsigned char* out, std::size_t cap) override {
        ++*calls_;
        if (at_ == pieces_) return damaged_ ? fail("kaputt") : 0;
        const std::size_t n = std::min<std::size_t>(cap, 1000 + 37 * static_cast<std::size_t>(at_));
        std::memset(out, at_ & 0xFF, n);
        ++at_;
        return static_cast<long long>(n);
    }

private:
    int at_ = 0;
    int pieces_;
    bool damaged_;
    int* calls_;
};

struct Rig {
    TempDir d;
    packer::VolumeSet volumes;
    int calls = 0;
    std::unique_ptr<packer::tar::DecodeAhead> make(int pieces, bool damaged) {
        testutil::write(d / "in", "x");
        std::string error;
        EXPECT_TRUE(volumes.open({d / "in"}, &error)) << error;
        auto source = std::make_unique<packer::tar::Source>(volumes);
        auto decoder = std::make_unique<Counting>(*source, pieces, damaged, &calls);
        return std::make_unique<packer::tar::DecodeAhead>(std::move(source), std::move(decoder));
    }
};

}  // namespace

// Blocks arrive complete and in order; the end or the failure comes after
// the last block and stays the answer.
TEST(DecodeAhead, InOrderThenEndOrFailure) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        Rig rig;
        auto ahead = rig.make(40, damaged);
        for (int i = 0; i < 40; ++i) {
            const unsigned char* p = nullptr;
            const long long n = ahead->next(&p);
            ASSERT_EQ(n, 1000 + 37 * i);
            EXPECT_EQ(p[0], i);
            EXPECT_EQ(p[n - 1], i);
        }
        for (int again = 0; again < 2; ++again) {
            const unsigned char* p = nullptr;
            EXPECT_EQ(ahead->next(&p), damaged ? -1 : 0);
        }
        EXPECT_EQ(ahead->message(), damaged ? "test: kaputt" : "");
    }
}

// The thread runs only a few blocks ahead and stops when dropped.
TEST(DecodeAhead, BoundedAndStoppable) {
    Rig rig;
    auto ahead = rig.make(1 << 30, false);
    const unsigned char* p = nullptr;
    ASSERT_GT(ahead->next(&p), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(rig.calls, 8);
    const auto start = std::chrono::steady_clock::now();
    ahead.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
