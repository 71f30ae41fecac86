// The settings window: language, bunny size, text size and the switches.
// Every change goes straight to the application through the hooks; after a
// language change the window is built again, in place, in the new language.
#include <cstdint>

#include "dialogs/gtk.h"
#include "i18n/i18n.h"

namespace dialogs::gtk {

namespace {

// True while the window is being filled: setting the controls' values emits
// their signals, which must not reach the application.
bool g_building = false;
bool g_rebuild_settings = false;

enum Switch : std::intptr_t { kTrash, kSound, kOnTop, kAutostart, kIntegrate };

// Handlers act only on the window that is open and fully built; one that is
// being destroyed has already left g_settings.
bool quiet() { return g_building || !g_settings || !g_hooks.state; }

void on_language(void* combo, void*) {
    if (quiet()) return;
    const char* id = G.gtk_combo_box_get_active_id(combo);
    const std::string code = id ? id : "";
    if (g_hooks.language) g_hooks.language(code);
    // Rebuilt on the next pump, not from inside the combo box's own signal.
    g_rebuild_settings = true;
}

void on_pet_scale(void* scale, void*) {
    if (quiet()) return;
    const int step = static_cast<int>(G.gtk_range_get_value(scale) + 0.5);
    if (step != g_hooks.state().pet_scale && g_hooks.pet_scale) g_hooks.pet_scale(step);
}

void on_font_pct(void* scale, void*) {
    if (quiet()) return;
    const int pct = static_cast<int>((G.gtk_range_get_value(scale) + 5.0) / 10.0) * 10;
    if (pct != g_hooks.state().font_pct && g_hooks.font_pct) g_hooks.font_pct(pct);
}

bool switch_value(const SettingsState& st, std::intptr_t which) {
    switch (which) {
        case kTrash: return st.trash_sources;
        case kSound: return st.sound;
        case kOnTop: return st.pet_on_top;
        case kAutostart: return st.autostart;
        default: return st.integrated;
    }
}

const std::function<void(bool)>& switch_hook(std::intptr_t which) {
    switch (which) {
        case kTrash: return g_hooks.trash_sources;
        case kSound: return g_hooks.sound;
        case kOnTop: return g_hooks.pet_on_top;
        case kAutostart: return g_hooks.autostart;
        default: return g_hooks.integrate;
    }
}

void on_switch(void* check, void* data) {
    if (quiet()) return;
    const auto which = reinterpret_cast<std::intptr_t>(data);
    const bool on = G.gtk_toggle_button_get_active(check) != 0;
    if (const auto& hook = switch_hook(which)) hook(on);
    // The box shows what really happened: installing the file-manager menus
    // or the autostart entry can fail.
    if (!g_settings || !g_hooks.state) return;
    const bool now = switch_value(g_hooks.state(), which);
    if (now != on) {
        g_building = true;
        G.gtk_toggle_button_set_active(check, now);
        g_building = false;
    }
}

void* grid_label(void* grid, const char* key, int row) {
    void* l = G.gtk_label_new(i18n::T(key));
    G.gtk_label_set_xalign(l, 0.f);
    G.gtk_widget_set_valign(l, kAlignStart);
    G.gtk_widget_set_margin_top(l, 6);
    G.gtk_grid_attach(grid, l, 0, row, 1, 1);
    return l;
}

void* scale(int lo, int hi, int step, int value, bool draw_value) {
    void* s = G.gtk_scale_new_with_range(kHorizontal, lo, hi, step);
    // GTK 3 draws the marks of a mirrored scale at the wrong places; the
    // scales run left to right in every language.
    if (G.gtk_widget_set_direction) G.gtk_widget_set_direction(s, kTextDirLtr);
    G.gtk_scale_set_digits(s, 0);
    G.gtk_range_set_round_digits(s, 0);
    G.gtk_scale_set_draw_value(s, draw_value);
    G.gtk_widget_set_size_request(s, 300, -1);
    G.gtk_range_set_value(s, value);
    G.gtk_widget_set_hexpand(s, 1);
    return s;
}

void build_settings(int x, int y) {
    g_building = true;
    const SettingsState st = g_hooks.state();
    void* w = new_window(i18n::T("prefs.title"), &g_settings);
    G.gtk_window_set_resizable(w, 0);
    void* box = G.gtk_box_new(kVertical, 10);
    G.gtk_container_add(w, box);

    void* grid = G.gtk_grid_new();
    G.gtk_grid_set_row_spacing(grid, 12);
    G.gtk_grid_set_column_spacing(grid, 18);
    G.gtk_box_pack_start(box, grid, 0, 0, 0);

    grid_label(grid, "lang.title", 0);
    void* combo = G.gtk_combo_box_text_new();
    G.gtk_combo_box_text_append(combo, "", i18n::T("lang.system"));
    for (int i = 0; i < i18n::count(); ++i) G.gtk_combo_box_text_append(combo, i18n::code_at(i), i18n::native_at(i));
    G.gtk_combo_box_set_active_id(combo, st.language.c_str());
    G.gtk_widget_set_hexpand(combo, 1);
    G.gtk_grid_attach(grid, combo, 1, 0, 1, 1);
    connect(combo, "changed", on_language, nullptr);

    grid_label(grid, "prefs.pet_size", 1);
    void* pet = scale(1, 10, 1, st.pet_scale, false);
    G.gtk_scale_add_mark(pet, 1, kPosBottom, esc(i18n::T("size.small")).c_str());
    G.gtk_scale_add_mark(pet, 5, kPosBottom, esc(i18n::T("size.medium")).c_str());
    G.gtk_scale_add_mark(pet, 10, kPosBottom, esc(i18n::T("size.large")).c_str());
    for (int v : {2, 3, 4, 6, 7, 8, 9}) G.gtk_scale_add_mark(pet, v, kPosBottom, nullptr);
    G.gtk_grid_attach(grid, pet, 1, 1, 1, 1);
    connect(pet, "value-changed", on_pet_scale, nullptr);

    grid_label(grid, "prefs.font_size", 2);
    void* font = scale(80, 200, 10, st.font_pct, true);
    for (int v : {100, 150, 200}) G.gtk_scale_add_mark(font, v, kPosBottom, (std::to_string(v) + " %").c_str());
    G.gtk_grid_attach(grid, font, 1, 2, 1, 1);
    connect(font, "value-changed", on_font_pct, nullptr);

    G.gtk_box_pack_start(box, G.gtk_separator_new(kHorizontal), 0, 0, 2);

    struct Check {
        const char* key;
        Switch which;
        bool enabled;
    };
    const Check checks[] = {
        {"menu.trash_sources", kTrash, st.can_integrate},
        {"menu.sound", kSound, true},
        {"menu.on_top", kOnTop, true},
        {"menu.autostart", kAutostart, true},
        {"menu.integrate", kIntegrate, st.can_integrate},
    };
    for (const Check& c : checks) {
        void* b = G.gtk_check_button_new_with_label(i18n::T(c.key));
        G.gtk_toggle_button_set_active(b, switch_value(st, c.which));
        G.gtk_widget_set_sensitive(b, c.enabled);
        G.gtk_box_pack_start(box, b, 0, 0, 0);
        connect(b, "toggled", on_switch, reinterpret_cast<void*>(static_cast<std::intptr_t>(c.which)));
    }

    void* close = nullptr;
    button_row(box, w, &close);
    present_new(w, close, x, y);
    g_building = false;
}

}  // namespace

void rebuild_settings_if_due() {
    if (!g_rebuild_settings) return;
    g_rebuild_settings = false;
    if (!g_hooks.state) return;
    int x = -1, y = -1;
    if (g_settings) {
        G.gtk_window_get_position(g_settings, &x, &y);
        destroy(&g_settings);
    }
    build_settings(x, y);
}

void forget_settings() { g_rebuild_settings = false; }

}  // namespace dialogs::gtk

namespace dialogs {

bool show_settings(const SettingsHooks& hooks) {
    if (!gtk::load() || !hooks.state) return false;
    gtk::g_hooks = hooks;
    if (gtk::g_settings)
        gtk::G.gtk_window_present(gtk::g_settings);
    else
        gtk::build_settings(-1, -1);
    return true;
}

}  // namespace dialogs
