// One program per configuration folder: the request survives the trip, a
// later start hands over and the first one hears it, a killed program leaves
// no lock that blocks, and another folder is another program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/instance.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

app::Start request(app::Start::Mode mode, std::vector<std::string> files) {
    app::Start s;
    s.mode = mode;
    s.files = std::move(files);
    return s;
}

// Runs `claim` in a child process; its exit code is the claim's number, or
// 100 + signal when it was killed.
int claim_in_child(const std::string& dir, const app::Start& start, bool die_holding = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const instance::Claim c = instance::claim(dir, start);
        if (die_holding) ::raise(SIGKILL);
        ::_exit(static_cast<int>(c));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 100 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(Instance, MessagesRoundTripAndStrangersAreRefused) {
    const app::Start cases[] = {
        request(app::Start::Mode::ExtractHere, {"/tmp/a b.zip", "/tmp/\xc3\xa4\n.7z"}),
        request(app::Start::Mode::Open, {"/x.zip"}),
        request(app::Start::Mode::None, {}),
    };
    for (const app::Start& c : cases) {
        app::Start back;
        ASSERT_TRUE(instance::decode(instance::encode(c), &back));
        EXPECT_EQ(back.mode, c.mode);
        EXPECT_EQ(back.files, c.files);
    }
    const std::string refused[] = {
        "", std::string("HOKI1\0", 6), std::string("HOKI2\0" "1\0/a\0", 11), std::string("HOKI1\0" "9\0/a\0", 11),
        std::string("HOKI1\0" "1\0relative\0", 17), std::string("HOKI1\0" "1\0/cut", 12),
    };
    for (const std::string& m : refused) {
        app::Start s;
        EXPECT_FALSE(instance::decode(m, &s)) << m.size();
    }
    EXPECT_NE(instance::socket_name("/a/Hoppelkiste"), instance::socket_name("/b/Hoppelkiste"));
}

TEST(Instance, LaterStartHandsOverAndACrashLeavesNothingThatBlocks) {
    TempDir d;
    const std::string dir = d.path();
    // A program killed while it holds the folder does not block the next.
    EXPECT_EQ(claim_in_child(dir, {}, true), 100 + SIGKILL);
    ASSERT_EQ(instance::claim(dir, {}), instance::Claim::First);

    // A later start hands over; the first hears exactly its request.
    const app::Start sent = request(app::Start::Mode::ExtractHere, {"/tmp/bad.zip", "/tmp/good.zip"});
    std::vector<app::Start> heard;
    std::thread child([&] { EXPECT_EQ(claim_in_child(dir, sent), static_cast<int>(instance::Claim::HandedOver)); });
    for (int i = 0; i < 300 && heard.empty(); ++i) {
        heard = instance::take_requests();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    child.join();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].mode, sent.mode);
    EXPECT_EQ(heard[0].files, sent.files);

    // Another configuration folder is another program.
    TempDir other;
    EXPECT_EQ(claim_in_child(other.path(), {}), static_cast<int>(instance::Claim::First));
    instance::release();
    EXPECT_EQ(claim_in_child(dir, {}), static_cast<int>(instance::Claim::First));
}

}  // namespace
