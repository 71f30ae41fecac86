// The rules that turn drops and button presses into tasks, the experience
// points of a finished job, the "save as" name, and one job run on a thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "app/jobs.h"
#include "app/tasks.h"
#include "packer/pack.h"
#include "test_util.h"

namespace {

using app::FilesAction;
using testutil::TempDir;

// Builds a pack task from the settings and checks where each setting lands; with no output given,
// the name is derived from the single input and placed beside it with the format's extension.
TEST(AppTasks, PackTaskTakesTheSettings) {
    TempDir dir;
    testutil::write(dir / "notes.txt", "x");
    Settings st;
    st.format = 0;  // ZIP takes a password
    st.strength = 2;
    st.split = 2;
    st.trash_sources = true;
    app::Task t = app::pack_task({dir / "notes.txt"}, "", st, "pw");
    EXPECT_EQ(t.kind, app::TaskKind::Pack);
    EXPECT_EQ(t.output, dir / "notes.zip");
    EXPECT_EQ(t.opts.password, "pw");
    EXPECT_EQ(t.opts.strength, 2);
    // Per these expectations, split index 2 gives 700000000-byte parts. Index 9 below is clamped
    // to the largest size, 4000000000, and index -1 gives 0, meaning no splitting.
    EXPECT_EQ(t.opts.split_bytes, 700000000u);
    EXPECT_FALSE(t.opts.checksums);  // the hasher computes them afterwards
    EXPECT_TRUE(t.trash);

    // No password for formats without encryption; the split index is clamped;
    // a given output is kept; a taken name is not proposed.
    testutil::write(dir / "notes.tar.gz", "old");
    // Format 2 gives the .tar.gz extension. Because notes.tar.gz was written just above, the
    // proposed name gets the " (2)" suffix before the extension instead of replacing the file.
    st.format = 2;
    st.split = 9;
    t = app::pack_task({dir / "notes.txt"}, "", st, "pw");
    EXPECT_TRUE(t.opts.password.empty());
    EXPECT_EQ(t.opts.split_bytes, 4000000000u);
    EXPECT_EQ(t.output, dir / "notes (2).tar.gz");
    st.split = -1;
    // An explicit output path is used exactly as given, even though its folder does not exist, and
    // an empty password is accepted.
    t = app::pack_task({dir / "notes.txt"}, "/x/y.tar.gz", st, "");
    EXPECT_EQ(t.output, "/x/y.tar.gz");
    EXPECT_EQ(t.opts.split_bytes, 0u);
    // The summary line is the verb, the input path, an arrow and the output path.
    EXPECT_EQ(app::task_line(t), "Packe " + (dir / "notes.txt") + " -> /x/y.tar.gz");
}

// Each archive becomes its own unpack task. With no target, the output is the archive's own
// folder, and an archive at the root gets "/" rather than an empty folder.
TEST(AppTasks, ExtractTasksOnePerArchive) {
    const std::vector<std::string> sel = {"a/b.txt"};
    auto tasks = app::extract_tasks({"/d1/a.zip", "/d2/b.tar.gz", "/c.7z"}, "", "pw", sel);
    ASSERT_EQ(tasks.size(), 3u);
    const char* const folders[] = {"/d1", "/d2", "/"};
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].kind, app::TaskKind::Unpack);
        ASSERT_EQ(tasks[i].inputs.size(), 1u);
        EXPECT_EQ(tasks[i].output, folders[i]);
        EXPECT_EQ(tasks[i].unpack_password, "pw");
        EXPECT_EQ(tasks[i].selection, sel);
    }
    // An explicit target replaces the per-archive folders, and an empty archive list yields no
    // tasks at all.
    tasks = app::extract_tasks({"/d1/a.zip"}, "/target", "", {});
    EXPECT_EQ(tasks[0].output, "/target");
    EXPECT_EQ(app::task_line(tasks[0]), "Entpacke /d1/a.zip -> /target");
    EXPECT_TRUE(app::extract_tasks({}, "", "", {}).empty());
}

