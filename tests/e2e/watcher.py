#!/usr/bin/python3
"""A StatusNotifierWatcher with a host registered, as a desktop's panel runs it, on the session
bus at --address: it keeps the items that register, forgets those whose connection leaves, and
says "ready" on standard output once it owns its name.

    watcher.py --address unix:path=... [--forget-first] [--silent]

--forget-first answers the first registration and lists nothing for it, as gtk-sni-tray's
watcher does with an item that registers just after the watcher took its name. --silent lists
the items it takes without announcing them (no StatusNotifierItemRegistered).
"""

import argparse
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
TEST = "org.horavell.test.Watcher"


class Watcher(dbus.service.Object):
    def __init__(self, bus, forget_first=False, silent=False):
        super().__init__(bus, PATH)
        self.bus = bus
        self.items = []
        self.forget_next = forget_first
        self.silent = silent
        self.list_readers = []
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus", "org.freedesktop.DBus",
                                "/org/freedesktop/DBus")

    def owner_changed(self, name, old, new):
        if new:
            return
        for item in [item for item in self.items if item.split("/")[0] in (name, old)]:
            self.items.remove(item)
            self.StatusNotifierItemUnregistered(item)

    @dbus.service.method(NAME, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # A service name, or an object path on the caller's own connection.
        item = f"{sender}{service}" if service.startswith("/") else service
        if self.forget_next:
            self.forget_next = False
            return
        if item not in self.items:
            self.items.append(item)
            if not self.silent:
                self.StatusNotifierItemRegistered(item)

    @dbus.service.method(NAME, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    # The test's own: the watcher drops an item whose connection stays, as one that lost track of
    # it would, and says so.
    @dbus.service.method(TEST, in_signature="s")
    def Forget(self, item):
        if item in self.items:
            self.items.remove(item)
            self.StatusNotifierItemUnregistered(item)

    # The test's own: the connection of each read of RegisteredStatusNotifierItems, in turn.
    @dbus.service.method(TEST, out_signature="as")
    def ListReaders(self):
        return dbus.Array(self.list_readers, signature="s")

    @dbus.service.signal(NAME, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(NAME, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(NAME, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def properties(self):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v",
                         sender_keyword="sender")
    def Get(self, interface, name, sender=None):
        if name == "RegisteredStatusNotifierItems":
            self.list_readers.append(sender)
        return self.properties()[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()

    # Qt's items look for the properties in the introspection before they register.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
    def Introspect(self):
        return f"""<node><interface name="{NAME}">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface>
<interface name="org.freedesktop.DBus.Properties">
<method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<method name="GetAll"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
</interface></node>"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", required=True)
    parser.add_argument("--forget-first", action="store_true")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(args.address)
    watcher = Watcher(bus, args.forget_first, args.silent)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    watcher.StatusNotifierHostRegistered()
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del name
    return 0


if __name__ == "__main__":
    sys.exit(main())
