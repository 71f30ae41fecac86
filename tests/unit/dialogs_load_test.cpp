// Loading GTK: a library that lacks a function, one that finds no display,
// and HOKI_NO_GTK. Each case runs the probe in a child process whose loader
// finds a generated stand-in for libgtk-3.so.0 first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string run_probe(const std::string& env) {
    const char* old = std::getenv("LD_LIBRARY_PATH");
    const std::string cmd = "env -u HOKI_NO_GTK " + env + (old && *old ? std::string(":") + old : "") + " " +
                            HOKI_GTK_PROBE + " 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

int count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

struct Case {
    const char* name;
    std::string env;  // ends with LD_LIBRARY_PATH=dir; the old value is appended
    bool loaded;
    std::string line;  // the one GTK log line expected, empty: none
};

TEST(DialogsLoad, EveryFailureFallsBackAndSaysWhy) {
    const std::string missing = HOKI_GTK_STUB_MISSING, noinit = HOKI_GTK_STUB_NOINIT;
    const Case cases[] = {
        {"missing symbol", "LD_LIBRARY_PATH=" + missing, true, std::string("GTK: Symbol fehlt: ") + HOKI_GTK_OMITTED},
        {"no display", "LD_LIBRARY_PATH=" + noinit, true, "GTK: keine Anzeige — Dialoge werden gezeichnet"},
        {"disabled", "HOKI_NO_GTK=1 LD_LIBRARY_PATH=" + missing, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = run_probe(c.env);
        ASSERT_NE(out.find("available 0 0\n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("loaded ") + (c.loaded ? "1" : "0")), std::string::npos) << out;
        // No show function claims a window, and the question never answers.
        EXPECT_NE(out.find("shown 0\n"), std::string::npos) << out;
        EXPECT_NE(out.find("answered 0\n"), std::string::npos) << out;
        EXPECT_EQ(count(out, "Dialoge: GTK 3"), 0) << out;
        // Exactly the one reason, once, though loading was asked for again.
        EXPECT_EQ(count(out, "GTK"), c.line.empty() ? 0 : 1) << out;
        if (!c.line.empty()) {
            EXPECT_EQ(count(out, c.line), 1) << out;
        }
    }
}

}  // namespace
