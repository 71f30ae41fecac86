// Where the program keeps its files, which package it runs in, and which
// language the environment asks for.
#pragma once

#include <string>

namespace paths {

// The configuration folder, created (mode 0700) where missing; no trailing slash.
std::string config_dir();
// The same folder's name without creating anything, for readers: a missing
// folder simply has nothing to read, and without a home nothing may appear.
std::string config_dir_path();

// Replaces the configuration folder from now on (self-test only); nothing is created.
void set_config_dir_for_selftest(const std::string& dir);

// "snap", "flatpak", "appimage", "deb" (built for the Debian package) or "plain".
const char* package_kind();

// True inside a snap or a Flatpak.
bool is_sandboxed();

// The user's real home folder (outside a snap's private home), or "".
std::string home_dir();

// The path as shown to the user: the home folder is written as "~".
std::string display(const std::string& path);

// The language tag the locale variables ask for, such as "de_DE", or "en".
std::string system_language();

}  // namespace paths
