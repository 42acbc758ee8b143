#!/usr/bin/python3
# Prints, as JSON, the dialogs that the process PID shows, read through the accessibility bus as a screen
# reader reads them: for each, its role, its accessible name, the texts of its labels in order, and its
# push buttons in order with their screen rectangles (so a test can click them for real).
#
#   /usr/bin/python3 atspi_dialogs.py PID
import json
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402

DIALOG_ROLES = {'alert', 'dialog', 'file chooser'}


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def collect(node, labels, buttons, fields):
    role = node.get_role_name()
    if role == 'label':
        labels.append(node.get_name())
    elif role == 'push button' and node.get_state_set().contains(Atspi.StateType.SHOWING):
        rect = node.get_extents(Atspi.CoordType.SCREEN)
        buttons.append({'name': node.get_name(), 'x': rect.x, 'y': rect.y, 'width': rect.width,
                        'height': rect.height})
    elif role == 'text' and node.get_state_set().contains(Atspi.StateType.SHOWING):
        fields.append(Atspi.Text.get_text(node, 0, -1))
    for child in children(node):
        collect(child, labels, buttons, fields)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    dialogs = []
    for app in children(desktop):
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:  # an application that went away while we looked
            continue
        for window in children(app):
            role = window.get_role_name()
            if role not in DIALOG_ROLES or not window.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
            labels, buttons, fields = [], [], []
            collect(window, labels, buttons, fields)
            dialogs.append({'role': role, 'name': window.get_name(), 'labels': labels, 'buttons': buttons,
                            'fields': fields})
    print(json.dumps(dialogs))


main()
