// The program runs with a UTF-8 character locale (main sets one); so do the
// tests, so that libarchive converts non-ASCII names the same way.
#include <gtest/gtest.h>

#include <clocale>

namespace {

class Utf8Locale : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "C.utf8");
        std::setlocale(LC_NUMERIC, "C");
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Utf8Locale);

}  // namespace
