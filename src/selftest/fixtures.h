// Files and trees the self-test builds and compares.
#pragma once

#include <map>
#include <string>

namespace selftest {

std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& text);

// Relative path -> "<link:target>", "<dir>" or the file's content.
std::map<std::string, std::string> snapshot(const std::string& root);

// Prints every path whose description differs; true when none does.
bool same_tree(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want);

// Builds root/Testordner with the self-test's source files; returns its path.
std::string make_source_tree(const std::string& root);

}  // namespace selftest
