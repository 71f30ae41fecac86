// The right card's view of the staged files with the pack options, and the
// pieces both right-card views share.
#include <sys/stat.h>

#include <algorithm>

#include "app/side_internal.h"
#include "app/state.h"
#include "i18n/i18n.h"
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

}  // namespace

float title(const std::string& text, const Content& c) {
    gpu::text(fit(text, 21.f * V->ui, c.w, true), 21.f * V->ui, true, c.x, c.y, kText, 0);
    return c.y + scaled(32.f);
}

float min_list_h(int n) { return static_cast<float>(std::clamp(n, 1, 3)) * row_h(); }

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

}  // namespace app::side
