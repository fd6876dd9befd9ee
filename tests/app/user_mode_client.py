"""What the clients of user mode's checks share: qz's control channel and the windows, menus and
dialogs they wait for. A client puts this folder on sys.path (its fourth argument) and calls
connect with the channel's socket first."""
import json
import time

import qzcontrol

channel = None


def connect(path):
	global channel
	channel = qzcontrol.connect(path)
	return channel


def ask(**command):
	return channel.ask(**command)


def objects(window):
	return channel.objects(window)


def click(described):
	channel.click_object(described)


def wait_for(find, failure):
	"""find's first true answer, asked again until there is one."""
	for _ in range(1200):
		found = find()
		if found:
			return found
		time.sleep(0.05)
	raise AssertionError(failure() if callable(failure) else failure)


def app_window(part):
	"""The user-mode window (kind code "USER") once its title holds part."""
	def find():
		found = [w for w in ask(do="windows")["windows"] if w.get("kind_code") == "USER" and part in w["title"]]
		return found[0] if found else None
	return wait_for(find, lambda: "no user-mode window titled " + part + ": " + json.dumps(ask(do="windows")))


def wait_kind(code):
	"""The first window of the kind code, once there is one."""
	return wait_for(lambda: next((w for w in ask(do="windows")["windows"] if w.get("kind_code") == code), None), "no window of kind " + code)


def menu(title):
	def find():
		found = [i for i, m in enumerate(ask(do="menubar")["menus"]) if m["text"] == title]
		return [found[0]] if found else None
	return wait_for(find, "no menu " + title)[0]


def open_menu(index):
	r = ask(do="menubar")["menus"][index]["rect"]
	assert ask(do="click", x=r["left"] + 5, y=r["top"] + 5)["ok"]
	def find():
		items = ask(do="menubar")["menus"][index]["items"]
		return items if all("rect" in i for i in items) else None
	return wait_for(find, "the menu does not open")


def choose(title, text, subtext=None):
	"""Chooses a menu's item, or the item of its submenu."""
	index = menu(title)
	items = open_menu(index)
	item = next(i for i in items if i["text"] == text)
	assert ask(do="click", x=item["rect"]["left"] + 5, y=item["rect"]["top"] + 5)["ok"]
	if subtext is None:
		return
	def find():
		shown = next(i for i in ask(do="menubar")["menus"][index]["items"] if i["text"] == text)
		return [s for s in shown.get("subitems", []) if s["text"] == subtext and "rect" in s]
	r = wait_for(find, "no item " + subtext)[0]["rect"]
	assert ask(do="click", x=r["left"] + 5, y=r["top"] + 5)["ok"]


def wait_objects(window, name):
	"""The window's objects by name once one is named name."""
	def find():
		answer = ask(do="objects", window=window["reference"])
		named = {x["name"]: x for x in answer["objects"]} if answer.get("ok") else {}
		return named if name in named else None
	return wait_for(find, "no object " + name)


def wait_no_object(window, name):
	def find():
		answer = ask(do="objects", window=window["reference"])
		return name not in {x["name"] for x in answer.get("objects", [])}
	wait_for(find, "the object " + name + " stays")


def dialogs():
	return [w for w in ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"]


def wait_dialog():
	return wait_for(lambda: (dialogs() or [None])[0], "no dialog")


def wait_no_dialog():
	wait_for(lambda: not dialogs(), "the dialog stays")
