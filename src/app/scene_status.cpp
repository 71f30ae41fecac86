// The status block of the scene: the invitation to drop files, the progress
// of a running job, the result card and the error card, each with its
// buttons at the zone's top right. Every text stays inside the zone (and
// the result's texts inside their card) at any text scale.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/eta.h"
#include "app/frame.h"
#include "app/scene.h"
#include "app/scene_util.h"
#include "app/widgets.h"
#include "app/work.h"
#include "i18n/i18n.h"
#include "packer/common/errors.h"
#include "packer/common/sysinfo.h"
#include "store/paths.h"

namespace app {

using scene::clamp01;
using scene::ease_out_cubic;
using scene::with_alpha;

std::uint64_t saved_bytes(std::uint64_t in, std::uint64_t out) { return in > out ? in - out : 0; }

std::string done_detail(const DoneFacts& f) {
    if (f.unpack) {
        if (f.batch_done > 1) return i18n::fmt("done.archives", std::to_string(f.batch_done));
        return i18n::fmt("done.files", std::to_string(f.files), f.path);
    }
    std::string s = i18n::fmt("done.ratio", i18n::bytes(f.bytes_in), i18n::bytes(f.bytes_out),
                              i18n::bytes(saved_bytes(f.bytes_in, f.bytes_out)));
    if (f.parts > 1) s += "  ·  " + i18n::fmt("parts.n", std::to_string(f.parts));
    return s;
}

namespace {

constexpr float kButtonText = 14.5f;
// Failed archives of a batch named one per line, at most this many lines.
constexpr std::size_t kShownFailures = 4;
// How much taller than gpu::text_h a drawn line can be.
constexpr float kTallLine = 1.7f;

// Shortening a text that does not fit measures it several times; a slot
// remembers its last answer for as long as the question stays the same.
struct Fitted {
    std::string text;
    std::string result;
    float size = 0.f;
    float width = 0.f;
    float scale = 0.f;
    bool bold = false;
};

const std::string& fit_once(Fitted& slot, const std::string& text, float size, float width, bool bold) {
    const float scale = gpu::text_scale();
    if (slot.text != text || slot.size != size || slot.width != width || slot.scale != scale || slot.bold != bold) {
        slot.text = text;
        slot.size = size;
        slot.width = width;
        slot.scale = scale;
        slot.bold = bold;
        slot.result = fit(text, size, std::max(0.f, width), bold);
    }
    return slot.result;
}

// A button at the zone's top right: its label is shortened when the buttons
// would not fit beside each other.
struct Btn {
    const char* key;
    Id id;
    bool primary;
    float min_w;
};

// Draws the buttons from left to right, ending 16 U from the zone's right
// edge, 10 U apart.
void buttons(const SceneLayout& L, const Btn* list, int n) {
    static Fitted fitted[2];
    const float U = V->ui;
    const float px = kButtonText * U;
    const float h = scaled(34.f);
    const float top = L.hh + 16.f * U;
    const float gap = 10.f * U;
    float room = L.zw - 32.f * U - gap * static_cast<float>(n - 1);
    std::string labels[2];
    float widths[2] = {0.f, 0.f};
    float total = 0.f;
    for (int i = 0; i < n; ++i) {
        labels[i] = i18n::T(list[i].key);
        widths[i] = button_w(labels[i], px, list[i].min_w * U);
        total += widths[i];
    }
    if (total > room) {
        // Share the room; each label shrinks to what its share leaves after
        // the button's padding.
        const float pad = button_w("", px, 0.f);
        for (int i = 0; i < n; ++i) {
            const float share = room / static_cast<float>(n);
            labels[i] = fit_once(fitted[i], labels[i], px, share - pad, false);
            widths[i] = std::min(share, button_w(labels[i], px, list[i].min_w * U));
        }
    }
    float x = L.zx + L.zw - 16.f * U;
    for (int i = 0; i < n; ++i) x -= widths[i];
    x -= gap * static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        pill({x, top, widths[i], h}, labels[i], list[i].primary, raw(list[i].id), px, true);
        x += widths[i] + gap;
    }
}

void idle_block(const SceneLayout& L, float yt, float phase) {
    static Fitted title, sub;
    const float U = V->ui;
    const float a = ease_out_cubic(clamp01(2.f * phase));
    gpu::text(fit_once(title, i18n::T("drop.title"), 26.f * U, L.zw - 60.f * U, true), 26.f * U, true, L.cx, yt,
              with_alpha(scene::kPrimary, a), 1);
    gpu::text(fit_once(sub, i18n::T("drop.sub"), 14.5f * U, L.zw - 60.f * U, false), 14.5f * U, false, L.cx,
              yt + scaled(38.f), with_alpha(scene::kSecondary, a), 1);
}

// The status line of a running job. Where it does not fit, the core count
// goes first, then the file count, and what remains is shortened.
std::string busy_line(TaskKind kind, float p, const std::string& left, std::int32_t files, float px,
                      float room) {
    const char* verb = kind == TaskKind::Unpack ? "busy.unpack" : (kind == TaskKind::Join ? "busy.join" : "busy.pack");
    static const std::string sep = "  ·  ";
    std::string head = i18n::T(verb);
    head += sep;
    head += percent_text(p);
    if (!left.empty()) head += sep + left;
    std::string tail;
    if (S->work.batch_size > 1) {
        const std::int32_t at = S->work.batch_size - static_cast<std::int32_t>(S->work.queue.size());
        tail = sep + std::to_string(at) + "/" + std::to_string(S->work.batch_size);
    }
    const std::string cores = sep + i18n::fmt("busy.cores", std::to_string(sysinfo::cores()));
    const std::string files_part = sep + i18n::fmt("busy.files", std::to_string(files));
    std::string line = head + files_part + cores + tail;
    if (static_cast<float>(gpu::text_w(line, px, true)) <= room) return line;
    line = head + files_part + tail;
    if (static_cast<float>(gpu::text_w(line, px, true)) <= room) return line;
    line = head + tail;
    if (static_cast<float>(gpu::text_w(line, px, true)) <= room) return line;
    return fit(line, px, room, true);
}

void busy_block(const SceneLayout& L, float yt) {
    static Fitted name_slot;
    const float U = V->ui;
    const Job& job = *S->work.job;
    const float p = clamp01(S->work.progress_shown);
    // The time left is told from the real progress, not the eased one.
    const std::string time_left =
        left_text(static_cast<double>(S->now - S->work.started_at), progress_fraction(job.progress));
    const float yb = yt + 8.f * U;
    const float bw = std::max(0.f, std::min(480.f * U, L.zw - 120.f * U));
    const float left = L.cx - bw / 2.f;
    gpu::rect(left, yb, bw, 8.f * U, {1.f, 1.f, 1.f, 0.08f});
    for (int i = 0; i < 40; ++i) {
        const float f = static_cast<float>(i) / 40.f;
        if (!(f < p)) break;
        const float w = bw * (std::min(p, static_cast<float>(i + 1) / 40.f) - f) + 0.5f;
        gpu::rect(left + bw * f, yb, w, 8.f * U, spectrum(0.1f * S->now + 0.6f * f));
    }
    const float px = 15.f * U;
    // A cancelled job still winding down says so instead of its last percentage.
    const bool cancelling = job.progress.cancel.load();
    const std::string line = cancelling ? fit(i18n::T("busy.cancelling"), px, L.zw - 60.f * U, true)
                                        : busy_line(job.task.kind, p, time_left, job.progress.files.load(), px,
                                                    L.zw - 60.f * U);
    gpu::text(line, px, true, L.cx, yb + scaled(18.f), scene::kPrimary, 1);
    gpu::text(fit_once(name_slot, job.progress.name.get(), 12.5f * U, L.zw - 220.f * U, false), 12.5f * U, false,
              L.cx, yb + scaled(42.f), scene::kSecondary, 1);
    static const Btn cancel[] = {{"btn.cancel", Id::Cancel, false, 130.f}};
    if (!cancelling) buttons(L, cancel, 1);
}

void done_block(const SceneLayout& L, float yt, float phase) {
    static Fitted time_slot, title_slot, detail_slot, path_slot, cancelled_slot;
    const float U = V->ui;
    const float a = ease_out_cubic(clamp01(phase / 0.6f));
    static const Btn again_only[] = {{"btn.again", Id::Back, true, 120.f}};
    static const Btn show_again[] = {{"btn.show", Id::ShowFolder, false, 150.f}, {"btn.again", Id::Back, true, 120.f}};
    if (S->work.result.cancelled) {
        gpu::text(fit_once(cancelled_slot, i18n::T("done.cancelled"), 17.f * U, L.zw - 60.f * U, false), 17.f * U,
                  false, L.cx, yt, with_alpha(scene::kPrimary, a), 1);
        buttons(L, again_only, 1);
        return;
    }
    const bool pack = !S->work.unpack;
    const float cw = std::max(0.f, std::min(700.f * U, L.zw - 40.f * U));
    const float top = yt - scaled(36.f);
    // The card ends below its last line also where a script's glyphs stand
    // taller than the line height (Arabic, Myanmar: about 1.6 times).
    const float last_y = yt + scaled(pack ? 106.f : 34.f);
    const float last_px = (pack ? 12.5f : 14.5f) * U;
    const float bottom = std::max(yt + scaled(pack ? 130.f : 60.f),
                                  last_y + kTallLine * static_cast<float>(gpu::text_h(last_px)) + 4.f * U);
    const Box box{L.cx - cw / 2.f, top, cw, bottom - top};
    card(box, "done-bg", 0.62f);
    // The card is narrower than the zone: its texts keep to the card.
    const float room = cw - 32.f * U;
    gpu::push_box(box.x, box.y, box.w, box.h);
    gpu::text(fit_once(time_slot, i18n::fmt("done.time", i18n::duration(S->work.batch_seconds)), 15.f * U, room, true),
              15.f * U, true, L.cx, yt - scaled(26.f), with_alpha(scene::kTimeLine, a), 1);
    gpu::text(fit_once(title_slot, i18n::T(pack ? "done.pack" : "done.unpack"), 24.f * U, room, true), 24.f * U,
              true, L.cx, yt, with_alpha(scene::kPrimary, a), 1);
    DoneFacts f;
    f.unpack = !pack;
    f.batch_done = S->work.batch_done;
    f.files = S->work.result.files;
    f.bytes_in = S->work.result.bytes_in;
    f.bytes_out = S->work.result.bytes_out;
    f.parts = S->work.result.parts.size();
    const std::string shown_path = paths::display(S->work.result.path);
    if (!pack) f.path = shown_path;
    gpu::text(fit_once(detail_slot, done_detail(f), 14.5f * U, room, false), 14.5f * U, false, L.cx,
              yt + scaled(34.f), with_alpha(scene::kPrimary, a), 1);
    if (pack) {
        gpu::text(fit_once(path_slot, shown_path, 13.5f * U, room, false), 13.5f * U, false, L.cx, yt + scaled(57.f),
                  with_alpha(scene::kSecondary, a), 1);
        const float hw = std::max(0.f, std::min(620.f * U, L.zw - 80.f * U));
        hash_line(L.cx - hw / 2.f, yt + scaled(82.f), hw, "MD5", S->work.result.md5, raw(Id::CopyMd5));
        hash_line(L.cx - hw / 2.f, yt + scaled(106.f), hw, "SHA-256", S->work.result.sha256, raw(Id::CopySha));
    }
    gpu::pop_box();
    buttons(L, show_again, 2);
}

// A batch in which some archives failed: how many worked, then one line
// per failed archive with its reason (the last visible line says how many
// more there are).
void failed_batch_lines(const SceneLayout& L, float y, float a) {
    static Fitted done_slot;
    static Fitted slots[kShownFailures];
    const float U = V->ui;
    const float room = L.zw - 60.f * U;
    if (S->work.batch_done >= 1) {
        // "Unpacked  ·  1/2", as the busy line counts the batch.
        const std::string done = std::string(i18n::T("done.unpack")) + "  ·  " + std::to_string(S->work.batch_done) +
                                 "/" + std::to_string(S->work.batch_size);
        gpu::text(fit_once(done_slot, done, 14.5f * U, room, false), 14.5f * U, false, L.cx, y,
                  with_alpha(scene::kPrimary, a), 1);
        y += scaled(24.f);
    }
    std::vector<std::string> lines = batch_failure_lines();
    if (lines.size() > kShownFailures) {
        const std::size_t more = lines.size() - (kShownFailures - 1);
        lines.resize(kShownFailures - 1);
        lines.push_back(i18n::fmt("browse.more", std::to_string(more)));
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        gpu::text(fit_once(slots[i], lines[i], 14.f * U, room, false), 14.f * U, false, L.cx,
                  y + scaled(22.f) * static_cast<float>(i), with_alpha(scene::kError, a), 1);
}

void failed_block(const SceneLayout& L, float yt, float phase) {
    static Fitted title_slot, error_slot, subject_slot;
    const float U = V->ui;
    const float a = ease_out_cubic(clamp01(2.f * phase));
    gpu::text(fit_once(title_slot, i18n::T(packer::err::kTitle), 24.f * U, L.zw - 60.f * U, true), 24.f * U, true, L.cx, yt,
              with_alpha(scene::kPrimary, a), 1);
    if (!S->work.batch_failures.empty()) {
        failed_batch_lines(L, yt + scaled(34.f), a);
    } else {
        // The error names what it is about: in its text where the text has a
        // place for the name, and always on the line below.
        const std::string& subject = S->work.subject;
        const std::string error = i18n::fmt(S->work.result.error.c_str(), base_name(subject));
        gpu::text(fit_once(error_slot, error, 14.5f * U, L.zw - 60.f * U, false), 14.5f * U, false, L.cx,
                  yt + scaled(34.f), with_alpha(scene::kError, a), 1);
        if (!subject.empty())
            gpu::text(fit_once(subject_slot, paths::display(subject), 13.5f * U, L.zw - 60.f * U, false), 13.5f * U,
                      false, L.cx, yt + scaled(58.f), with_alpha(scene::kSecondary, a), 1);
    }
    static const Btn again[] = {{"btn.again", Id::Back, true, 120.f}};
    buttons(L, again, 1);
}

}  // namespace

void draw_status(const SceneLayout& L, bool drag, bool refused) {
    const float U = V->ui;
    const float yt = L.hh + scaled(S->mode == Mode::Done ? 100.f : 64.f);
    const float phase = S->now - S->react_at;
    gpu::push_box(L.zx, L.hh, L.zw, L.zh);
    if (drag) {
        static Fitted slot;
        gpu::text(fit_once(slot, i18n::T("drop.release"), 26.f * U, L.zw - 60.f * U, true), 26.f * U, true, L.cx, yt,
                  scene::kPrimary, 1);
    } else if (S->mode == Mode::Idle) {
        idle_block(L, yt, phase);
    } else if (S->mode == Mode::Busy) {
        if (S->work.job) busy_block(L, yt);
        if (refused) {
            static Fitted slot;
            gpu::text(fit_once(slot, i18n::T("drop.busy"), 18.f * U, L.zw - 60.f * U, true), 18.f * U, true, L.cx,
                      yt - scaled(40.f), scene::kError, 1);
        }
    } else if (S->mode == Mode::Done) {
        done_block(L, yt, phase);
    } else if (S->mode == Mode::Failed) {
        failed_block(L, yt, phase);
    }
    gpu::pop_box();
}

}  // namespace app
