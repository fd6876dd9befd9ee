#!/usr/bin/env python3
"""A desktop's notification area for the tray checks, on the session bus: it owns
org.kde.StatusNotifierWatcher and org.freedesktop.Notifications, and writes one JSON line to
the file it is given for each item registered, each change of an item's Status (read through
its properties every 20 ms), each NewStatus signal and each Notify call.
usage: tray_watcher.py OUT"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

ITEM = "org.kde.StatusNotifierItem"
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
out = open(sys.argv[1], "a", buffering=1)
items = []
last = {}


def write(entry):
	out.write(json.dumps(entry) + "\n")


class Watcher(dbus.service.Object):
	@dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", out_signature="", sender_keyword="sender")
	def RegisterStatusNotifierItem(self, service, sender=None):
		# An object path names the item of the sender's connection.
		owner, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
		items.append((owner, path))
		write({"registered": path})


class Notifications(dbus.service.Object):
	@dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
	def Notify(self, application, replaces, icon, summary, body, actions, hints, expiry):
		write({"notify": str(summary), "body": str(body), "expiry": int(expiry)})
		return dbus.UInt32(1)

	@dbus.service.method("org.freedesktop.Notifications", in_signature="", out_signature="as")
	def GetCapabilities(self):
		return ["body"]


def poll():
	for owner, path in items:
		key = owner + path
		try:
			props = bus.get_object(owner, path, introspect=False).GetAll(ITEM, dbus_interface="org.freedesktop.DBus.Properties", timeout=2)
			state = {"status": str(props["Status"]), "pixmaps": [(int(w), int(h), len(data)) for w, h, data in props["IconPixmap"]], "category": str(props["Category"])}
		except dbus.DBusException:
			state = {"status": "gone"}
		if last.get(key) != state:
			last[key] = state
			write(dict(state, path=path))
	return True


def on_new_status(status, path=None):
	write({"signal": str(status), "path": str(path)})


names = [dbus.service.BusName(name, bus) for name in ("org.kde.StatusNotifierWatcher", "org.freedesktop.Notifications")]
Watcher(bus, "/StatusNotifierWatcher")
Notifications(bus, "/org/freedesktop/Notifications")
bus.add_signal_receiver(on_new_status, signal_name="NewStatus", dbus_interface=ITEM, path_keyword="path")
GLib.timeout_add(20, poll)
print("ready", flush=True)
GLib.MainLoop().run()
