#!/usr/bin/python3
# Reads, through the accessibility bus as a screen reader does, what the process PID shows besides its
# dialogs, and prints it as JSON:
#   menus     the items of each context menu on screen, in order: {"name", "role"}; a separator is
#             {"name": "-", "role": "separator"}; an item that opens a submenu has role "menu"
#   headings  the headings of its web page, in document order: {"level", "text"}
#   press ITEM  presses, as a screen reader does (its "click" action), the one item of its menu bar
#             labelled ITEM, and prints {"pressed": ITEM}
#
#   /usr/bin/python3 atspi_page.py PID menus|headings|press ITEM
import json
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402

# A web page nests deeply; no page of the tests does more than this.
MAX_DEPTH = 60


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def app_of(pid):
    for app in children(Atspi.get_desktop(0)):
        try:
            if app.get_process_id() == pid:
                yield app
        except Exception:  # an application that went away while we looked
            continue


def menu_items(menu):
    items = []
    for child in children(menu):
        role = child.get_role_name()
        if role == 'separator':
            items.append({'name': '-', 'role': role})
        elif role in ('menu item', 'check menu item', 'radio menu item', 'menu'):
            items.append({'name': child.get_name(), 'role': role})
    return items


def find_menus(node, found, depth=0):
    if depth > MAX_DEPTH:
        return
    if node.get_role_name() == 'menu' and showing(node) and node.get_parent().get_role_name() == 'window':
        found.append(menu_items(node))
        return
    for child in children(node):
        find_menus(child, found, depth + 1)


def find_headings(node, found, depth=0):
    if depth > MAX_DEPTH:
        return
    if node.get_role_name() == 'heading':
        attributes = node.get_attributes() or {}
        text = Atspi.Text.get_text(node, 0, -1) if node.get_text_iface() else node.get_name()
        found.append({'level': attributes.get('level'), 'text': text})
    for child in children(node):
        find_headings(child, found, depth + 1)


def find_items(node, name, found, depth=0):
    if depth > MAX_DEPTH or node.get_role_name() == 'document web':
        return
    if node.get_role_name() == 'menu item' and node.get_name() == name:
        found.append(node)
    for child in children(node):
        find_items(child, name, found, depth + 1)


def press(pid, name):
    found = []
    for app in app_of(pid):
        for window in children(app):
            find_items(window, name, found)
    if len(found) != 1:
        sys.exit(f'{len(found)} menu items labelled {name!r}')
    action = found[0].get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    if 'click' not in names:
        sys.exit(f'the menu item {name!r} has no click action: {names}')
    action.do_action(names.index('click'))
    print(json.dumps({'pressed': name}))


def main():
    pid, what = int(sys.argv[1]), sys.argv[2]
    if what == 'press':
        press(pid, sys.argv[3])
        return
    found = []
    for app in app_of(pid):
        for window in children(app):
            if what == 'menus' and window.get_role_name() == 'window' and showing(window):
                find_menus(window, found)
            elif what == 'headings':
                find_headings(window, found)
    print(json.dumps(found))


main()
