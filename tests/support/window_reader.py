#!/usr/bin/python3
"""What a program's windows show and its buttons, read and pressed as a
screen reader does: through the accessibility bus (AT-SPI) of the session
bus the test runs in. Qt programs take part when started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.

  window_reader.py start           starts the accessibility bus (before
                                   the program, which joins it at its start)
  window_reader.py lines APP       every object the programs named APP show
                                   on the screen, a line each: the roles and
                                   names from its window down, then its text
  window_reader.py shot FILE       the screen as a picture (PNG)
  window_reader.py at APP WINDOW ROLE NAME
                                   the middle of the first object of that
                                   role and name in the window whose name
                                   holds WINDOW, as "X Y" on the screen (for
                                   a click); exit 1 where there is none
  window_reader.py press APP WINDOW BUTTON
                                   presses the button (showing) or menu
                                   entry named BUTTON in the window whose
                                   name holds WINDOW; exit 1 where there is
                                   none
"""
import os
import sys

from gi.repository import Gio, GLib

ACCESSIBLE = "org.a11y.atspi.Accessible"


def bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), 0, 10000, None).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def call(connection, where, interface, method, args=None, reply=None):
    return connection.call_sync(where[0], where[1], interface, method, args,
                                GLib.VariantType(reply) if reply else None, 0, 10000,
                                None).unpack()


def name_of(connection, where):
    return call(connection, where, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (ACCESSIBLE, "Name")), "(v)")[0]


def role_of(connection, where):
    return call(connection, where, ACCESSIBLE, "GetRoleName", None, "(s)")[0]


def text_of(connection, where):
    try:
        return call(connection, where, "org.a11y.atspi.Text", "GetText",
                    GLib.Variant("(ii)", (0, -1)), "(s)")[0]
    except GLib.Error:
        return ""


def showing(connection, where):
    """Whether the object is on the screen (the state SHOWING)."""
    try:
        states = call(connection, where, ACCESSIBLE, "GetState", None, "(au)")[0]
    except GLib.Error:
        return False
    return bool(states[0] & (1 << 25))


def children(connection, where):
    return [tuple(c) for c in call(connection, where, ACCESSIBLE, "GetChildren", None,
                                   "(a(so))")[0]]


def walk(connection, where, path, menus=False):
    """(path of "role 'name'" steps, where, role, name) of an object and all below
    it that show on the screen; with `menus` the entries of the menu bar's
    closed menus too."""
    try:
        role, name = role_of(connection, where), name_of(connection, where)
    except GLib.Error:
        return
    in_menus = menus and any(step.startswith("menu bar") for step in path)
    if path and not in_menus and not showing(connection, where):
        return
    path = path + [f"{role} '{name}'"]
    yield path, where, role, name
    try:
        below = children(connection, where)
    except GLib.Error:
        return
    for child in below:
        yield from walk(connection, child, path, menus)


def programs(connection, app):
    root = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for program in children(connection, root):
        try:
            if name_of(connection, program) == app:
                yield program
        except GLib.Error:
            continue


def main(argv):
    if len(argv) == 2 and argv[1] == "start":
        bus()
        return 0
    if len(argv) == 3 and argv[1] == "shot":
        from PIL import ImageGrab
        ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).save(argv[2])
        return 0
    connection = bus()
    if len(argv) == 3 and argv[1] == "lines":
        for program in programs(connection, argv[2]):
            for path, where, _, _ in walk(connection, program, []):
                text = text_of(connection, where).replace("\n", " ")
                try:
                    print(" > ".join(path[1:]) + (": " + text if text else ""))
                except BrokenPipeError:
                    return 0
        return 0
    if len(argv) == 6 and argv[1] == "at":
        for program in programs(connection, argv[2]):
            for path, where, role, name in walk(connection, program, []):
                if (role == argv[4] and name == argv[5] and
                        any(argv[3] in step for step in path[1:-1])):
                    x, y, w, h = call(connection, where, "org.a11y.atspi.Component",
                                      "GetExtents", GLib.Variant("(u)", (0,)), "((iiii))")[0]
                    print(x + w // 2, y + h // 2)
                    return 0
        print(f"no {argv[4]} '{argv[5]}' in a window '{argv[3]}'", file=sys.stderr)
        return 1
    if len(argv) == 5 and argv[1] == "press":
        for program in programs(connection, argv[2]):
            # A menu's entries are there while the menu is closed, as they
            # are for its keys; a button only where it shows.
            for path, where, role, name in walk(connection, program, [], True):
                if (name == argv[4] and any(argv[3] in step for step in path[1:-1]) and
                        (role == "menu item" or
                         (role == "push button" and showing(connection, where)))):
                    # No answer is awaited: a button that opens a modal box
                    # answers only once the box is closed.
                    message = Gio.DBusMessage.new_method_call(where[0], where[1],
                                                              "org.a11y.atspi.Action", "DoAction")
                    message.set_body(GLib.Variant("(i)", (0,)))
                    message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
                    connection.send_message(message, Gio.DBusSendMessageFlags.NONE)
                    connection.flush_sync(None)
                    return 0
        print(f"no button '{argv[4]}' in a window '{argv[3]}'", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
