#!/usr/bin/python3
# Starts a desktop entry as a GTK desktop's launcher does: GIO reads its Exec, and the display's launch context
# gives the program a startup id. Waits for the program to end and prints one JSON line: the executable it
# ran, the startup id it was given (null: none) and its exit status.
#   launch_entry.py ENTRY.desktop
import json
import os
import sys
import time

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

Gtk.init(None)
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
if info is None:
    sys.exit(f'{sys.argv[1]} is not a valid desktop entry')
context = Gdk.Display.get_default().get_app_launch_context()
started = {'startupId': None}


def on_launched(_context, _info, platform_data):
    startup_id = platform_data.lookup_value('startup-notification-id', None)
    started['startupId'] = startup_id.get_string() if startup_id else None


def on_pid(_info, pid, _data):
    started['pid'] = pid


def program_of(pid):
    # GIO starts the entry's program through its gio-launch-desktop helper, which replaces itself with it;
    # the program is what the process runs once that has happened (until it ends, when there is none).
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            exe = os.readlink(f'/proc/{pid}/exe')
        except OSError:
            return None
        if os.path.basename(exe) != 'gio-launch-desktop':
            return exe
        time.sleep(0.001)
    return None


context.connect('launched', on_launched)
info.launch_uris_as_manager([], context, GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                            None, None, on_pid, None)
exe = program_of(started['pid'])
_, status = os.waitpid(started['pid'], 0)
print(json.dumps({'exe': exe, 'startupId': started['startupId'],
                  'status': os.waitstatus_to_exitcode(status)}))
