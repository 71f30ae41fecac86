// Text rules of the overlays and the experience bar: word wrapping, the
// licence text as lines, and the bar's numbers.
#include "app/menus.h"
#include "app/tasks.h"
#include "app/widgets.h"
#include "app/xp_bar.h"
#include "draw/gpu.h"

namespace app {

// Splits at single spaces, so doubled spaces survive inside a line. A line is pushed only when
// adding the next word makes it too wide and it already holds something, so the first word of each
// line always stays. Empty text yields no lines.
std::vector<std::string> wrap(const std::string& text, float size, float max_w, bool bold) {
    std::vector<std::string> out;
    std::string line;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        const std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && static_cast<float>(gpu::text_w(candidate, size, bold)) > max_w) {
            out.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        if (space == std::string::npos) break;
        start = space + 1;
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

namespace {

// Decodes the code point starting at s[i] and advances i past it.
char32_t next_cp(const std::string& s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The byte count comes from the lead byte; a stray continuation byte or an invalid lead counts
    // as one byte, and a sequence cut off by the end stops there. For example, C3 A9 decodes as
    // (0x03 << 6) | 0x29 = 0xE9.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    std::size_t k = 1;
    for (; k < static_cast<std::size_t>(len) && i + k < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += k;
    return cp;
}

// Han, kana and full-width forms: a line may break after any of them.
bool breaks_after(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}

// Splits a line that has no spaces to wrap at between its ideographs.
std::vector<std::string> break_ideographs(const std::string& line, float size, float max_w, bool bold) {
    std::vector<std::string> out;
    std::string cur, piece;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t start = i;
        const char32_t cp = next_cp(line, i);
        piece += line.substr(start, i - start);
        // Bytes gather into a piece up to and including a breakable code point or the end of the
        // line, so a Latin run between ideographs stays whole.
        if (!breaks_after(cp) && i < line.size()) continue;
        if (!cur.empty() && static_cast<float>(gpu::text_w(cur + piece, size, bold)) > max_w) {
            out.push_back(cur);
            cur.clear();
        }
        cur += piece;
        piece.clear();
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

// Lines that fit are kept as they are. Others are split between ideographs and each part is still
// cut by fit; a part that fit leaves empty is dropped.
std::vector<std::string> wrap_to_fit(const std::string& text, float size, float max_w, bool bold) {
    std::vector<std::string> out;
    for (const std::string& line : wrap(text, size, max_w, bold)) {
        if (static_cast<float>(gpu::text_w(line, size, bold)) <= max_w) {
            out.push_back(line);
            continue;
        }
        for (const std::string& part : break_ideographs(line, size, max_w, bold)) {
            const std::string shown = fit(part, size, max_w, bold);
            if (!shown.empty()) out.push_back(shown);
        }
    }
    return out;
}

// Every "\n" closes a line, even an empty one, so blank lines are kept; a final "\n" adds no empty
// last line.
std::vector<std::string> licence_lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else if (c == '\t') {
            line += ' ';
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// A space goes in wherever the digits still to come are a multiple of three: 1234567 becomes "1
// 234 567".
std::string group_digits(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::string xp_text(std::uint64_t xp) {
    const int level = xp::level_of(xp);
    // From level 99999 on there is no next level, so the bar shows the total and MAX.
    if (level >= 99999) return group_digits(xp) + " XP  ·  MAX";
    const std::uint64_t L = static_cast<std::uint64_t>(level);
    // Level L spans 25L(L-1) up to 25(L+1)L, which is 50L XP. For example, at L = 3 the span is
    // 150..300, so 200 XP reads "50 / 150 XP". This assumes level_of placed xp inside that span.
    const std::uint64_t lo = 25 * L * (L - 1), hi = 25 * (L + 1) * L;
    return group_digits(xp - lo) + " / " + group_digits(hi - lo) + " XP";
}

}  // namespace app
