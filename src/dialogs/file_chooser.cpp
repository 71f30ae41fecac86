// GTK's own file chooser, for desktops where SDL finds no chooser of the
// desktop (no portal, no zenity): files to pack, an archive to open, the
// folder to extract into, or the name of the archive to write.
#include <utility>

#include "dialogs/gtk.h"
#include "i18n/i18n.h"

namespace dialogs::gtk {

namespace {

// GLib's singly linked list, as gtk_file_chooser_get_filenames hands it out.
struct SList {
    void* data;
    SList* next;
};

// The archive name patterns of the Open chooser.
constexpr const char* kArchivePatterns[] = {"*.zip", "*.7z",  "*.tar", "*.gz",  "*.tgz",  "*.xz",  "*.txz",
                                            "*.bz2", "*.tbz", "*.tbz2", "*.zst", "*.tzst", "*.lz4", "*.001",
                                            "*.ZIP", "*.7Z"};

int action_of(Choose what) {
    switch (what) {
        case Choose::Folder:
            return kChooserFolder;
        case Choose::Save:
            return kChooserSave;
        default:
            return kChooserOpen;
    }
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

void add_filters(void* chooser, const std::string& archives_label) {
    void* archives = G.gtk_file_filter_new();
    G.gtk_file_filter_set_name(archives, archives_label.c_str());
    for (const char* p : kArchivePatterns) G.gtk_file_filter_add_pattern(archives, p);
    G.gtk_file_chooser_add_filter(chooser, archives);
    void* all = G.gtk_file_filter_new();
    G.gtk_file_filter_set_name(all, "*");
    G.gtk_file_filter_add_pattern(all, "*");
    G.gtk_file_chooser_add_filter(chooser, all);
}

std::vector<std::string> chosen(void* chooser) {
    std::vector<std::string> out;
    auto* list = static_cast<SList*>(G.gtk_file_chooser_get_filenames(chooser));
    for (SList* l = list; l; l = l->next) {
        if (l->data) out.emplace_back(static_cast<const char*>(l->data));
        G.g_free(l->data);
    }
    G.g_slist_free(list);
    return out;
}

void on_response(void* dialog, int response, void*) {
    // Only the chooser on screen answers; a replaced one has been dropped.
    if (dialog != g_chooser) return;
    std::vector<std::string> paths;
    if (response == kResponseAccept) paths = chosen(dialog);
    auto done = std::move(g_chooser_done);
    g_chooser_done = nullptr;
    g_chooser = nullptr;
    G.gtk_widget_destroy(dialog);
    // Last: the answer may well open another chooser.
    if (done) done(std::move(paths));
}

}  // namespace

}  // namespace dialogs::gtk

namespace dialogs {

using namespace gtk;

bool choose_files(const ChooserRequest& request, std::function<void(std::vector<std::string>)> done) {
    if (!load()) return false;
    // An open chooser is replaced; its answer will never come.
    g_chooser_done = nullptr;
    destroy(&g_chooser);
    g_chooser_done = std::move(done);

    follow_language_direction();
    void* d = G.gtk_file_chooser_dialog_new(request.title.c_str(), nullptr, action_of(request.what),
                                            i18n::T("btn.cancel"), kResponseCancel, request.accept.c_str(),
                                            kResponseAccept, static_cast<const char*>(nullptr));
    G.gtk_file_chooser_set_local_only(d, 1);
    G.gtk_dialog_set_default_response(d, kResponseAccept);
    if (request.what == Choose::Files) G.gtk_file_chooser_set_select_multiple(d, 1);
    if (request.what == Choose::Archive) add_filters(d, request.title);
    if (request.what == Choose::Save) {
        G.gtk_file_chooser_set_do_overwrite_confirmation(d, 1);
        const std::string folder = folder_of(request.proposal);
        if (!folder.empty()) G.gtk_file_chooser_set_current_folder(d, folder.c_str());
        G.gtk_file_chooser_set_current_name(d, request.proposal.substr(request.proposal.find_last_of('/') + 1).c_str());
    } else if (!request.folder.empty()) {
        G.gtk_file_chooser_set_current_folder(d, request.folder.c_str());
    }
    G.gtk_window_set_default_size(d, 760, 520);
    G.gtk_window_set_keep_above(d, 1);
    track(d, &g_chooser);
    connect(d, "response", on_response, nullptr);
    present_new(d, nullptr);
    return true;
}

}  // namespace dialogs
