// The right card's view of an opened archive: the summary line and the
// checksum, the listing, and below it, bottom up from the footer, the
// password field with what it says, the selection and the note that the
// listing was cut short.
#include <algorithm>
#include <string>
#include <vector>

#include "app/click.h"
#include "app/menus.h"
#include "app/side_internal.h"
#include "app/state.h"
#include "app/tasks.h"
#include "i18n/i18n.h"
#include "packer/common/errors.h"

namespace app::side {

namespace {

// The line under the title: loading, the failure, or the archive's facts.
std::string summary_line(bool split_set, gpu::RGBA* colour) {
    const packer::Listing& L = S->browse.listing;
    *colour = kMuted;
    if (!S->browse.loaded) return i18n::T("browse.loading");
    if (!L.ok) {
        *colour = kRed;
        return i18n::T(S->browse.error.empty() ? packer::err::kDamaged : S->browse.error.c_str());
    }
    // The values are isolated, so that in a right-to-left language the
    // line reads right to left with "ZIP" and "1.4 MB" kept intact.
    std::string summary = i18n::isolate(L.format_label) + "  ·  " +
                          i18n::fmt("browse.count", std::to_string(L.files)) + "  ·  " +
                          i18n::isolate(i18n::bytes(L.total_bytes));
    if (split_set) summary += "  ·  " + i18n::fmt("parts.n", std::to_string(S->browse.parts.size()));
    if (L.encrypted) summary += "  ·  " + std::string(i18n::T("browse.encrypted"));
    return summary;
}

// A missing or wrong password is said beside the field, or above it where
// the card is too narrow (then in one line, beside it in up to two).
struct PasswordNote {
    std::vector<std::string> lines;
    bool above = false;
};

PasswordNote password_note(bool shown, bool ok, float px, float field_w, const Content& c) {
    const float u = V->ui;
    const float side_w = c.w - field_w - 14.f * u;
    const std::string& key = S->browse.error;
    PasswordNote note;
    if (!(shown && ok && (key == packer::err::kPassword || key == packer::err::kPasswordWrong))) return note;
    note.lines = wrap_to_fit(i18n::T(key.c_str()), px, side_w >= 150.f * u ? side_w : c.w, false);
    note.above = side_w < 150.f * u;
    note.lines.resize(std::min<std::size_t>(note.lines.size(), note.above ? 1 : 2));
    return note;
}

void draw_password_note(const PasswordNote& note, float px, float field_x, float field_y, float field_w, float line) {
    const float u = V->ui;
    if (note.above && !note.lines.empty()) {
        gpu::text(note.lines.front(), px, false, field_x, field_y - line - 4.f * u, kRed, 0);
        return;
    }
    const float lh = scaled(18.f);
    float ty = field_y + (scaled(38.f) - lh * static_cast<float>(note.lines.size())) / 2.f;
    for (const std::string& l : note.lines) {
        gpu::text(l, px, false, field_x + field_w + 14.f * u, ty, kRed, 0);
        ty += lh;
    }
}

// The listing's rows in the band from y to bottom, or no list at all.
void entry_list(bool ok, const Content& c, float y, float bottom) {
    const packer::Listing& L = S->browse.listing;
    if (!ok) {
        S->browse.bar.track_y = S->browse.bar.track_h = S->browse.bar.thumb_y = S->browse.bar.thumb_h = 0.f;
        S->browse.list.max = 0.f;
        return;
    }
    list(
        static_cast<int>(L.entries.size()),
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
        c.x, y, c.w, std::max(0.f, bottom - y));
}

// "n selected  ✕": a click clears the selection.
void selection_line(const Content& c, float y, float line, float px) {
    const std::string text =
        fit(i18n::fmt("browse.selected", std::to_string(S->browse.selection.size())) + "  ✕", px, c.w, false);
    const float tw = static_cast<float>(gpu::text_w(text, px, false));
    V->buttons.push_back({c.x, y, tw, line, raw(Id::ClearSelection)});
    gpu::text(text, px, false, c.x, y, V->hover == raw(Id::ClearSelection) ? kText : kTeal, 0);
}

}  // namespace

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

    gpu::RGBA colour;
    const std::string summary = summary_line(split_set, &colour);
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
    const float pw_w = std::min(360.f * u, c.w);
    const PasswordNote note = password_note(pw, ok, px, pw_w, c);
    if (note.above) below -= line;
    const float sel_y = below - line;
    if (sel) below = sel_y;
    const float more_y = below - line;
    if (truncated) below = more_y;

    entry_list(ok, c, y, below - 6.f * u);
    if (truncated)
        gpu::text(fit(i18n::fmt("browse.more", std::to_string(more)), px, c.w, false), px, false, c.x, more_y, kMuted,
                  0);
    if (sel) selection_line(c, sel_y, line, px);
    if (pw) password_field({c.x, pw_y, pw_w, scaled(38.f)}, true);
    draw_password_note(note, px, c.x, pw_y, pw_w, line);
    end_scroll(sc, card);

    std::vector<FooterButton> buttons = {{"btn.extract_here", Id::ExtractHere, true},
                                         {"btn.extract_to", Id::ExtractTo, false}};
    if (split_set) buttons.push_back({"btn.join", Id::Join, false});
    buttons.push_back({"btn.close", Id::Close, false});
    footer(card, buttons);
}

}  // namespace app::side
