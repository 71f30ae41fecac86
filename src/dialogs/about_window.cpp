// The About window (icon, version, makers, links) and the licences window
// with the third-party licence texts.
#include <cstdlib>
#include <cstring>

#include "dialogs/gtk.h"
#include "dialogs/maker.h"
#include "i18n/i18n.h"
#include "store/paths.h"

namespace dialogs::gtk {

namespace {

// Both wrappers insert `s` unescaped into Pango markup, so callers pass text that esc() has
// already escaped or markup of their own.
std::string small(const std::string& s) { return "<span size=\"small\">" + s + "</span>"; }
std::string tiny(const std::string& s) { return "<span size=\"x-small\">" + s + "</span>"; }

// The destroy callback handed to the pixbuf; it pairs with the std::malloc below, which is why the
// pixels are not a vector.
void free_pixels(unsigned char* pixels, void*) { std::free(pixels); }

// A horizontal rule with 6 px above and 5 px below, packed without expanding.
void separator(void* box) {
    void* s = G.gtk_separator_new(kHorizontal);
    G.gtk_widget_set_margin_top(s, 6);
    G.gtk_widget_set_margin_bottom(s, 5);
    G.gtk_box_pack_start(box, s, 0, 0, 0);
}

// The icon as image and window icon; left out when its size is inconsistent.
void add_icon(void* window, void* box, const AboutInfo& info) {
    // The byte count is computed in size_t: a 48 x 48 icon needs 48 * 48 * 4 = 9216 RGBA bytes,
    // and any other vector length drops the icon.
    if (info.icon_w <= 0 || info.icon_h <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(info.icon_w) * static_cast<std::size_t>(info.icon_h) * 4;
    if (info.icon_rgba.size() != bytes) return;
    // The pixbuf needs a buffer it can free with free_pixels, so the caller's vector is copied;
    // the row stride of icon_w * 4 matches rows packed without padding.
    auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (!pixels) return;
    std::memcpy(pixels, info.icon_rgba.data(), bytes);
    // The pixbuf owns the pixels from here on and frees them when it goes.
    void* pixbuf = G.gdk_pixbuf_new_from_data(pixels, kColorspaceRgb, 1, 8, info.icon_w, info.icon_h,
                                              info.icon_w * 4, free_pixels, nullptr);
    // Without a pixbuf no destroy callback has been registered, so the copy is freed here.
    if (!pixbuf) {
        std::free(pixels);
        return;
    }
    void* image = G.gtk_image_new_from_pixbuf(pixbuf);
    G.gtk_widget_set_margin_bottom(image, 4);
    G.gtk_box_pack_start(box, image, 0, 0, 0);
    G.gtk_window_set_icon(window, pixbuf);
    // The image and the window hold their own references.
    if (G.g_object_unref) G.g_object_unref(pixbuf);
}

// Adds a line only inside a snap, where SNAP_VERSION is set, as "Snap <version>" with " (Revision
// <rev>)" when SNAP_REVISION exists too.
void snap_line(void* box) {
    const char* version = std::getenv("SNAP_VERSION");
    if (!version) return;
    std::string text = std::string("Snap ") + version;
    if (const char* rev = std::getenv("SNAP_REVISION")) text += std::string(" (Revision ") + rev + ")";
    void* l = line(box, small(esc(text)), true);
    // Selectable so the text can be copied, but not focusable so it takes no keyboard focus.
    G.gtk_label_set_selectable(l, 1);
    G.gtk_widget_set_can_focus(l, 0);
}

// Only the href is escaped; `text` goes in as markup, which is why callers wrap it in esc() or
// small(esc()).
std::string link(const std::string& href, const std::string& text) {
    return "<a href=\"" + esc(href) + "\">" + text + "</a>";
}

}  // namespace

}  // namespace dialogs::gtk

namespace dialogs {

using namespace gtk;

// False without GTK, so the caller draws its own overlay.
bool show_about(const AboutInfo& info) {
    if (!load()) return false;
    // Stored before the early return, so the licences button of an already open window shows the
    // latest text.
    g_license_text = info.licenses;
    if (g_about) {
        G.gtk_window_present(g_about);
        return true;
    }
    void* w = new_window(i18n::T("menu.about"), &g_about);
    G.gtk_window_set_resizable(w, 0);
    void* box = G.gtk_box_new(kVertical, 1);
    G.gtk_container_add(w, box);
    add_icon(w, box, info);

    line(box, "<span size=\"x-large\" weight=\"bold\">Hoppelkiste</span>", false);
    // HOKI_VERSION and HOKI_BUILD are string literals joined to the neighbouring literals at
    // compile time.
    line(box, small(esc(std::string(i18n::T("about.version")) + " " HOKI_VERSION " (Build " HOKI_BUILD ")")), true);
    snap_line(box);
    separator(box);
    line(box, esc(i18n::T("about.tagline")), false);
    line(box, small(esc(i18n::fmt("about.cores", std::to_string(info.cores)))), true);
    separator(box);
    line(box, esc(i18n::T("about.maker")), false);
    line(box, small(esc(maker::kCompany)), true);
    line(box, small(esc(maker::kRights)), true);
    line(box, link(maker::kSite, esc(maker::host_of(maker::kSite))), false);
    line(box, link(std::string("mailto:") + maker::kContact, small(esc(maker::kContact))), false);
    separator(box);
    // Installed from the Debian package, updates come through apt: say so
    // instead of listing the other channels.
    const bool deb = std::strcmp(paths::package_kind(), "deb") == 0;
    line(box, small(esc(i18n::T(deb ? "about.deb" : "about.channels"))), true);
    const std::string download = maker::download_page();
    line(box, link(download, small(esc(maker::without_scheme(download)))), false);
    separator(box);
    line(box, tiny(esc(i18n::T("about.libs"))), true);
    line(box, tiny(esc(i18n::T("about.gtk"))), true);
    void* title = line(box, "<span size=\"small\" weight=\"bold\">" + esc(i18n::T("about.disclaimer.title")) + "</span>", true);
    G.gtk_widget_set_margin_top(title, 6);
    line(box, tiny(esc(i18n::T("about.disclaimer.text"))), true);

    void* close = nullptr;
    void* row = button_row(box, w, &close);
    void* licences = G.gtk_button_new_with_label(i18n::T("menu.licenses"));
    G.gtk_box_pack_start(row, licences, 0, 0, 0);
    // The lambda captures nothing and reads g_license_text at click time; the copy keeps
    // show_licenses from assigning g_license_text from a reference to itself.
    on_clicked(licences, [] { show_licenses(std::string(g_license_text)); });
    present_new(w, close);
    return true;
}

// The text goes into the buffer only when the window is built; a window already open is just
// raised.
bool show_licenses(const std::string& text) {
    if (!load()) return false;
    g_license_text = text;
    if (!g_licenses) {
        void* w = new_window(i18n::T("menu.licenses"), &g_licenses);
        G.gtk_window_set_default_size(w, 760, 580);
        void* box = G.gtk_box_new(kVertical, 0);
        G.gtk_container_add(w, box);
        void* scroller = G.gtk_scrolled_window_new(nullptr, nullptr);
        // Scroll bars appear in either direction only when the text needs them.
        G.gtk_scrolled_window_set_policy(scroller, kPolicyAutomatic, kPolicyAutomatic);
        G.gtk_box_pack_start(box, scroller, 1, 1, 0);
        void* view = G.gtk_text_view_new();
        G.gtk_text_view_set_editable(view, 0);
        G.gtk_text_view_set_cursor_visible(view, 0);
        G.gtk_text_view_set_monospace(view, 1);
        G.gtk_text_view_set_left_margin(view, 6);
        // Length -1 makes GTK read up to the terminating NUL.
        G.gtk_text_buffer_set_text(G.gtk_text_view_get_buffer(view), text.c_str(), -1);
        G.gtk_container_add(scroller, view);
        void* close = nullptr;
        button_row(box, w, &close);
        present_new(w, close);
    }
    // Reached for both a new and an existing window, so either comes to the front.
    G.gtk_window_present(g_licenses);
    return true;
}

}  // namespace dialogs
