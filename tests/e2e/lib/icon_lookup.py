#!/usr/bin/python3
# Finds an icon as the desktop's launcher does, through GTK's icon theme (the XDG data directories of the
# environment), and prints the file it found, or nothing.
#   icon_lookup.py NAME SIZE
import sys

import gi

gi.require_version('Gtk', '3.0')
from gi.repository import Gtk  # noqa: E402

Gtk.init(None)
found = Gtk.IconTheme.get_default().lookup_icon(sys.argv[1], int(sys.argv[2]), 0)
print(found.get_filename() if found else '')