// Real zip and 7z archives are packed first, so files_action has actual archive content to
// inspect, not just names. The fake-archive cases below depend on this.
TEST(AppTasks, WhatDroppedPathsLeadTo) {
    TempDir dir;
    const std::string zip = dir / "a.zip", zip2 = dir / "b.7z", txt = dir / "t.txt";
    testutil::write(txt, "plain");
    packer::PackOptions zip_opts;
    ASSERT_TRUE(packer::pack({txt}, zip, zip_opts, nullptr).ok);
    zip_opts.format = packer::Format::SevenZ;
    ASSERT_TRUE(packer::pack({txt}, zip2, zip_opts, nullptr).ok);
    // Each case gives the dropped paths, whether a stage is open, whether a job is running, and
    // the expected action. A running job turns any non-empty drop into RaiseOnly, and more than
    // one item is always staged for packing.
    struct Case {
        std::vector<std::string> paths;
        bool staging;
        bool running;
        FilesAction want;
    } const cases[] = {
        {{}, false, false, FilesAction::Nothing},
        {{}, false, true, FilesAction::Nothing},
        {{zip}, false, false, FilesAction::OpenArchive},
        {{zip}, true, false, FilesAction::Stage},        // the stage only grows
        {{zip}, false, true, FilesAction::RaiseOnly},    // a pack or unpack runs
        {{txt}, false, true, FilesAction::RaiseOnly},
        {{txt}, false, false, FilesAction::Stage},
        {{zip, zip2}, false, false, FilesAction::Stage},  // two archives are packed
        {{zip, txt}, false, false, FilesAction::Stage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::files_action(c.paths, c.staging, c.running), c.want)
            << c.paths.size() << " staging " << c.staging << " running " << c.running;

    // Named like an archive but none: said so rather than staged; a folder
    // with such a name, and a 7z whose names are encrypted, are what they are.
    const std::string fake = dir / "notes.zip", folder = dir / "photos.zip", hidden = dir / "secret.7z";
    testutil::write(fake, "these are just notes");
    std::filesystem::create_directories(folder);
    // Makes a 7z with encrypted headers through the external 7z tool if it is installed. have_7z
    // gates the later check, so the test still runs where the tool is missing.
    const std::string seven = "cd '" + dir.path() + "' && 7z a -pHase42 -mhe=on secret.7z t.txt >/dev/null 2>&1";
    const bool have_7z = std::system(seven.c_str()) == 0;
    // A .zip whose content is not an archive gives NotArchive only as a lone drop outside a stage.
    // In a stage, or alongside other items, it is staged like any file.
    EXPECT_EQ(app::files_action({fake}, false, false), FilesAction::NotArchive);
    EXPECT_EQ(app::files_action({fake}, true, false), FilesAction::Stage);      // added to a stage as asked
    EXPECT_EQ(app::files_action({fake, txt}, false, false), FilesAction::Stage);  // several items are packed
    // A folder is staged whatever its name ends with.
    EXPECT_EQ(app::files_action({folder}, false, false), FilesAction::Stage);
    if (have_7z) {
        // A 7z with encrypted headers is still recognised as an archive, even though its names
        // cannot be read without the password.
        EXPECT_EQ(app::files_action({hidden}, false, false), FilesAction::OpenArchive);
    }

    // merge_stage appends only paths that are not already present and keeps the existing order.
    // Repeats within the added list collapse to their first occurrence, so "/a" and the second
    // "/c" are dropped.
    std::vector<std::string> staged = {"/a", "/b"};
    app::merge_stage(&staged, {"/c", "/a", "/c", "/d"});
    EXPECT_EQ(staged, (std::vector<std::string>{"/a", "/b", "/c", "/d"}));
}

// The expected subject depends on the error kind. A read error names the file before the colon in
// the detail, otherwise the first input. A write error names the result path, otherwise the
// output. Damaged-archive and wrong-password errors name the archive input even when a detail or
// path is set. A join's open error names its first part.
TEST(AppTasks, ErrorsNameWhatTheyAreAbout) {
    app::Task pack;
    pack.kind = app::TaskKind::Pack;
    pack.inputs = {"/home/u/docs", "/home/u/more"};
    pack.output = "/home/u/docs.zip";
    app::Task unpack;
    unpack.kind = app::TaskKind::Unpack;
    unpack.inputs = {"/home/u/a.zip"};
    unpack.output = "/home/u";
    app::Task join = unpack;
    join.kind = app::TaskKind::Join;
    join.inputs = {"/home/u/s.zip.001", "/home/u/s.zip.002"};
    struct Case {
        const app::Task* task;
        const char* error;
        const char* detail;
        const char* path;
        const char* want;
    } const cases[] = {
        {&pack, "err.read", "docs/secret.txt: Permission denied", "", "docs/secret.txt"},
        {&pack, "err.read", "", "", "/home/u/docs"},
        {&pack, "err.write", "No space left on device", "/home/u/docs (2).zip", "/home/u/docs (2).zip"},
        {&pack, "err.write", "", "", "/home/u/docs.zip"},
        {&pack, "err.nothing", "", "", "/home/u/docs"},
        {&unpack, "err.damaged", "a.zip: bad header", "/home/u/a", "/home/u/a.zip"},
        {&unpack, "err.password_wrong", "", "", "/home/u/a.zip"},
        {&join, "err.open", "s.zip.002 missing", "", "/home/u/s.zip.001"},
    };
    for (const Case& c : cases) {
        packer::Result r;
        r.error = c.error;
        r.detail = c.detail;
        r.path = c.path;
        EXPECT_EQ(app::error_subject(*c.task, r), c.want) << c.error << " / " << c.detail;
    }
}

// Every finished job earns at least 10 points. A negative entry count scores like zero, and bytes
// add nothing when there are no entries: 0 entries with 1000000 bytes still gives 10.
TEST(AppTasks, ExperiencePointsAndLevels) {
    struct Case {
        std::int32_t entries;
        std::uint64_t bytes;
        std::int64_t xp;
    } const cases[] = {
        {0, 0, 10}, {25, 0, 13}, {25, 8000000, 22}, {0, 1000000, 10}, {-4, 0, 10}, {1, 2000000, 14},
    };
    for (const Case& c : cases) EXPECT_EQ(app::xp_for(c.entries, c.bytes), c.xp) << c.entries << " " << c.bytes;

    // Level L starts at 25·L·(L−1) points. For example, level 3 starts at 25·3·2 = 150, so 149 is
    // still level 2. Levels cap at 99999, even for the largest 64-bit value.
    struct Level {
        std::uint64_t xp;
        int level;
    } const levels[] = {
        {0, 1}, {49, 1}, {50, 2}, {149, 2}, {150, 3}, {25ull * 1000 * 999 - 1, 999}, {25ull * 1000 * 999, 1000},
        {25ull * 99999 * 99998, 99999}, {~0ull, 99999},
    };
    for (const Level& l : levels) EXPECT_EQ(xp::level_of(l.xp), l.level) << l.xp;
}

// save_target keeps a confirmed name that already has the extension and otherwise appends the
// format's extension. If that name exists, or its .part file does, it adds " (2)". renamed reports
// whether the suffix was added.
TEST(AppTasks, SaveAsNeverReplacesAnUnconfirmedFile) {
    TempDir dir;
    bool renamed = true;
    // The dialog confirmed this very name: it stays.
    EXPECT_EQ(app::save_target(dir / "a.zip", packer::Format::Zip, &renamed), dir / "a.zip");
    EXPECT_FALSE(renamed);
    // Without the extension, and that name is free.
    EXPECT_EQ(app::save_target(dir / "a", packer::Format::TarXz, &renamed), dir / "a.tar.xz");
    EXPECT_FALSE(renamed);
    // Without the extension, and that name is taken (or being written).
    testutil::write(dir / "a.tar.xz", "keep");
    EXPECT_EQ(app::save_target(dir / "a", packer::Format::TarXz, &renamed), dir / "a (2).tar.xz");
    EXPECT_TRUE(renamed);
    // An existing .part file makes the name count as taken, just like a finished file.
    testutil::write(dir / "b.7z.part", "");
    EXPECT_EQ(app::save_target(dir / "b", packer::Format::SevenZ, &renamed), dir / "b (2).7z");
    EXPECT_TRUE(renamed);
    // ".zip" alone is no name with an extension.
    EXPECT_EQ(app::save_target(dir / ".zip", packer::Format::Zip, &renamed), dir / ".zip.zip");
}

// dir_of ignores one trailing slash before splitting. A path at the root gives "/", a bare name
// gives an empty folder, and a doubled slash leaves one slash on the folder side.
TEST(AppTasks, FolderAndNameOfAPath) {
    struct Case {
        const char* path;
        const char* dir;
        const char* base;
    } const cases[] = {
        {"/a/b/c.zip", "/a/b", "c.zip"}, {"/a/b/", "/a", "b"}, {"/c.zip", "/", "c.zip"},
        {"c.zip", "", "c.zip"},          {"/a//b", "/a/", "b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::dir_of(c.path), c.dir) << c.path;
        EXPECT_EQ(app::base_name(c.path), c.base) << c.path;
    }
}

// One job body run on its own thread, as the window runs it: list, then
// extract; the done flag comes last.
TEST(AppTasks, JobThreadListsAndExtracts) {
    TempDir dir;
    testutil::write(dir / "in.txt", "payload");
    Settings st;
    app::Job pack;
    pack.task = app::pack_task({dir / "in.txt"}, dir / "p.zip", st, "");
    // Joining the thread before reading done and result means the fields are read only after the
    // job body has finished.
    std::thread(app::job_body, &pack).join();
    ASSERT_TRUE(pack.done.load());
    ASSERT_TRUE(pack.result.ok) << pack.result.error << " " << pack.result.detail;
    // Default settings request no trashing, so nothing is moved to the trash and no note is
    // produced.
    EXPECT_EQ(pack.trashed, 0);
    EXPECT_TRUE(pack.note.empty());

    app::Job list;
    list.task.kind = app::TaskKind::List;
    list.task.inputs = {dir / "p.zip"};
    // A list job fills listing rather than result, so its success is read from listing.ok.
    std::thread t(app::job_body, &list);
    t.join();
    ASSERT_TRUE(list.done.load());
    ASSERT_TRUE(list.listing.ok) << list.listing.error;
    EXPECT_EQ(list.listing.files, 1);

    std::filesystem::create_directory(dir / "out");
    app::Job un;
    // The first task from extract_tasks is run directly as the job's task, with the explicit
    // target folder.
    un.task = app::extract_tasks({dir / "p.zip"}, dir / "out", "", {})[0];
    std::thread(app::job_body, &un).join();
    ASSERT_TRUE(un.result.ok) << un.result.error;
    EXPECT_TRUE(std::filesystem::exists(dir / "out/in.txt"));

    // A split set packed and joined again gives the single archive back.
    std::string noise;
    // A fixed seed gives the same bytes on every run. Random bytes barely compress, so 200000 of
    // them spread over several 65536-byte parts.
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) noise += static_cast<char>(rng() & 0xff);
    testutil::write(dir / "noise.bin", noise);
    app::Job split;
    split.task = app::pack_task({dir / "noise.bin"}, dir / "s.zip", st, "");
    // The split size is set after the task is built, which bypasses the settings' split index.
    split.task.opts.split_bytes = 65536;
    std::thread(app::job_body, &split).join();
    ASSERT_TRUE(split.result.ok) << split.result.error << " " << split.result.detail;
    ASSERT_GE(split.result.parts.size(), 2u);
    app::Job join;
    join.task.kind = app::TaskKind::Join;
    join.task.inputs = split.result.parts;
    std::thread(app::job_body, &join).join();
    ASSERT_TRUE(join.result.ok) << join.result.error << " " << join.result.detail;
    std::uintmax_t parts_size = 0;
    for (const std::string& p : split.result.parts) parts_size += std::filesystem::file_size(p);
    // The joined archive is exactly the parts concatenated, so its size equals their sum.
    EXPECT_EQ(std::filesystem::file_size(join.result.path), parts_size);
    // Listing the joined file confirms it opens as an archive, not just that its size is right.
    app::Job check;
    check.task.kind = app::TaskKind::List;
    check.task.inputs = {join.result.path};
    std::thread(app::job_body, &check).join();
    EXPECT_TRUE(check.listing.ok) << check.listing.error;

    // A job cancelled before it starts reports the cancel, not a success.
    app::Job cancelled;
    cancelled.task = app::pack_task({dir / "in.txt"}, dir / "c.zip", st, "");
    // The cancel flag is set before the thread starts, so the job must fail and leave no output
    // file.
    cancelled.progress.cancel = true;
    std::thread(app::job_body, &cancelled).join();
    EXPECT_FALSE(cancelled.result.ok);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.zip"));
}

}  // namespace
