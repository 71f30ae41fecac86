/*
 * Tests the process-wide logger: lines of the form "HH:MM:SS LEVEL text", the in-memory store of
 * the last 500 lines that tail returns oldest first, and the file that init truncates and flushes
 * after every line. It also covers what a second, failed or post-shutdown init does, and that
 * lines written from several threads arrive whole. Each test ends with shutdown so the next one
 * starts without an open file.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/logger.h"
#include "test_util.h"

namespace {

// Splits on '\n'. A final newline adds no empty line, so "a\nb\n" gives two lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The logger is process-wide; every test leaves it without a file.
class StoreLogger : public ::testing::Test {
protected:
    void TearDown() override { logger::shutdown(); }
    testutil::TempDir dir;
};

TEST_F(StoreLogger, LineFormatAndLevelWords) {
    logger::info("eins");
    logger::warn("settings.dat unlesbar, Sicherung geladen");
    logger::error("drei = 3");
    const auto got = logger::tail(3);
    ASSERT_EQ(got.size(), 3u);
    // The stamp is eight characters plus a space, so substr(9) leaves the level word and the text.
    // Seconds may reach 60.
    const std::regex kStamp("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-6][0-9] ");
    // INFO and WARN are followed by two spaces, FEHLER by one.
    const char* const kRest[] = {"INFO  eins", "WARN  settings.dat unlesbar, Sicherung geladen",
                                 "FEHLER drei = 3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::regex_search(got[i], kStamp)) << got[i];
        EXPECT_EQ(got[i].substr(9), kRest[i]);
    }
}

TEST_F(StoreLogger, TailKeepsTheLast500Lines) {
    // 501 lines go in and only 500 are kept, so "Zeile 1" is dropped. Asking for 1000 returns all
    // 500.
    for (int i = 1; i <= 501; ++i) logger::info("Zeile " + std::to_string(i));
    const auto all = logger::tail(1000);
    ASSERT_EQ(all.size(), 500u);
    EXPECT_EQ(all.front().substr(9), "INFO  Zeile 2");
    EXPECT_EQ(all.back().substr(9), "INFO  Zeile 501");
    const auto two = logger::tail(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].substr(9), "INFO  Zeile 500");
    EXPECT_TRUE(logger::tail(0).empty());
}

TEST_F(StoreLogger, FileStartsAtInitIsFlushedPerLineAndTruncatedNextRun) {
    const std::string log = dir / "Hoppelkiste.log";
    testutil::write(log, "alter Lauf\n");
    // Before init, lines are kept in memory only, so the old run's file keeps its content.
    logger::info("vor init");
    EXPECT_EQ(testutil::read(log), "alter Lauf\n");

    logger::init(dir.path(), "Hoppelkiste");
    EXPECT_EQ(logger::file_path(), log);
    EXPECT_EQ(testutil::read(log), "");  // truncated at once
    logger::info("erste");
    logger::warn("zweite");
    // Readable while still open: every line is flushed as it is written.
    auto lines = lines_of(testutil::read(log));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(9), "INFO  erste");
    EXPECT_EQ(lines[1].substr(9), "WARN  zweite");

    // A second init while open changes nothing.
    logger::init(dir.path(), "Anders");
    EXPECT_EQ(logger::file_path(), log);
    EXPECT_FALSE(testutil::exists(dir / "Anders.log"));

    // After shutdown, lines still reach tail but are no longer written to the file.
    logger::shutdown();
    logger::info("nach shutdown");
    EXPECT_EQ(lines_of(testutil::read(log)).size(), 2u);
    EXPECT_EQ(logger::tail(1)[0].substr(9), "INFO  nach shutdown");

    // The next run starts a fresh file.
    logger::init(dir.path(), "Hoppelkiste");
    logger::error("neuer Lauf");
    lines = lines_of(testutil::read(log));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(9), "FEHLER neuer Lauf");
}

TEST_F(StoreLogger, FailedOpenLogsInMemoryAndLaterInitRetries) {
    const std::string missing = dir / "gibt-es-nicht";
    // init on a folder that does not exist leaves logging in memory. The later init opens the
    // file, and since only one line is found there, lines from before it are not copied in.
    logger::init(missing, "Hoppelkiste");
    logger::info("nur im Speicher");
    EXPECT_EQ(logger::tail(1)[0].substr(9), "INFO  nur im Speicher");

    logger::init(dir.path(), "Hoppelkiste");
    logger::info("jetzt in der Datei");
    EXPECT_EQ(lines_of(testutil::read(dir / "Hoppelkiste.log")).size(), 1u);
}

TEST_F(StoreLogger, ThreadsNeverInterleaveLines) {
    logger::init(dir.path(), "Hoppelkiste");
    constexpr int kThreads = 4, kEach = 100;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                logger::info("Faden " + std::to_string(t) + " Zeile " + std::to_string(i) + std::string(40, 'x'));
        });
    for (auto& w : workers) w.join();
    const auto lines = lines_of(testutil::read(dir / "Hoppelkiste.log"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
    // regex_match needs the whole line to match, so any pieces of two lines run together fail.
    const std::regex kLine("^[0-9:]{8} INFO  Faden [0-3] Zeile [0-9]+x{40}$");
    for (const auto& l : lines) ASSERT_TRUE(std::regex_match(l, kLine)) << l;
    // File order equals tail order.
    EXPECT_EQ(logger::tail(kThreads * kEach), lines);
}

}  // namespace
