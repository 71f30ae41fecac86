/*
 * Helpers for the self-test: whole-file reads and writes, a snapshot mapping each path below a
 * root to a description of its entry, a two-way comparison of snapshots, and a generator for the
 * fixed source tree.
 */
#include "selftest/fixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace selftest {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as "", the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // An error stops the walk silently and the map keeps what was read so far; the root itself is
    // never an entry.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string rel = p.lexically_relative(root).string();
        // Links are tested first, so a link to a folder is recorded by its target text and not as
        // a directory; the iterator does not follow links by default.
        if (it->is_symlink(ec))
            out[rel] = "<link:" + fs::read_symlink(p, ec).string() + ">";
        else if (it->is_directory(ec))
            out[rel] = "<dir>";
        else
            out[rel] = read_file(p.string());
    }
    return out;
}

bool same_tree(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
    bool same = true;
    // Two passes: the first reports paths missing from got or with other content, the second paths
    // found only in got.
    for (const auto& [path, what] : want) {
        auto it = got.find(path);
        if (it == got.end() || it->second != what) {
            std::printf("        abweichend: %s\n", path.c_str());
            same = false;
        }
    }
    for (const auto& [path, what] : got) {
        if (!want.count(path)) {
            std::printf("        abweichend: %s\n", path.c_str());
            same = false;
        }
    }
    return same;
}

std::string make_source_tree(const std::string& root) {
    const fs::path top = fs::path(root) / "Testordner";
    fs::create_directories(top / "a/b/c/d");
    fs::create_directories(top / "leerer Ordner");

    // The fixed seed 7 gives the same big file on every run; about one byte in seven is random and
    // the rest are 'a' to 'c'.
    std::mt19937 rng(7);
    std::string big;
    big.reserve(3145745);
    for (int i = 0; i < 3145745; ++i) {
        const std::uint32_t r = rng();
        if (r % 7 == 0)
            big.push_back(static_cast<char>(rng() & 0xff));
        else
            big.push_back(static_cast<char>('a' + rng() % 3));
    }
    write_file((top / "große Datei.bin").string(), big);
    write_file((top / "Umlaute äöü ß.txt").string(), "Grüße aus der Packstube\n");
    write_file((top / "leer.txt").string(), "");
    write_file((top / "a/b/c/d/tief.txt").string(), std::string(5000, 'x'));
    write_file((top / "日本語.txt").string(), "テスト\n");
    std::error_code ec;
    // The link is relative to its own folder and its error is ignored, so where links cannot be
    // made the tree lacks it.
    fs::create_symlink("Umlaute äöü ß.txt", top / "verweis", ec);
    return top.string();
}

}  // namespace selftest
