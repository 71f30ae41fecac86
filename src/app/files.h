// What the main window does with files and archives it is given: dropped or
// chosen files, the question about one archive, the stage and the opened
// archive, packing and extracting, going back; and the small shared steps
// of the password field, the toast and saving the settings (files.cpp).
// UI thread only.
#pragma once

#include <string>
#include <vector>

namespace app {

void handle_files(std::vector<std::string> paths);
// Asks what to do with one archive (native question, else drawn); the
// answer (1 look inside, 2 pack it, 3 extract it here, anything else
// nothing) goes to answer_archive_question.
void ask_about_archive(const std::string& path);
void answer_archive_question(const std::string& path, int answer);
void open_stage(const std::vector<std::string>& paths);
void open_browse(const std::string& path);
void pack_now(const std::vector<std::string>& inputs, const std::string& output);
void extract_all(const std::vector<std::string>& archives, const std::string& target,
                 const std::string& password, const std::vector<std::string>& selection);
void go_back();
// The listing failed for want of a password (a 7z whose names are
// encrypted): list again with the typed one.
void relist_with_password();
bool listing_needs_password();
void focus_password(bool on);
void set_toast(const std::string& text);
void save_settings_now();

}  // namespace app
