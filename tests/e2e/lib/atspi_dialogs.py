#!/usr/bin/python3
# Prints, as JSON, the dialogs that the process PID shows, read through the accessibility bus as a screen
# reader reads them: for each, its role, its accessible name, the texts of its labels in order, and its
# push buttons in order with their screen rectangles (so a test can click them for real) and whether each
# is sensitive.
# It also gives the text of the field that has the keyboard focus ("focused", null when no field has it).
# With --press LABEL it instead presses, as a screen reader does (the button's "click" action), the one
# showing button of those dialogs labelled LABEL: on Wayland a program knows no screen positions to click at.
#
#   /usr/bin/python3 atspi_dialogs.py PID [--press LABEL]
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


def collect(node, labels, buttons, fields, focused, nodes=None):
    role = node.get_role_name()
    if role == 'label':
        labels.append(node.get_name())
    elif role == 'push button' and node.get_state_set().contains(Atspi.StateType.SHOWING):
        rect = node.get_extents(Atspi.CoordType.SCREEN)
        buttons.append({'name': node.get_name(), 'x': rect.x, 'y': rect.y, 'width': rect.width,
                        'height': rect.height,
                        'sensitive': node.get_state_set().contains(Atspi.StateType.SENSITIVE)})
        if nodes is not None:
            nodes.append(node)
    elif role == 'text' and node.get_state_set().contains(Atspi.StateType.SHOWING):
        fields.append(Atspi.Text.get_text(node, 0, -1))
        if node.get_state_set().contains(Atspi.StateType.FOCUSED):
            focused.append(fields[-1])
    for child in children(node):
        collect(child, labels, buttons, fields, focused, nodes)


def main():
    pid = int(sys.argv[1])
    press = sys.argv[3] if len(sys.argv) == 4 and sys.argv[2] == '--press' else None
    desktop = Atspi.get_desktop(0)
    dialogs = []
    button_nodes = []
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
            labels, buttons, fields, focused = [], [], [], []
            collect(window, labels, buttons, fields, focused, button_nodes)
            dialogs.append({'role': role, 'name': window.get_name(), 'labels': labels, 'buttons': buttons,
                            'fields': fields, 'focused': focused[0] if focused else None})
    if press is None:
        print(json.dumps(dialogs))
        return
    matching = [node for node in button_nodes if node.get_name() == press]
    if len(matching) != 1:
        sys.exit(f'{len(matching)} showing buttons labelled {press!r}')
    action = matching[0].get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    if 'click' not in names:
        sys.exit(f'the button {press!r} has no click action: {names}')
    action.do_action(names.index('click'))
    print(json.dumps({'pressed': press}))


main()
