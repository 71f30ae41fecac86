// Who makes Hoppelkiste, as the About windows (native and drawn) show it;
// the maker line itself is a text of every language (about.maker).
// The web address is set at configure time (HOKI_HOMEPAGE).
#pragma once

#include <string>

#ifndef HOKI_HOMEPAGE
#define HOKI_HOMEPAGE "https://hoppelkiste.example/"
#endif

namespace maker {

inline constexpr const char* kCompany = "Hoppelkiste-Werkstatt";
inline constexpr const char* kRights = "\u00a9 2026 Hoppelkiste-Werkstatt";
inline constexpr const char* kSite = HOKI_HOMEPAGE;
inline constexpr const char* kContact = "hallo@hoppelkiste.example";

// The page with the packages for every distribution.
inline std::string download_page() {
    std::string s = kSite;
    if (s.empty() || s.back() != '/') s += '/';
    return s + "download/";
}

// "https://host/path" → "host/path".
inline std::string without_scheme(const std::string& url) {
    const auto p = url.find("://");
    return p == std::string::npos ? url : url.substr(p + 3);
}

// "https://host/path" → "host".
inline std::string host_of(const std::string& url) {
    const std::string rest = without_scheme(url);
    return rest.substr(0, rest.find('/'));
}

}  // namespace maker
