/*
 * Runs the settings and seal selftest checks with a "config" folder inside the scratch folder set
 * as the configuration folder. failures() is a running count, so each test compares it with its
 * value from before. After the seal checks, settings.dat is gone and kept as
 * settings.dat.manipuliert.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "selftest/check.h"
#include "selftest/checks_settings.h"
#include "store/paths.h"
#include "test_util.h"

namespace {

class StoreSelftestChecks : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir((tmp / "config").c_str(), 0700);
        paths::set_config_dir_for_selftest(tmp / "config");
    }
    void TearDown() override { paths::set_config_dir_for_selftest(""); }
    testutil::TempDir tmp;
};

TEST_F(StoreSelftestChecks, SettingsAndSealChecksPass) {
    const int before = selftest::failures();
    selftest::run_settings_checks(tmp.path());
    EXPECT_EQ(selftest::failures(), before);
    selftest::run_seal_checks(tmp.path());
    EXPECT_EQ(selftest::failures(), before);
    EXPECT_TRUE(testutil::exists(tmp / "config/settings.dat.manipuliert"));
    EXPECT_FALSE(testutil::exists(tmp / "config/settings.dat"));
}

TEST_F(StoreSelftestChecks, SealCheckWorksWithoutAnEarlierSave) {
    const int before = selftest::failures();
    selftest::run_seal_checks(tmp.path());
    EXPECT_EQ(selftest::failures(), before);
}

// A configuration folder outside the scratch folder is never written.
TEST_F(StoreSelftestChecks, RefusesConfigOutsideScratch) {
    testutil::TempDir other;
    const int before = selftest::failures();
    selftest::run_settings_checks(other.path());
    // A scratch folder other than the one holding config makes three checks fail, and settings.dat
    // is not written.
    EXPECT_EQ(selftest::failures(), before + 3);
    EXPECT_FALSE(testutil::exists(tmp / "config/settings.dat"));
}

}  // namespace
