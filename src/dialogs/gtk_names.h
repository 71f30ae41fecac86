// The GTK, GDK and GLib functions the dialogs call, resolved by name from
// libgtk-3.so.0 (which brings GDK, GdkPixbuf and GLib along). One entry per
// line: X(name, result, (arguments)). GTK's own types are opaque pointers
// here; gboolean is int, gfloat float, gdouble double.
#pragma once

// Each entry expands through whatever X the including code supplies: gtk.h's Functions turns it
// into a pointer member that starts null, and gtk_load.cpp turns it into a dlsym lookup for that
// member. Adding an entry therefore makes the function required, so load() fails and logs the name
// when it is missing. Optional functions stay outside this list and are looked up separately. The
// result and argument types must match GTK's C signatures, because the address from dlsym is cast
// to them unchecked. Variadic entries keep their `...` so that callers can pass the trailing
// arguments.
#define HOKI_GTK_FUNCTIONS(X) \
    X(gtk_init_check, int, (int*, char***)) \
    X(gtk_events_pending, int, ()) \
    X(gtk_main_iteration_do, int, (int)) \
    X(gtk_window_new, void*, (int)) \
    X(gtk_window_set_title, void, (void*, const char*)) \
    X(gtk_window_set_default_size, void, (void*, int, int)) \
    X(gtk_window_set_position, void, (void*, int)) \
    X(gtk_window_set_keep_above, void, (void*, int)) \
    X(gtk_window_present, void, (void*)) \
    X(gtk_window_set_resizable, void, (void*, int)) \
    X(gtk_window_set_icon, void, (void*, void*)) \
    X(gtk_window_get_position, void, (void*, int*, int*)) \
    X(gtk_window_move, void, (void*, int, int)) \
    X(gtk_window_get_size, void, (void*, int*, int*)) \
    X(gtk_container_add, void, (void*, void*)) \
    X(gtk_container_set_border_width, void, (void*, unsigned)) \
    X(gtk_box_new, void*, (int, int)) \
    X(gtk_box_pack_start, void, (void*, void*, int, int, unsigned)) \
    X(gtk_box_pack_end, void, (void*, void*, int, int, unsigned)) \
    X(gtk_label_new, void*, (const char*)) \
    X(gtk_label_set_markup, void, (void*, const char*)) \
    X(gtk_label_set_justify, void, (void*, int)) \
    X(gtk_label_set_line_wrap, void, (void*, int)) \
    X(gtk_label_set_max_width_chars, void, (void*, int)) \
    X(gtk_label_set_xalign, void, (void*, float)) \
    X(gtk_label_set_selectable, void, (void*, int)) \
    X(gtk_separator_new, void*, (int)) \
    X(gtk_widget_set_margin_top, void, (void*, int)) \
    X(gtk_widget_set_margin_bottom, void, (void*, int)) \
    X(gtk_widget_show_all, void, (void*)) \
    X(gtk_widget_destroy, void, (void*)) \
    X(gtk_widget_set_halign, void, (void*, int)) \
    X(gtk_widget_set_sensitive, void, (void*, int)) \
    X(gtk_widget_set_can_focus, void, (void*, int)) \
    X(gtk_widget_grab_focus, void, (void*)) \
    X(gtk_widget_get_style_context, void*, (void*)) \
    X(gtk_style_context_add_class, void, (void*, const char*)) \
    X(gtk_button_new_with_label, void*, (const char*)) \
    X(gtk_check_button_new_with_label, void*, (const char*)) \
    X(gtk_radio_button_new_with_label_from_widget, void*, (void*, const char*)) \
    X(gtk_toggle_button_set_active, void, (void*, int)) \
    X(gtk_toggle_button_get_active, int, (void*)) \
    X(gtk_scale_new_with_range, void*, (int, double, double, double)) \
    X(gtk_scale_set_digits, void, (void*, int)) \
    X(gtk_scale_add_mark, void, (void*, double, int, const char*)) \
    X(gtk_scale_set_draw_value, void, (void*, int)) \
    X(gtk_range_set_value, void, (void*, double)) \
    X(gtk_range_get_value, double, (void*)) \
    X(gtk_range_set_round_digits, void, (void*, int)) \
    X(gtk_widget_set_size_request, void, (void*, int, int)) \
    X(gtk_combo_box_text_new, void*, ()) \
    X(gtk_grid_new, void*, ()) \
    X(gtk_grid_attach, void, (void*, void*, int, int, int, int)) \
    X(gtk_grid_set_row_spacing, void, (void*, unsigned)) \
    X(gtk_grid_set_column_spacing, void, (void*, unsigned)) \
    X(gtk_widget_set_hexpand, void, (void*, int)) \
    X(gtk_widget_set_valign, void, (void*, int)) \
    X(gtk_combo_box_text_append, void, (void*, const char*, const char*)) \
    X(gtk_combo_box_set_active_id, int, (void*, const char*)) \
    X(gtk_combo_box_get_active_id, const char*, (void*)) \
    X(gtk_scrolled_window_new, void*, (void*, void*)) \
    X(gtk_scrolled_window_set_policy, void, (void*, int, int)) \
    X(gtk_text_view_new, void*, ()) \
    X(gtk_text_view_get_buffer, void*, (void*)) \
    X(gtk_text_buffer_set_text, void, (void*, const char*, int)) \
    X(gtk_text_view_set_editable, void, (void*, int)) \
    X(gtk_text_view_set_cursor_visible, void, (void*, int)) \
    X(gtk_text_view_set_monospace, void, (void*, int)) \
    X(gtk_text_view_set_left_margin, void, (void*, int)) \
    X(gtk_image_new_from_pixbuf, void*, (void*)) \
    X(gtk_message_dialog_new, void*, (void*, int, int, int, const char*, ...)) \
    X(gtk_message_dialog_format_secondary_text, void, (void*, const char*, ...)) \
    X(gtk_dialog_add_button, void*, (void*, const char*, int)) \
    X(gtk_dialog_set_default_response, void, (void*, int)) \
    X(gtk_file_chooser_dialog_new, void*, (const char*, void*, int, const char*, ...)) \
    X(gtk_file_chooser_set_select_multiple, void, (void*, int)) \
    X(gtk_file_chooser_set_current_folder, int, (void*, const char*)) \
    X(gtk_file_chooser_set_current_name, void, (void*, const char*)) \
    X(gtk_file_chooser_set_do_overwrite_confirmation, void, (void*, int)) \
    X(gtk_file_chooser_set_local_only, void, (void*, int)) \
    X(gtk_file_chooser_get_filenames, void*, (void*)) \
    X(gtk_file_chooser_add_filter, void, (void*, void*)) \
    X(gtk_file_filter_new, void*, ()) \
    X(gtk_file_filter_set_name, void, (void*, const char*)) \
    X(gtk_file_filter_add_pattern, void, (void*, const char*)) \
    X(g_slist_free, void, (void*)) \
    X(gdk_pixbuf_new_from_data, void*, (const unsigned char*, int, int, int, int, int, int, \
                                        void (*)(unsigned char*, void*), void*)) \
    X(g_signal_connect_data, unsigned long, (void*, const char*, void (*)(), void*, void (*)(void*, void*), int)) \
    X(g_markup_escape_text, char*, (const char*, long)) \
    X(g_free, void, (void*)) \
    X(g_set_prgname, void, (const char*))
