/*
 * Tests saving and loading the settings file in a temporary configuration folder. save seals the
 * text, writes through settings.dat.tmp, keeps the previous file as .bak and leaves mode 0600.
 * load falls back to the backup and moves a file with a broken seal to .manipuliert. save_steps
 * stops after a given step, as a crash would, and each SetUp logs a mark so logged sees only later
 * lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/logger.h"
#include "store/paths.h"
#include "store/savecrypt.h"
#include "store/settings.h"
#include "store/settings_steps.h"
#include "test_util.h"

namespace {

Settings old_values() {
    Settings s;
    s.win_x = 11;
    s.xp = 500;
    s.language = "fr";
    s.last_dir = "/alt";
    return s;
}

// Unlike old_values, this also sets sound to false, so the comparisons cover that field too.
Settings new_values() {
    Settings s;
    s.win_x = 22;
    s.sound = false;
    s.xp = 777;
    s.language = "de";
    s.last_dir = "/neu";
    return s;
}

// Starts from defaults, so any field the file does not carry stays at its default.
Settings loaded() {
    Settings s;
    settings::load(&s);
    return s;
}

const char* const kMark = "--- Testschritt ---";

// Whether text was logged since the last mark.
bool logged(const std::string& text) {
    // Walks back from the newest line to the line after the last mark. With no mark in the last
    // 500 lines, all of them are searched.
    const auto lines = logger::tail(500);
    auto it = lines.end();
    while (it != lines.begin() && (it - 1)->find(kMark) == std::string::npos) --it;
    return std::any_of(it, lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Points the configuration folder at a fresh temporary folder.
class StoreSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tmp / "config";
        ::mkdir(dir.c_str(), 0700);
        paths::set_config_dir_for_selftest(dir);
        file = dir + "/settings.dat";
        bak = file + ".bak";
        // Marks the log so that earlier warnings do not count.
        logger::info(kMark);
    }
    void TearDown() override { paths::set_config_dir_for_selftest(""); }

    bool warned(const std::string& text) const { return logged(text); }

    testutil::TempDir tmp;
    std::string dir, file, bak;
};

TEST_F(StoreSettingsFile, SaveSealsAndLoadRestores) {
    ASSERT_TRUE(settings::save(new_values()));
    const std::string bytes = testutil::read(file);
    EXPECT_TRUE(savecrypt::looks_sealed(bytes));
    EXPECT_EQ(bytes.find("win_x"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(testutil::exists(file + ".tmp"));
    EXPECT_FALSE(testutil::exists(bak));  // nothing to keep on the first save
    EXPECT_EQ(loaded(), new_values());

    // Keys the file does not carry keep the caller's values.
    testutil::write(file, savecrypt::encrypt("v=1\nwin_y=5\n"));
    Settings s = old_values();
    settings::load(&s);
    Settings want = old_values();
    want.win_y = 5;
    EXPECT_EQ(s, want);
}

TEST_F(StoreSettingsFile, SecondSaveKeepsTheFirstAsBackup) {
    ASSERT_TRUE(settings::save(old_values()));
    const std::string first = testutil::read(file);
    ASSERT_TRUE(settings::save(new_values()));
    EXPECT_EQ(testutil::read(bak), first);
    EXPECT_EQ(loaded(), new_values());
}

TEST_F(StoreSettingsFile, NothingOnDiskGivesDefaultsAndWritesNothing) {
    Settings s = old_values();
    settings::load(&s);
    EXPECT_EQ(s, old_values());
    ASSERT_TRUE(std::filesystem::is_empty(dir));

    // Sealing the empty text gives the 45-byte head alone, which loads as all defaults.
    testutil::write(file, savecrypt::encrypt(""));  // 45 bytes: the empty text
    EXPECT_EQ(loaded(), Settings{});
}

// A crash after any step of a save must leave the old or the new settings.
TEST_F(StoreSettingsFile, CrashAfterAnyStepLeavesOldOrNew) {
    // save_steps returns true only when it runs through kFolderSynced. From kRenamed on, the new
    // file must be the one loaded.
    for (int step = settings::kSealed; step <= settings::kFolderSynced; ++step) {
        SCOPED_TRACE("stopped after step " + std::to_string(step));
        std::filesystem::remove_all(dir);
        ::mkdir(dir.c_str(), 0700);
        // Two saves first, so both a file and a backup exist before the interrupted save.
        ASSERT_TRUE(settings::save(Settings{}));
        ASSERT_TRUE(settings::save(old_values()));

        EXPECT_EQ(settings::save_steps(new_values(), step), step == settings::kFolderSynced);
        const Settings got = loaded();
        EXPECT_TRUE(got == old_values() || got == new_values());
        if (step >= settings::kRenamed) {
            EXPECT_EQ(got, new_values());
        }
        EXPECT_FALSE(testutil::exists(file + ".manipuliert"));

        // The next save after the "restart" succeeds and wins.
        ASSERT_TRUE(settings::save(new_values()));
        EXPECT_EQ(loaded(), new_values());
        // After the completed save, the backup is present and not empty.
        EXPECT_EQ(testutil::read(bak).empty(), false);
    }
}

TEST_F(StoreSettingsFile, CrashDuringTheVeryFirstSaveLeavesDefaultsOrNew) {
    for (int step = settings::kSealed; step <= settings::kFolderSynced; ++step) {
        SCOPED_TRACE("stopped after step " + std::to_string(step));
        // The folder is emptied so each step starts with no file and no backup.
        std::filesystem::remove_all(dir);
        ::mkdir(dir.c_str(), 0700);
        settings::save_steps(new_values(), step);
        const Settings got = loaded();
        EXPECT_TRUE(got == Settings{} || got == new_values());
    }
}

// After load fell back to the backup, settings.dat is empty or gone; a save
// must not replace the only good copy with it before the new file is in place.
TEST_F(StoreSettingsFile, BackupIsNotDisplacedByADamagedFile) {
    ASSERT_TRUE(settings::save(old_values()));
    ASSERT_TRUE(settings::save(old_values()));
    testutil::write(file, "");  // e.g. a crash of another program left it empty
    EXPECT_EQ(loaded(), old_values());

    // Stopping after kBackupLinked must leave the good backup readable rather than the empty file.
    settings::save_steps(new_values(), settings::kBackupLinked);
    EXPECT_EQ(loaded(), old_values());
    ASSERT_TRUE(settings::save(new_values()));
    EXPECT_EQ(loaded(), new_values());
}

TEST_F(StoreSettingsFile, BrokenSealIsSetAsideAndBackupRead) {
    ASSERT_TRUE(settings::save(old_values()));
    ASSERT_TRUE(settings::save(new_values()));
    const std::string good = testutil::read(file);
    const std::string backup = testutil::read(bak);

    std::vector<std::string> damaged;
    damaged.push_back(good.substr(0, 44));
    damaged.push_back(good.substr(0, good.size() - 10));  // truncated
    damaged.push_back(settings::serialize(new_values()));  // plain text
    // The flipped bytes are the version at 4, both ends of the 24 bytes at 5–28, both ends of
    // 29–44, the first byte after the head, and bytes near the end.
    for (std::size_t at : {std::size_t{4}, std::size_t{5}, std::size_t{28}, std::size_t{29}, std::size_t{44},
                           std::size_t{45}, good.size() - 3, good.size() - 1}) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        damaged.push_back(bad);
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        testutil::write(file, damaged[i]);
        // The backup is rewritten and a fresh mark logged, so each case starts alike and earlier
        // warnings do not count.
        testutil::write(bak, backup);
        logger::info(kMark);
        EXPECT_EQ(loaded(), old_values());
        EXPECT_FALSE(testutil::exists(file));
        EXPECT_EQ(testutil::read(file + ".manipuliert"), damaged[i]);
        EXPECT_TRUE(warned(file + ": Siegel gebrochen, beiseitegelegt"));
        EXPECT_TRUE(warned("WARN  settings.dat unlesbar, Sicherung geladen"));
    }
}

TEST_F(StoreSettingsFile, BothBrokenGiveDefaultsAndBothAreSetAside) {
    // The file is long enough for a head but lacks the magic, and the backup is a 50-byte cut of a
    // seal. Both are set aside and defaults are loaded.
    testutil::write(file, "kaputt, aber lang genug fuer einen Kopf von 45 Bytes");
    testutil::write(bak, savecrypt::encrypt("win_x=5\n").substr(0, 50));
    EXPECT_EQ(loaded(), Settings{});
    EXPECT_TRUE(testutil::exists(file + ".manipuliert"));
    EXPECT_TRUE(testutil::exists(bak + ".manipuliert"));
    EXPECT_TRUE(warned(bak + ": Siegel gebrochen, beiseitegelegt"));
    EXPECT_FALSE(warned("Sicherung geladen"));
}

TEST_F(StoreSettingsFile, EmptyOrOversizedFileIsSkippedWithoutQuarantine) {
    ASSERT_TRUE(settings::save(old_values()));
    ASSERT_TRUE(settings::save(new_values()));
    const std::string good = testutil::read(file);
    // An empty file and one of 1048577 bytes are left in place without a warning, and the backup
    // is loaded.
    for (const std::string& content : {std::string(), std::string(1048577, 'x')}) {
        testutil::write(file, content);
        EXPECT_EQ(loaded(), old_values());
        EXPECT_EQ(testutil::read(file).size(), content.size());
        EXPECT_FALSE(testutil::exists(file + ".manipuliert"));
        EXPECT_FALSE(warned("Siegel gebrochen"));
    }
    // Exactly 1048576 bytes is still read (and here found broken).
    testutil::write(file, good + std::string(1048576 - good.size(), 'x'));
    EXPECT_EQ(loaded(), old_values());
    EXPECT_TRUE(testutil::exists(file + ".manipuliert"));
}

TEST_F(StoreSettingsFile, UnwritableFolderFailsAndKeepsTheOldFile) {
    ASSERT_TRUE(settings::save(old_values()));
    const std::string before = testutil::read(file);

    // The temporary file cannot be created: a folder is in its way.
    ASSERT_EQ(::mkdir((file + ".tmp").c_str(), 0700), 0);
    EXPECT_FALSE(settings::save(new_values()));
    EXPECT_EQ(testutil::read(file), before);
    EXPECT_FALSE(testutil::exists(bak));
    EXPECT_EQ(loaded(), old_values());

    // A configuration folder below a regular file cannot exist at all.
    testutil::write(tmp / "datei", "x");
    // No folder can exist below a regular file, so save fails and load finds nothing, giving
    // defaults.
    paths::set_config_dir_for_selftest(tmp / "datei/config");
    EXPECT_FALSE(settings::save(new_values()));
    EXPECT_EQ(loaded(), Settings{});
}

}  // namespace
