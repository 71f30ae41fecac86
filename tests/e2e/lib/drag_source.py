# A small GTK window at the top left of the screen that offers, as
# text/uri-list, the paths listed one a line in the file named by its
# argument; the file is read at each drag, so one window serves many drags.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

listing = sys.argv[1]
win = Gtk.Window(title="hoki-drag-source")
win.set_default_size(150, 110)
box = Gtk.EventBox()
box.add(Gtk.Label(label="ziehen"))
win.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()


def data_get(widget, context, data, info, time):
    with open(listing) as f:
        data.set_uris([GLib.filename_to_uri(line.strip(), None) for line in f if line.strip()])


box.connect("drag-data-get", data_get)
win.connect("destroy", Gtk.main_quit)
win.show_all()
win.move(10, 10)
Gtk.main()
