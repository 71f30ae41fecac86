// A small seeded mutation fuzzer: each archive our writers produce is
// damaged a few hundred ways (bit flips, overwritten bytes, cuts). No damaged
// archive may unpack with success and content that differs from what was
// packed. Plain tar is left out: it carries no checksum over file data.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "packer/pack.h"
#include "packer/unpack.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::TempDir;

namespace {

struct Case {
    const char* name;
    packer::Format format;
    const char* password;
};

const Case kZipCases[] = {
    {"zip", packer::Format::Zip, ""},
    {"zip-aes", packer::Format::Zip, "geheim"},
};

const Case kStreamCases[] = {
    {"7z", packer::Format::SevenZ, ""},      {"tar.gz", packer::Format::TarGz, ""},
    {"tar.xz", packer::Format::TarXz, ""},   {"tar.bz2", packer::Format::TarBz2, ""},
    {"tar.lz4", packer::Format::TarLz4, ""}, {"tar.zst", packer::Format::TarZst, ""},
};

constexpr int kMutations = 300;

// Small and varied: text, a few random bytes, an empty file, a link.
void make_tree(const std::string& root) {
    fs::create_directories(root + "/d/leer");
    testutil::write(root + "/d/text.txt", testutil::sample(3000, 1));
    testutil::write(root + "/d/zahlen.txt", testutil::sample(700, 2));
    std::string noise(400, '\0');
    std::mt19937 rng(3);
    for (auto& c : noise) c = static_cast<char>(rng());
    testutil::write(root + "/d/noise.bin", noise);
    testutil::write(root + "/d/leer.txt", "");
    fs::create_symlink("text.txt", root + "/d/verweis");
}


}  // namespace

template <std::size_t N>
static void no_damaged_archive_unpacks_to_other_content(const Case (&cases)[N]) {
    TempDir d;
    make_tree(d / "src");
    const auto original = testutil::snapshot(d / "src");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = d / (std::string("a.") + c.name);
        packer::PackOptions options;
        options.format = c.format;
        options.password = c.password;
        options.threads = 2;
        options.checksums = false;
        const packer::Result packed = packer::pack({d / "src/d"}, archive, options, nullptr);
        ASSERT_TRUE(packed.ok) << packed.error << " " << packed.detail;
        const std::string bytes = testutil::read(archive);

        std::mt19937 rng(20261213);
        int silent = 0;
        std::vector<std::string> examples;
        for (int i = 0; i < kMutations; ++i) {
            const std::string damaged = d / "m.bin";
            testutil::write(damaged, testutil::mutate(bytes, rng));
            // The name decides nothing: the reader looks at the content.
            const std::string target = d / ("out" + std::to_string(i));
            const packer::Result r = packer::unpack(damaged, target, c.password, nullptr, nullptr);
            EXPECT_FALSE(testutil::exists(target + ".part")) << i;
            if (!r.ok) {
                EXPECT_FALSE(testutil::exists(target)) << i;
                continue;
            }
            const auto diff = testutil::differences(original, testutil::snapshot(target));
            if (!diff.empty()) {
                ++silent;
                if (examples.size() < 5) examples.push_back("mutation " + std::to_string(i) + ": " + diff.front());
            }
            fs::remove_all(target);
        }
        std::printf("%-8s %3d of %d damaged archives unpacked to other content\n", c.name, silent, kMutations);
        EXPECT_EQ(silent, 0) << "of " << kMutations;
        for (const auto& e : examples) ADD_FAILURE() << e;
    }
}

TEST(Mutation, StreamFormats) { no_damaged_archive_unpacks_to_other_content(kStreamCases); }

TEST(Mutation, ZipFormats) { no_damaged_archive_unpacks_to_other_content(kZipCases); }
