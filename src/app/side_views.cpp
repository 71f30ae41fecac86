// The right card's two views: the staged files with the pack options, and
// the opened archive with its listing.
#include <sys/stat.h>

#include <algorithm>

#include "app/click.h"
#include "app/menus.h"
#include "app/side_internal.h"
#include "app/state.h"
#include "i18n/i18n.h"
#include "packer/common/errors.h"
#include "packer/formats.h"
#include "store/paths.h"

namespace app::side {

namespace {

// Size text of a staged path: empty for a folder, "–" when unreadable.
std::string staged_size(const std::string& path, bool* folder) {
    struct stat st {};
    *folder = false;
    if (::stat(path.c_str(), &st) != 0) return "–";
    if (S_ISDIR(st.st_mode)) {
        *folder = true;
        return "";
    }
    return i18n::bytes(static_cast<std::uint64_t>(st.st_size));
}

// Title line of both views.
float title(const std::string& text, const Content& c) {
    gpu::text(fit(text, 21.f * V->ui, c.w, true), 21.f * V->ui, true, c.x, c.y, kText, 0);
    return c.y + scaled(32.f);
}

// The smallest list worth showing: up to three rows (one when empty).
float min_list_h(int n) { return static_cast<float>(std::clamp(n, 1, 3)) * row_h(); }

}  // namespace

void stage_view(const Box& card) {
    const float u = V->ui;
    const Content c = content_of(card);
    const std::vector<std::string> formats = format_labels(), strengths = strength_labels(), splits = split_labels();
    const float line_h = scaled(16.f);
    const float options = chip_block_h(formats, 56.f * u, c.w) + chip_block_h(strengths, 84.f * u, c.w) +
                          chip_block_h(splits, 84.f * u, c.w) + 30.f * u + scaled(38.f) + 12.f * u + line_h + 8.f * u;
    const int n = static_cast<int>(S->staged.size());
    // Title, count lines, a few rows of the list, the options: when that is
    // more than the card holds, the card scrolls rather than lose the list.
    const float need = scaled(32.f) + scaled(44.f) + min_list_h(n) + 10.f * u + 8.f * u + options;
    const Scroll sc = begin_scroll(card, c, need);
    Content moved = c;
    moved.y -= sc.shift;
    float y = title(i18n::T("stage.title"), moved);
    const float opt_top = sc.bottom - 8.f * u - options;
    const float list_bottom = opt_top - 10.f * u;

    if (list_bottom - y >= scaled(44.f) + scaled(28.f)) {
        const float px = 13.5f * u;
        const std::string count =
            n == 1 ? std::string(i18n::T("stage.count_one")) : i18n::fmt("stage.count", std::to_string(n));
        gpu::text(fit(count, px, c.w, false), px, false, c.x, y, kMuted, 0);
        gpu::text(fit(i18n::T("stage.add_more"), 12.5f * u, c.w, false), 12.5f * u, false, c.x, y + scaled(20.f),
                  {0.8f, 0.82f, 0.92f, 0.6f}, 0);
        y += scaled(44.f);
    }
    list(
        n,
        [](int k) {
            const std::string& path = S->staged[static_cast<std::size_t>(k)];
            Row r;
            r.name = paths::display(path);
            r.size = staged_size(path, &r.folder);
            r.remove_id = nth(Id::Unstage, k);
            return r;
        },
        c.x, y, c.w, std::max(0.f, list_bottom - y));

    y = opt_top;
    y = chip_row("label.format", static_cast<int>(formats.size()), formats, S->settings.format, raw(Id::FormatChip), c.x, y, 56.f * u,
                 c.w).bottom + 10.f * u;
    y = chip_row("label.strength", static_cast<int>(strengths.size()), strengths, S->settings.strength, raw(Id::StrengthChip), c.x, y,
                 84.f * u, c.w).bottom + 10.f * u;
    y = chip_row("label.split", static_cast<int>(splits.size()), splits, S->settings.split, raw(Id::SplitChip), c.x, y, 84.f * u,
                 c.w).bottom + 10.f * u;
    const packer::Format format = static_cast<packer::Format>(S->settings.format);
    password_field({c.x, y, std::min(360.f * u, c.w), scaled(38.f)}, packer::supports_password(format));
    y += scaled(38.f) + 12.f * u;
    if (!S->staged.empty()) {
        std::string name = paths::display(packer::suggest_output(S->staged, format));
        if (S->settings.split > 0) name += ".001 …";
        // Right to left the arrow points the reading way and the path keeps
        // its own order (RIGHT-TO-LEFT MARK first: the line is right to left).
        const std::string out = i18n::rtl() ? "\xE2\x80\x8F← " + i18n::isolate(name) : "→ " + name;
        gpu::text(fit(out, 12.5f * u, c.w, false), 12.5f * u, false, c.x, y, kMuted, 0);
    }
    end_scroll(sc, card);
    footer(card, {{"btn.pack", Id::Pack, true}, {"btn.save_as", Id::SaveAs, false}, {"btn.close", Id::Close, false}});
}

void browse_view(const Box& card) {
    const float u = V->ui;
    const float px = 13.5f * u;
    const Content c = content_of(card);
    const bool split_set = S->browse.parts.size() > 1;
    const packer::Listing& L = S->browse.listing;
    const bool ok = S->browse.loaded && L.ok;
    const std::int64_t listed = static_cast<std::int64_t>(L.entries.size());
    const std::int64_t more = static_cast<std::int64_t>(L.files) + L.folders - listed;
    const bool truncated = ok && L.truncated && more > 0;
    const bool pw = button_enabled(8);
    const bool sel = !S->browse.selection.empty();
    const float line = scaled(22.f);
    // Everything but the list, plus a few of its rows: when that is more
    // than the card holds, the card scrolls rather than lose the list.
    const bool md5_line = !S->browse.md5.empty() || S->work.hasher;
    float need = scaled(32.f) + scaled(26.f) + (md5_line ? scaled(26.f) : 0.f) + 10.f * u + 6.f * u;
    if (pw) need += scaled(38.f) + 10.f * u;
    if (sel) need += line;
    if (truncated) need += line;
    if (ok) need += min_list_h(static_cast<int>(listed));
    const Scroll sc = begin_scroll(card, c, need);
    Content moved = c;
    moved.y -= sc.shift;
    float y = title(base_name(S->browse.path) + (split_set ? " …" : ""), moved);

    std::string summary;
    gpu::RGBA colour = kMuted;
    if (!S->browse.loaded) {
        summary = i18n::T("browse.loading");
    } else if (!L.ok) {
        summary = i18n::T(S->browse.error.empty() ? packer::err::kDamaged : S->browse.error.c_str());
        colour = kRed;
    } else {
        // The values are isolated, so that in a right-to-left language the
        // line reads right to left with "ZIP" and "1.4 MB" kept intact.
        summary = i18n::isolate(L.format_label) + "  ·  " + i18n::fmt("browse.count", std::to_string(L.files)) +
                  "  ·  " + i18n::isolate(i18n::bytes(L.total_bytes));
        if (split_set) summary += "  ·  " + i18n::fmt("parts.n", std::to_string(S->browse.parts.size()));
        if (L.encrypted) summary += "  ·  " + std::string(i18n::T("browse.encrypted"));
    }
    gpu::text(fit(summary, px, c.w, false), px, false, c.x, y, colour, 0);
    y += scaled(26.f);
    hash_line(c.x, y, c.w, "MD5", S->browse.md5, raw(Id::CopyMd5));
    // The line keeps its place from the moment the hasher starts until its
    // result is taken, so the list never moves under the pointer.
    if (md5_line) y += scaled(26.f);

    // What stands below the list, bottom up from the footer.
    float below = sc.bottom - 10.f * u;
    const float pw_y = below - scaled(38.f);
    if (pw) below = pw_y - 10.f * u;
    // A missing or wrong password is said beside the field, or above it
    // where the card is too narrow.
    const float pw_w = std::min(360.f * u, c.w);
    const float side_w = c.w - pw_w - 14.f * u;
    const std::string& pw_key = S->browse.error;
    const bool pw_error = pw && ok && (pw_key == packer::err::kPassword || pw_key == packer::err::kPasswordWrong);
    std::vector<std::string> pw_lines;
    if (pw_error) pw_lines = wrap_to_fit(i18n::T(pw_key.c_str()), px, side_w >= 150.f * u ? side_w : c.w, false);
    const bool pw_above = pw_error && side_w < 150.f * u;
    if (pw_above) {
        if (pw_lines.size() > 1) pw_lines.resize(1);
        below -= line;
    } else if (pw_lines.size() > 2) {
        pw_lines.resize(2);
    }
    const float sel_y = below - line;
    if (sel) below = sel_y;
    const float more_y = below - line;
    if (truncated) below = more_y;

    if (ok) {
        list(
            static_cast<int>(listed),
            [&L](int k) {
                const packer::Entry& e = L.entries[static_cast<std::size_t>(k)];
                Row r;
                r.name = e.name;
                r.folder = e.is_dir;
                if (!e.is_dir) r.size = i18n::bytes(e.size);
                r.id = nth(Id::Row, static_cast<std::int32_t>(k));
                r.selected = std::find(S->browse.selection.begin(), S->browse.selection.end(), e.name) != S->browse.selection.end();
                return r;
            },
            c.x, y, c.w, std::max(0.f, below - 6.f * u - y));
    } else {
        S->browse.bar.track_y = S->browse.bar.track_h = S->browse.bar.thumb_y = S->browse.bar.thumb_h = 0.f;
        S->browse.list.max = 0.f;
    }
    if (truncated)
        gpu::text(fit(i18n::fmt("browse.more", std::to_string(more)), px, c.w, false), px, false, c.x, more_y, kMuted,
                  0);
    if (sel) {
        const std::string text = fit(i18n::fmt("browse.selected", std::to_string(S->browse.selection.size())) + "  ✕", px,
                                     c.w, false);
        const float tw = static_cast<float>(gpu::text_w(text, px, false));
        V->buttons.push_back({c.x, sel_y, tw, line, raw(Id::ClearSelection)});
        gpu::text(text, px, false, c.x, sel_y, V->hover == raw(Id::ClearSelection) ? kText : kTeal, 0);
    }
    if (pw) password_field({c.x, pw_y, pw_w, scaled(38.f)}, true);
    if (pw_above && !pw_lines.empty()) {
        gpu::text(pw_lines.front(), px, false, c.x, pw_y - line - 4.f * u, kRed, 0);
    } else {
        const float lh = scaled(18.f);
        float ty = pw_y + (scaled(38.f) - lh * static_cast<float>(pw_lines.size())) / 2.f;
        for (const std::string& l : pw_lines) {
            gpu::text(l, px, false, c.x + pw_w + 14.f * u, ty, kRed, 0);
            ty += lh;
        }
    }
    end_scroll(sc, card);

    std::vector<FooterButton> buttons = {{"btn.extract_here", Id::ExtractHere, true},
                                         {"btn.extract_to", Id::ExtractTo, false}};
    if (split_set) buttons.push_back({"btn.join", Id::Join, false});
    buttons.push_back({"btn.close", Id::Close, false});
    footer(card, buttons);
}

}  // namespace app::side
