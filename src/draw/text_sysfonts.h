#pragma once
// Finding installed font files that may stand in for characters the embedded
// fonts lack. Pure file-system work; loading the faces is up to the caller.

#include <string>
#include <vector>

namespace text::sysfonts {

// Where to look: /usr/share/fonts, /usr/local/share/fonts and, when HOME is
// set, $HOME/.local/share/fonts.
std::vector<std::string> default_dirs();

// 0: not a candidate; 1: a broad-coverage font tried first (CJK, DroidSansFallback,
// wqy, Symbols, DejaVuSans.); 2: another Noto font. Only regular .ttf/.otf/.ttc
// files (no "Bold", no "Italic" in the file name) can be candidates.
int classify(const std::string& file_name);

// Walks the folders recursively (unreadable ones are skipped) and returns the
// full paths of all candidates: class 1 sorted byte-wise, then class 2 sorted.
std::vector<std::string> scan(const std::vector<std::string>& dirs);

}  // namespace text::sysfonts
