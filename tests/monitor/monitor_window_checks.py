#!/usr/bin/env python3
"""The administration window on a display, over a remote server, driven by clicks.

qzserver serves the shop with a server start-up that runs a looping process; two clients
listen (bob, carl). `qzapp monitor --window` (QZ_DISPLAY=sdl, on the check's own Xvfb) shows
the window; its status file says what the page shows. Checked: the users page lists both
clients' names with "-" as their connection type; "Toolbar_3" (a click) shows the processes
page; the search text typed into its field leaves the looping process alone shown; selecting
it and "ProcessKill" with the confirmation's OK ends it on the server; on the users page a
message sent to carl with its confirmation reaches carl's client alone; the machine page's
memory table adds up to /proc/meminfo's MemTotal within 1 %; a SIGTERM closes the window;
"CompactRecords" on the maintenance page opens "ServerQuit", whose "now" and OK make the server
open again on a copy of its data file in a dated folder with every record, the window closing;
and the server's stop closes a polling window by itself. Each page is kept as a screenshot
(`import -window`) in QZ_CHECK_SHOTS when set.

Usage: monitor_window_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checklib import check, finish, make_users, stop_server, wait_for  # noqa: E402
from monitorlib import build_looping_shop  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]
VARS = ["_Moni_US_User_Name", "_Moni_US_User_MachineName", "_Moni_US_User_ConnectionType", "_Moni_US_User_ID", "_Moni_Users_LB",
	"_Moni_PS_Process_Name", "_Moni_PS_Process_Hidden", "_Moni_Process_LB", "_Moni_C_MemoryTable", "Moni_C_Machine", "Moni_Process_SearchValue", "Moni_R_Users_SendMessage",
	"Moni_W_MNTCE_Uptime", "Moni_W_MNTCE_LastVerifStatus", "Moni_W_MNTCE_LastCompactStatus"]
# Form coordinates of the objects clicked (their centres), as the page forms place them.
TOOLBAR = {page: (10 + (page - 1) * 100 + 48, 21) for page in range(1, 11)}
SEARCH_FIELD = (220, 57)
# The centre of the list box's first row, and the rows' height.
FIRST_ROW = (200, 107)
ROW_HEIGHT = 20
USERS_MESSAGE_FIELD = (290, 523)
USERS_MESSAGE_BUTTON = (580, 523)
PROCESS_KILL_BUTTON = (90, 603)
CONFIRM_OK = (340, 82)
COMPACT_BUTTON = (105, 143)
# The server-quit dialog's "Disconnect the clients now" and its OK.
QUIT_NOW = (40, 122)
QUIT_OK = (380, 234)


def xdotool(*args):
	return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=60).stdout


def origin(window):
	geometry = dict(re.findall(r"(\w+)=(\d+)", xdotool("getwindowgeometry", "--shell", window)))
	return int(geometry.get("X", 0)), int(geometry.get("Y", 0))


def click(window, point):
	x, y = origin(window)
	xdotool("mousemove", "--sync", x + point[0], y + point[1])
	xdotool("click", "1")


def read_boxes(client, boxes):
	"""The messages the listening client shows, as they come."""
	for line in client.stdout:
		if line.startswith("{"):
			boxes.extend(m for m in json.loads(line).get("messages", []) if m)


def main():
	if not all(shutil.which(tool) for tool in ("xdotool", "import")) or not os.environ.get("DISPLAY"):
		print("monitor_window_checks: xdotool, imagemagick or the display is missing")
		return 0
	shots = os.environ.get("QZ_CHECK_SHOTS")
	with tempfile.TemporaryDirectory(prefix="monitor-window-") as folder:
		app = build_looping_shop(folder, SHOP, QZAPP)
		users, passwords = make_users(folder, more_users=(("carl", "third"),))
		log = open(os.path.join(folder, "server.log"), "w+")
		server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users], stdout=subprocess.PIPE, stderr=log, text=True)
		clients, window = [], None
		status_path = os.path.join(folder, "window.json")
		try:
			port = int(server.stdout.readline().strip().rsplit(":", 1)[1])
			pin = server.stdout.readline().split()[-1]
			address = f"127.0.0.1:{port}"
			bob_boxes, carl_boxes = [], []
			for name, boxes in (("bob", bob_boxes), ("carl", carl_boxes)):
				client = subprocess.Popen([QZAPP, "connect", address, "--pin", pin, "--user", name, "--password-file", passwords[name],
					"--listen", "--seconds", "600"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
				clients.append(client)
				threading.Thread(target=read_boxes, args=(client, boxes), daemon=True).start()

			window_log = os.path.join(folder, "window.log")

			def open_window():
				# The display's libraries (SDL, D-Bus) keep process-wide blocks to the end.
				env = dict(os.environ, QZ_DISPLAY="sdl", ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
				return subprocess.Popen([QZAPP, "monitor", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"], "--window",
					"--status", status_path, "--vars", ",".join(VARS)], env=env, stdout=subprocess.DEVNULL, stderr=open(window_log, "w"))

			def window_says():
				try:
					with open(window_log) as handle:
						return handle.read()[-2000:]
				except OSError:
					return ""

			shown = {}

			def page_shows(predicate):
				def read():
					try:
						with open(status_path) as handle:
							shown.clear()
							shown.update(json.load(handle))
					except (OSError, ValueError):
						return False
					return predicate(shown.get("vars", {}), shown.get("page"))
				return read

			def shot(name):
				if shots:
					os.makedirs(shots, exist_ok=True)
					subprocess.run(["import", "-window", handle, os.path.join(shots, name + ".png")], check=False)

			window = open_window()
			found = subprocess.run(["xdotool", "search", "--sync", "--name", "Server Administration"], capture_output=True, text=True, timeout=60).stdout.split()
			check(bool(found), "the administration window shows")
			handle = found[0]
			check(wait_for(page_shows(lambda v, p: p == 1 and v.get("Moni_C_Machine")), 30), f"the overview shows the machine: {shown}")
			shot("page1-overview")

			# The users page lists both clients.
			click(handle, TOOLBAR[2])
			listed = page_shows(lambda v, p: p == 2 and {"bob", "carl"} <= set(v.get("_Moni_US_User_Name", [])))
			check(wait_for(listed, 30), f"the users page lists bob and carl: {shown.get('vars', {}).get('_Moni_US_User_Name')}")
			names = shown["vars"]["_Moni_US_User_Name"]
			kinds = shown["vars"]["_Moni_US_User_ConnectionType"]
			check(all(kinds[names.index(n)] == "-" for n in ("bob", "carl")), f"their connection type is '-': {kinds}")
			shot("page2-users")

			# The processes page, its list narrowed to the looping process, which is killed.
			click(handle, TOOLBAR[3])
			check(wait_for(page_shows(lambda v, p: p == 3 and "Looper" in v.get("_Moni_PS_Process_Name", [])), 30),
				f"the processes page lists the looping process: {shown.get('vars', {}).get('_Moni_PS_Process_Name')}")
			click(handle, SEARCH_FIELD)
			xdotool("type", "--delay", "20", "Looper")
			xdotool("key", "Tab")

			def only_looper(v, p):
				rows = [name for name, hidden in zip(v.get("_Moni_PS_Process_Name", []), v.get("_Moni_PS_Process_Hidden", [])) if hidden in ("False", "false", "0")]
				return p == 3 and rows == ["Looper"]
			check(wait_for(page_shows(only_looper), 30), f"the search leaves the looping process alone: {shown.get('vars', {}).get('_Moni_PS_Process_Hidden')}")
			shot("page3-processes")
			# The one row shown is the list box's first.
			click(handle, FIRST_ROW)
			click(handle, PROCESS_KILL_BUTTON)
			confirm = subprocess.run(["xdotool", "search", "--sync", "--name", "^Confirmation$"], capture_output=True, text=True, timeout=60).stdout.split()
			check(bool(confirm), "the kill asks for a confirmation")
			if confirm:
				click(confirm[0], CONFIRM_OK)
			check(wait_for(page_shows(lambda v, p: "Looper" not in v.get("_Moni_PS_Process_Name", ["Looper"])), 30), "the killed process leaves the list")

			# A message to carl alone.
			click(handle, TOOLBAR[2])
			check(wait_for(listed, 30), "back on the users page")
			row = shown["vars"]["_Moni_US_User_Name"].index("carl")
			click(handle, (FIRST_ROW[0], FIRST_ROW[1] + row * ROW_HEIGHT))
			# No window manager gives the keyboard back once the confirmation closed.
			xdotool("windowfocus", "--sync", handle)
			click(handle, USERS_MESSAGE_FIELD)
			xdotool("type", "--delay", "20", "hello carl")
			xdotool("key", "Tab")

			def carl_chosen(v, p):
				selected = [name for name, chosen in zip(v.get("_Moni_US_User_Name", []), v.get("_Moni_Users_LB", [])) if chosen in ("True", "true", "1")]
				return selected == ["carl"] and v.get("Moni_R_Users_SendMessage") == "hello carl"
			check(wait_for(page_shows(carl_chosen), 30), f"carl chosen and the message typed: {shown.get('vars', {})}")
			click(handle, USERS_MESSAGE_BUTTON)
			confirm = subprocess.run(["xdotool", "search", "--sync", "--name", "^Confirmation$"], capture_output=True, text=True, timeout=60).stdout.split()
			check(bool(confirm), "the message asks for a confirmation")
			if confirm:
				click(confirm[0], CONFIRM_OK)
			check(wait_for(lambda: any(m.get("kind") == "server_message" for m in carl_boxes), 30), f"carl's client shows a message: {carl_boxes}")
			messages = [m.get("message") for m in carl_boxes if m.get("kind") == "server_message"]
			check(messages == ["hello carl"], f"the message, once: {messages}")
			bob_messages = [m for m in bob_boxes if m.get("kind") == "server_message"]
			check(not bob_messages, f"bob gets none: {bob_messages}")
			shot("page2-message")

			# The machine page's memory table adds up to the machine's memory.
			click(handle, TOOLBAR[9])
			check(wait_for(page_shows(lambda v, p: p == 9 and len(v.get("_Moni_C_MemoryTable", [])) >= 2), 30), f"the machine page: {shown}")
			with open("/proc/meminfo") as handle_info:
				total = int(next(line for line in handle_info if line.startswith("MemTotal:")).split()[1]) * 1024
			table = [float(x) for x in shown["vars"]["_Moni_C_MemoryTable"]]
			check(abs(sum(table) - total) <= total / 100, f"the memory table {table} adds up to MemTotal {total}")
			shot("page9-machine")

			window.terminate()
			status = window.wait(timeout=60)
			check(status == 0, f"a SIGTERM closes the window: {status} {window_says()}")

			# A compaction from the maintenance page, its clients disconnected now: the server
			# copies its data file into a dated folder once they have left and opens the copy;
			# the window, whose server went away, closes.
			os.remove(status_path)
			window = open_window()
			found = subprocess.run(["xdotool", "search", "--sync", "--name", "Server Administration"], capture_output=True, text=True, timeout=60).stdout.split()
			check(bool(found), "the window shows again")
			handle = found[0]
			check(wait_for(page_shows(lambda v, p: p == 1 and v.get("Moni_C_Machine")), 30), "and polls")
			data_file = os.path.join(os.path.dirname(app), "Shop.QzD")
			counts = subprocess.run(["sqlite3", data_file, "select count(*) from t1; select count(*) from t2; select count(*) from t3"], capture_output=True, text=True).stdout
			reopened = []
			threading.Thread(target=lambda: reopened.extend(line for line in iter(server.stdout.readline, "") if line.startswith("listening on")), daemon=True).start()
			click(handle, TOOLBAR[8])
			check(wait_for(page_shows(lambda v, p: p == 8 and (v.get("Moni_W_MNTCE_Uptime") or 0) > 0), 30),
				f"the maintenance page shows how long the database has been open: {shown.get('vars', {}).get('Moni_W_MNTCE_Uptime')}")
			maintenance = shown.get("vars", {})
			check(maintenance.get("Moni_W_MNTCE_LastVerifStatus") == -1 and maintenance.get("Moni_W_MNTCE_LastCompactStatus") == -1,
				f"and neither a verification nor a compaction yet: {maintenance}")
			shot("page8-maintenance")
			click(handle, COMPACT_BUTTON)
			quit_dialog = subprocess.run(["xdotool", "search", "--sync", "--name", "^Server Shutdown$"], capture_output=True, text=True, timeout=60).stdout.split()
			check(bool(quit_dialog), "the compaction asks how the clients leave")
			if quit_dialog:
				if shots:
					subprocess.run(["import", "-window", quit_dialog[0], os.path.join(shots, "page8-serverquit.png")], check=False)
				click(quit_dialog[0], QUIT_NOW)
				click(quit_dialog[0], QUIT_OK)
			check(wait_for(lambda: reopened, 60), "the server opens again")
			copies = glob.glob(os.path.join(os.path.dirname(app), "Compacted *", "_Shop.QzD"))
			check(len(copies) == 1, f"on a copy in a dated folder beside the data file: {copies}")
			copied = subprocess.run(["sqlite3", copies[0], "select count(*) from t1; select count(*) from t2; select count(*) from t3"], capture_output=True, text=True).stdout if copies else ""
			check(copied == counts and counts, f"with every record: {copied!r} against {counts!r}")
			try:
				status = window.wait(timeout=60)
			except subprocess.TimeoutExpired:
				status = None
			check(status == 0, f"the window closes once its server went away: {status} {window_says()}")

			# The server's stop closes a polling window.
			if reopened:
				address = "127.0.0.1:" + reopened[0].strip().rsplit(":", 1)[1]
			os.remove(status_path)
			window = open_window()
			check(wait_for(page_shows(lambda v, p: p == 1 and v.get("Moni_C_Machine")), 30), "the window polls again")
			stop_server(server)
			try:
				status = window.wait(timeout=60)
			except subprocess.TimeoutExpired:
				status = None
			check(status == 0, f"the window closes once its server stopped: {status} {window_says()}")
		finally:
			for process in [*clients, window]:
				if process and process.poll() is None:
					process.kill()
			if server.poll() is None:
				server.kill()
	return finish()


if __name__ == "__main__":
	sys.exit(main())
