#pragma once

// The control channel ($QZ_CONTROL=PATH): a Unix socket (0600) on which a program of the same
// user drives a run as a user would, one JSON object a line, each answered by one line:
//   {"do":"click"|"down"|"up","x":X,"y":Y}   mouse buttons at a global point ("button":"right" for
//                                            a context click)
//   {"do":"key","key":K,"modifiers":["control","shift","alt","command"]}   a key down and up;
//                                               K a key code or a key's name as form scripts
//                                               name them ("Tab", "Shift+Tab", "Escape" ...)
//   {"do":"text","text":"..."}                 characters typed, in their order
//   {"do":"wheel","x":X,"y":Y,"delta":D}       the wheel (120 a notch)
//   {"do":"close","window":REF}               a window's close box (the frame's runs the
//                                               application's Quit item: none when it is
//                                               disabled; the run ends when the menus hold none)
//   {"do":"resize","window":REF,"width":W,"height":H}   the user resizes the window's content
//                                               (the window server's size-move notices)
//   {"do":"capture","path":P[,"window":REF]}  a window (or the screen) written as PNG
//   {"do":"windows"}                           the windows: reference, handle, title, kind,
//                                               kind code, frame, visible, active,
//                                               maximized, process
//   {"do":"objects","window":REF}              the form objects the window shows: name, type,
//                                               rect (global), title, value as text, enabled,
//                                               visible, focused
//   {"do":"object","window":REF,"name":N}     the list box N of the window's form as
//                                               qzform listbox prints it: rows, columns
//                                               (position, left, width, limits, group,
//                                               visibility), heights, row geometry ...; a
//                                               record list box its source, row window,
//                                               cached texts, highlighted and current rows
//   {"do":"web","window":REF,"name":N,"play":P} the web area N on the fake engine
//                                               (QZ_WEBENGINE=fake): P "load" plays a page's
//                                               loading, "go" follows "url", "title" sets
//                                               "text", "answer" answers "script" with
//                                               "json", "call" posts "payload" to the bridge
//                                               from "page" ("top" frame unless false),
//                                               "method" the same as a "$qz" call with a
//                                               callback; answers the engine's report:
//                                               opened, current, canGoBack, replies,
//                                               callbacks, log, bridge
//   {"do":"maximize"|"restore","window":REF}  a window's zoom box (within its form's limits)
// A window is named by the window layer's reference ("window") or by the server's handle
// ("handle", for the windows the layer does not manage: the frame, open menus).
//   {"do":"menubar"}                           the shown bar's menus and items (text,
//                                               rectangle, enabled, checked, key, submenu,
//                                               separator, "subitems": the sub-menu's items)
//   {"do":"menus"}                             the front process's bar as the menu tree holds
//                                               it, with the items' current states
//   {"do":"answer","answer":true|false}     the answer to the next yes/no question asked,
//                                               which then shows no "daccord" dialog
//   {"do":"contextual"}                        the contextual menu shown: its levels (window
//                                               handle, highlighted row) and their shown
//                                               items (text, id, rectangle, enabled, checked,
//                                               separator, submenu); none when none is shown
//   {"do":"modifiers","down":["shift",...]}   the keys held down from now on ("capslock" too);
//                                               an empty list lets them go
//   {"do":"cursor"}                            the cursor the server shows ("cursor": its number)
//   {"do":"sleep"}, {"do":"wake"}              the machine goes to sleep or woke, as logind tells
//                                               it ("told": false when it already was so)
//   {"do":"quit"}
// Answers are {"ok":true,...} or {"ok":false,"error":"..."}. Lines are 32 KiB at most; a
// connection of another user is closed before a byte of it is read. The commands run in the
// main task; the socket is served by a thread of its own.

#include "app/win32/OwnerOnlySocket.h"

#include <string>

class VControlChannel {
public:
	VControlChannel() = default;
	~VControlChannel() { Close(); }
	VControlChannel(const VControlChannel&) = delete;
	VControlChannel& operator=(const VControlChannel&) = delete;

	// False when the path is taken by anything but a stale socket, or cannot be bound.
	bool Open(const std::string& inPath);
	void Close();
	bool IsOpen() const { return fSocket.IsOpen(); }
	// Whether a channel is open in this process (a run then waits for its commands).
	static bool IsAnyOpen();

private:
	void Serve(int inConnection);

	VOwnerOnlySocket fSocket;
};

// One command line's answer line, on the main task (the channel's work, also for tests).
std::string ExecuteControlCommand(const std::string& inLine);
