#!/usr/bin/python3
# A stand-in for the desktop portal's Settings interface, as GNOME and KDE serve it: it owns
# org.freedesktop.portal.Desktop on the session bus and answers org.freedesktop.appearance color-scheme.
# It prints "ready" once it owns the name; then each line "set N" on standard input changes the value and
# emits SettingChanged (printing "changed N" after the signal went out). It ends when standard input closes.
#
#   /usr/bin/python3 portal_settings.py VALUE [--version 1]
#
# With --version 1 it is a portal of before ReadOne: only Read, whose value is wrapped in one more variant.
import sys

from gi.repository import Gio, GLib

NAME = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'
INTERFACE = 'org.freedesktop.portal.Settings'
NAMESPACE = 'org.freedesktop.appearance'
KEY = 'color-scheme'

XML = f'''<node><interface name="{INTERFACE}">
  <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{{sa{{sv}}}}" direction="out"/></method>
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>'''

value = int(sys.argv[1])
version = int(sys.argv[3]) if len(sys.argv) == 4 and sys.argv[2] == '--version' else 2
loop = GLib.MainLoop()
bus = None


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == 'ReadOne' and version < 2:
        invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', f'No such method {method}')
        return
    if method in ('Read', 'ReadOne'):
        namespace, key = parameters.unpack()
        if (namespace, key) != (NAMESPACE, KEY):
            invocation.return_dbus_error('org.freedesktop.portal.Error.NotFound', 'Requested setting not found')
            return
        inner = GLib.Variant('u', value)
        if method == 'Read':
            inner = GLib.Variant('v', inner)
        invocation.return_value(GLib.Variant('(v)', (inner,)))
        return
    if method == 'ReadAll':
        invocation.return_value(GLib.Variant('(a{sa{sv}})', ({NAMESPACE: {KEY: GLib.Variant('u', value)}},)))
        return
    invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', f'No such method {method}')


def on_property(connection, sender, path, interface, name):
    return GLib.Variant('u', version)


def on_line(channel, condition):
    global value
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if len(words) == 2 and words[0] == 'set':
        value = int(words[1])
        bus.emit_signal(None, PATH, INTERFACE, 'SettingChanged',
                        GLib.Variant('(ssv)', (NAMESPACE, KEY, GLib.Variant('u', value))))
        bus.flush_sync(None)
        print(f'changed {value}', flush=True)
    return True


def on_bus(connection, name):
    global bus
    bus = connection
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object(PATH, info, on_call, on_property, None)


def on_name(connection, name):
    print('ready', flush=True)


def on_lost(connection, name):
    sys.exit(f'could not own {NAME}')


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_line)
loop.run()
