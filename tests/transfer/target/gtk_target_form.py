#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""A GTK 3 guest form for the target-form tests: entries on the window and
inside two nested boxes, and a combo box. The title is the first argument."""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

GLib.set_prgname("vesikon-gtk-target")
title = sys.argv[1] if len(sys.argv) > 1 else "Misafir Kaydi GTK"

window = Gtk.Window(title=title)
window.set_default_size(420, 300)
window.connect("destroy", Gtk.main_quit)

outer = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
window.add(outer)


def entry(parent, label):
    e = Gtk.Entry()
    e.get_accessible().set_name(label)
    parent.pack_start(e, False, False, 0)
    return e


entry(outer, "Soyadı")
entry(outer, "Adı")
panel = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
outer.pack_start(panel, False, False, 0)
inner = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=4)
panel.pack_start(inner, False, False, 0)
entry(inner, "Doğum Yeri")
entry(inner, "İl")
entry(outer, "Baba Adı")
combo = Gtk.ComboBoxText()
for item in ("Seçiniz", "Erkek", "Kadın"):
    combo.append_text(item)
combo.set_active(0)
outer.pack_start(combo, False, False, 0)

window.show_all()
Gtk.main()
