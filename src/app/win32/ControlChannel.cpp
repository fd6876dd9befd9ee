/*
 * Serves JSON commands, one per line, over a socket opened at a path, so that another program can
 * inject input and read back what the windows show. Serve cuts the received bytes into lines,
 * posts each command to the main task and waits for its answer before taking the next line.
 * ExecuteControlCommand picks a branch by the "do" property: some verbs act through the window
 * manager and answer a bare ok, others describe windows, form objects or menus as JSON. A failed
 * command answers "ok" false with an "error" text. The count of open channels is shared by all
 * channel objects.
 */
#include "app/win32/ControlChannel.h"

#include "app/application/VQzCoreApplication.h"
#include "app/menus/MenuBarView.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/win32/InstanceHandOver.h"
#include "app/windows/ApplicationMode.h"
#include "app/windows/FormWindows.h"
#include "app/windows/WindowPlacement.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/entry/WindowFormObjects.h"
#include "forms/listbox/ListBoxStateJSON.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/menus/MenuToJSON.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/objects/VFormObject_WebView.h"
#include "forms/objects/VFormObject_WebViewEngines.h"
#include "runtime/dialogs/Alerts.h"
#include "platform/base/VSleepNotifier.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VMessage.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/panes/KeyNames.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/WindowLayer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <sys/socket.h>

using namespace ulmo;

namespace {

// Limits what a connection may leave without a newline. Serve tests it after taking out the
// complete lines, so a line that is finished by the next receive can exceed it by nearly one
// buffer and still run.
constexpr size_t kMaxLine = 32 * 1024;
// Goes up after a socket has opened and down when an open one closes. It is atomic, so IsAnyOpen
// can read it from another thread than the one that opens or closes.
std::atomic<int> sOpenChannels{ 0 };

VString Str(const char* inText) { return VString(inText); }

// The fallback is a fixed text because the writer has just failed; the client still gets a valid
// object with "ok" and "error".
std::string Stringify(VJSONObject* inObject)
{
	VString text;
	VJSONWriter writer;
	if (writer.StringifyObject(inObject, text) != VE_OK)
		return "{\"ok\":false,\"error\":\"the answer cannot be written\"}";
	return text.ToUTF8();
}

std::string Failure(const char* inWhy)
{
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), false);
	answer->SetPropertyAsString(Str("error"), Str(inWhy));
	return Stringify(answer.Get());
}

// Gives a position and a size, not four edges: a rectangle from 10 to 110 across has left 10 and
// width 100.
VJSONValue RectValue(const VRect& inRect)
{
	VRefPtr<VJSONObject> rect(new VJSONObject, false);
	rect->SetProperty(Str("left"), VJSONValue(Real(inRect.fLeft)));
	rect->SetProperty(Str("top"), VJSONValue(Real(inRect.fTop)));
	rect->SetProperty(Str("width"), VJSONValue(Real(inRect.GetWidth())));
	rect->SetProperty(Str("height"), VJSONValue(Real(inRect.GetHeight())));
	return VJSONValue(rect.Get());
}

// Reads the four bytes from the highest down, so 0x41424344 gives "ABCD". Zero bytes are dropped:
// 0x41420000 gives "AB", and a code of 0 gives an empty text.
std::string KindCodeText(OsType inCode)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = char((inCode >> shift) & 0xFF);
		if (c != 0)
			text.push_back(c);
	}
	return text;
}

// The keys named in a list property ("shift", "control", "alt", "command", "capslock").
uint32_t ModifierList(const VJSONObject& inCommand, const char* inProperty)
{
	// Anything but an array leaves the result 0, and a name other than the five below is passed
	// over without an error.
	uint32_t modifiers = 0;
	VJSONValue list = inCommand.GetProperty(Str(inProperty));
	if (VJSONArray* array = list.GetArray()) {
		for (VSize i = 0; i < array->GetCount(); ++i) {
			std::string name = array->GetNth(i).GetString().ToUTF8();
			if (name == "shift")
				modifiers |= kShiftKey;
			else if (name == "control")
				modifiers |= kControlKey;
			else if (name == "alt")
				modifiers |= kAltKey;
			else if (name == "command")
				modifiers |= kCommandKey;
			else if (name == "capslock")
				modifiers |= kCapsLockKey;
		}
	}
	return modifiers;
}

// An injected event's keys: those it names and those held down.
uint32_t Modifiers(const VJSONObject& inCommand)
{
	// The two sets are joined, so a command can add keys to the held ones but cannot lift a held
	// key for a single event.
	return ModifierList(inCommand, "modifiers") | VEventMgr::GetHeldModifiers();
}

// Both coordinates are required. outPoint stays as it was when either is missing, so the result
// must be tested before the point is used.
bool Point(const VJSONObject& inCommand, VPoint& outPoint)
{
	Real x = 0, y = 0;
	if (!inCommand.GetPropertyAsReal(Str("x"), x) || !inCommand.GetPropertyAsReal(Str("y"), y))
		return false;
	outPoint = { x, y };
	return true;
}

// The window a command names: "window", the window layer's reference, or "handle", the
// server's handle (windows the layer does not manage, the frame among them).
VWindow* FindCommandWindow(const VJSONObject& inCommand)
{
	// "window" wins when both properties are given: a reference of 0, or one that finds nothing,
	// is not tried again through "handle".
	sLONG reference = 0;
	if (inCommand.GetPropertyAsLong(Str("window"), reference))
		return reference != 0 ? GetWindowByReference(reference) : nullptr;
	Real handle = 0;
	if (!inCommand.GetPropertyAsReal(Str("handle"), handle))
		return nullptr;
	// The number is only compared with the windows listed now and never turned into a pointer, so
	// a handle that matches none of them ends in null.
	for (VWindow* window : VWindowMgr::Get().GetWindows())
		if (double(window->GetNativeHandle()) == handle)
			return window;
	return nullptr;
}

// Reports both ways of naming a window that FindCommandWindow takes. Where "reference" is 0 the
// client has to send the "handle" back, because a "window" of 0 finds nothing.
std::string Windows()
{
	VRefPtr<VJSONArray> list(new VJSONArray, false);
	for (VWindow* window : VWindowMgr::Get().GetWindows()) {
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		entry->SetPropertyAsLong(Str("reference"), GetWindowReference(window));
		entry->SetProperty(Str("handle"), VJSONValue(Real(window->GetNativeHandle())));
		entry->SetPropertyAsBool(Str("frame_window"), window == GetMainFrameWindow());
		entry->SetPropertyAsString(Str("title"), window->GetTitle());
		entry->SetPropertyAsLong(Str("kind"), GetWindowKind(window));
		entry->SetPropertyAsLong(Str("layer"), window->GetWindowLayer());
		entry->SetPropertyAsString(Str("kind_code"), VString(KindCodeText(GetWindowKindCode(window))));
		entry->SetProperty(Str("frame"), RectValue(window->GetFrame()));
		entry->SetProperty(Str("content"), RectValue(window->GetContentRect()));
		entry->SetPropertyAsBool(Str("visible"), window->IsVisible());
		entry->SetPropertyAsBool(Str("active"), IsWindowActive(window));
		entry->SetPropertyAsBool(Str("maximized"), IsWindowMaximized(window));
		entry->SetPropertyAsLong(Str("process"), GetWindowProcess(window));
		list->Push(VJSONValue(entry.Get()));
	}
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), true);
	answer->SetProperty(Str("windows"), VJSONValue(list.Get()));
	return Stringify(answer.Get());
}

// The form objects of the window a modal run shows.
std::string Objects(const VJSONObject& inCommand)
{
	VWindow* window = FindCommandWindow(inCommand);
	if (!window)
		return Failure("no such window");
	VRefPtr<VJSONArray> objects(DescribeWindowFormObjects(window), false);
	if (!objects)
		return Failure("the window shows no form");
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), true);
	answer->SetProperty(Str("objects"), VJSONValue(objects.Get()));
	return Stringify(answer.Get());
}

// The current process's menu bar with its actions' states refreshed (no form asking) and
// applied, disabled items kept shown.
// The form object the command names ("window" and "name") of the kind; null with the
// failure's answer.
template <class TObject>
TObject* FindCommandObject(const VJSONObject& inCommand, const char* inNoSuch, std::string& outFailure)
{
	// The tests run in the order window, name, object, and the first that fails fills outFailure;
	// on success it is left untouched. An object of another kind under that name gives the same
	// answer as a missing one, since the cast makes it null.
	VWindow* window = FindCommandWindow(inCommand);
	VString name;
	TObject* object = nullptr;
	if (!window)
		outFailure = Failure("no such window");
	else if (!inCommand.GetPropertyAsString(Str("name"), name) || name.IsEmpty())
		outFailure = Failure("no name");
	else if (!(object = dynamic_cast<TObject*>(FindWindowFormObject(window, name))))
		outFailure = Failure(inNoSuch);
	return object;
}

// A list box of the form the window shows, as qzform listbox prints it.
std::string ListBoxObject(const VJSONObject& inCommand)
{
	std::string failure;
	const VFormGrid* listBox = FindCommandObject<VFormGrid>(inCommand, "no such list box", failure);
	if (!listBox)
		return failure;
	VRefPtr<VJSONObject> state(DescribeListBoxState(*listBox, false), false);
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), true);
	answer->SetProperty(Str("object"), VJSONValue(state.Get()));
	return Stringify(answer.Get());
}

// A web area on the fake engine: what the command plays to it ("load"; "go" to "url";
// "title" "text"; "answer" for "script" the "json"; "call" the bridge with "payload" from
// "page", the current page by default, in the top frame unless "top" is false; "method" the
// same as a call of "$qz" with a callback), then its report. A bridge call's reply, or what
// its callback got, joins the report once the area's process ran it.
std::string WebArea(const VJSONObject& inCommand)
{
	std::string failure;
	auto* area = FindCommandObject<VFormObject_WebView>(inCommand, "no such web area", failure);
	if (!area)
		return failure;
	// The plays exist on the fake engine alone; with another engine, or none, the cast gives null
	// and the command fails before anything is played.
	auto* engine = dynamic_cast<VFakeWebEngine*>(area->GetEngine());
	if (!engine)
		return Failure("the web area has no fake engine");
	// A missing property reads as an empty text, so a play is not refused for want of an argument:
	// "go" without "url" follows an empty link.
	auto text = [&](const char* inName) {
		VString value;
		(void)inCommand.GetPropertyAsString(Str(inName), value);
		return value;
	};
	// Without "play" no branch is taken and the command just returns the engine's report, which
	// lets a client poll for a result that arrives later.
	const std::string play = text("play").ToUTF8();
	if (play == "load") {
		engine->PlayLoading();
	} else if (play == "go") {
		engine->FollowLink(text("url"));
	} else if (play == "title") {
		engine->SetTitle(text("text"));
	} else if (play == "answer") {
		engine->SetAnswer(text("script"), text("json"));
	} else if (play == "call" || play == "method") {
		VString page = text("page");
		if (page.IsEmpty())
			page = engine->GetCurrentURL();
		bool top = true;
		(void)inCommand.GetPropertyAsBool(Str("top"), top);
		if (play == "call")
			engine->PlayBridgeCall(text("payload"), page, top);
		else
			engine->PlayBridgeMethodCall(text("payload"), page, top);
	} else if (!play.empty()) {
		return Failure("unknown play");
	}
	VRefPtr<VJSONObject> report(engine->MakeReport(), false);
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), true);
	answer->SetProperty(Str("web"), VJSONValue(report.Get()));
	return Stringify(answer.Get());
}

// The contextual menu being shown: each open level's items with their paths, titles,
// states and global rectangles.
std::string PopUp()
{
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), true);
	VContextualMenu* menu = VContextualMenu::GetTracking();
	answer->SetPropertyAsBool(Str("open"), menu != nullptr);
	VRefPtr<VJSONArray> levels(new VJSONArray, false);
	// With no menu being tracked the loop does not run: the answer is still ok, with "open" false
	// and an empty "levels".
	for (sLONG level = 0; menu && level < menu->CountOpenLevels(); ++level) {
		const VMenu* shown = menu->GetOpenMenu(level);
		VRefPtr<VJSONArray> items(new VJSONArray, false);
		// Levels count from 0 but shown items from 1. A level without a menu adds an empty array,
		// so the position in "levels" stays equal to the level's number.
		for (sLONG i = 1; shown && i <= CountShownMenuItems(*shown); ++i) {
			const VMenuItem* item = GetShownMenuItem(*shown, i);
			VRefPtr<VJSONObject> entry(new VJSONObject, false);
			entry->SetPropertyAsString(Str("path"), item->GetCommandID());
			entry->SetPropertyAsString(Str("title"), item->GetTitle());
			entry->SetPropertyAsBool(Str("separator"), item->IsSeparator());
			entry->SetPropertyAsBool(Str("enabled"), item->IsEnabled());
			entry->SetPropertyAsBool(Str("checked"), item->IsChecked());
			entry->SetPropertyAsBool(Str("uniform"), item->IsUniform());
			const VRect rect = menu->GetShownItemRect(level, i);
			VRefPtr<VJSONArray> box(new VJSONArray, false);
			// The order is left, top, right, bottom, unlike the width and height that RectValue
			// writes for the other commands.
			for (double edge : { rect.fLeft, rect.fTop, rect.fRight, rect.fBottom })
				box->Push(VJSONValue(edge));
			entry->SetProperty(Str("rect"), VJSONValue(box.Get()));
			items->Push(VJSONValue(entry.Get()));
		}
		levels->Push(VJSONValue(items.Get()));
	}
	answer->SetProperty(Str("levels"), VJSONValue(levels.Get()));
	return Stringify(answer.Get());
}

// The states are refreshed as part of the query, before the bar is turned into JSON.
std::string Menus()
{
	// The working copy of the bar the front process shows: the application's for a process
	// without one.
	VRefPtr<VJSONObject> menu = MenuToJSON(RefreshShownMenuBarStates());
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), true);
	answer->SetProperty(Str("menu"), VJSONValue(menu.Get()));
	return Stringify(answer.Get());
}

std::string MenuBar()
{
	VWindow* bar = VMenuBarView::GetBarWindow();
	// The layout's boxes are moved by the top left of the bar's content: a box at 60, 0 in a bar
	// whose content starts at 100, 20 is reported at 160, 20. Without a bar window they stay
	// unmoved.
	VPoint origin = bar ? VPoint{ bar->GetContentRect().fLeft, bar->GetContentRect().fTop } : VPoint{};
	VRefPtr<VJSONArray> menus(new VJSONArray, false);
	for (const VMenuTitleBox& box : LayoutMenuBar()) {
		VRefPtr<VJSONObject> menu(new VJSONObject, false);
		menu->SetPropertyAsString(Str("text"), GetMenuTitle(box.fMenu));
		menu->SetProperty(Str("rect"), RectValue(box.fRect.Offset(origin.fX, origin.fY)));
		// Item 0 stands for the menu as a whole, as in the Mac Menu Manager; its own items count
		// from 1.
		menu->SetPropertyAsBool(Str("enabled"), MacIsMenuItemEnabled(box.fMenu, 0));
		VRefPtr<VJSONArray> items(new VJSONArray, false);
		bool open = VMenuBarView::GetOpenMenu() == box.fMenu;
		for (int16_t i = 1; i <= CountMenuItems(box.fMenu); ++i) {
			VRefPtr<VJSONObject> item(new VJSONObject, false);
			item->SetPropertyAsString(Str("text"), GetMenuItemText(box.fMenu, i));
			item->SetPropertyAsBool(Str("separator"), IsMenuItemSeparator(box.fMenu, i));
			// An item has a place on the screen only while its menu is open. A client that wants
			// to click one has to open the menu and ask again, as "rect" is absent until then.
			if (open)
				item->SetProperty(Str("rect"), RectValue(VMenuBarView::GetOpenItemRect(i)));
			// A separator is reported as disabled whatever its own state says.
			item->SetPropertyAsBool(Str("enabled"), MacIsMenuItemEnabled(box.fMenu, i) && !IsMenuItemSeparator(box.fMenu, i));
			item->SetPropertyAsBool(Str("checked"), GetItemMark(box.fMenu, i) == kCheckMark);
			item->SetPropertyAsString(Str("key"), GetShortcutDisplayText(box.fMenu, i));
			// 0 means no sub-menu. Another number is reported even when no menu is found for it,
			// and "subitems" is then left out.
			const int16_t subID = GetMenuItemHierarchicalID(box.fMenu, i);
			item->SetPropertyAsLong(Str("submenu"), subID);
			// The items of the sub-menu it opens, with their rectangles while it is open.
			if (MenuHandle sub = subID != 0 ? GetMenuHandle(subID) : nullptr) {
				const bool subOpen = VMenuBarView::GetOpenSubMenu() == sub;
				VRefPtr<VJSONArray> subItems(new VJSONArray, false);
				// The description stops at this depth: a sub-item carries its text and perhaps a
				// rectangle, but no states and no sub-menu of its own.
				for (int16_t j = 1; j <= CountMenuItems(sub); ++j) {
					VRefPtr<VJSONObject> subItem(new VJSONObject, false);
					subItem->SetPropertyAsString(Str("text"), GetMenuItemText(sub, j));
					if (subOpen)
						subItem->SetProperty(Str("rect"), RectValue(VMenuBarView::GetOpenSubItemRect(j)));
					subItems->Push(VJSONValue(subItem.Get()));
				}
				item->SetProperty(Str("subitems"), VJSONValue(subItems.Get()));
			}
			items->Push(VJSONValue(item.Get()));
		}
		menu->SetProperty(Str("items"), VJSONValue(items.Get()));
		menus->Push(VJSONValue(menu.Get()));
	}
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), true);
	answer->SetProperty(Str("menus"), VJSONValue(menus.Get()));
	return Stringify(answer.Get());
}

// The contextual menu shown: its levels from the main menu, each shown item's text,
// rectangle, identifier and states, and the highlighted row.
std::string ContextualMenu()
{
	// Describes the same tracked menu as PopUp under other property names, adding each level's
	// window handle and highlighted row. With no menu shown the answer is ok with an empty
	// "levels".
	VRefPtr<VJSONArray> levels(new VJSONArray, false);
	if (VContextualMenu* shown = VContextualMenu::GetTracking()) {
		for (sLONG level = 0; level < shown->CountOpenLevels(); ++level) {
			const VMenu* menu = shown->GetOpenMenu(level);
			VRefPtr<VJSONObject> entry(new VJSONObject, false);
			entry->SetPropertyAsLong(Str("handle"), sLONG(shown->GetOpenWindow(level)->GetNativeHandle()));
			entry->SetPropertyAsLong(Str("highlighted"), shown->GetHighlightedItem(level));
			VRefPtr<VJSONArray> items(new VJSONArray, false);
			for (sLONG i = 1; i <= CountShownMenuItems(*menu); ++i) {
				const VMenuItem* item = GetShownMenuItem(*menu, i);
				VRefPtr<VJSONObject> row(new VJSONObject, false);
				row->SetPropertyAsString(Str("text"), item->GetTitle());
				row->SetPropertyAsString(Str("id"), item->GetCommandID());
				row->SetProperty(Str("rect"), RectValue(shown->GetShownItemRect(level, i)));
				// Separators count as disabled here, whereas PopUp passes on the item's own state.
				row->SetPropertyAsBool(Str("enabled"), item->IsEnabled() && !item->IsSeparator());
				row->SetPropertyAsBool(Str("checked"), item->IsChecked());
				row->SetPropertyAsBool(Str("separator"), item->IsSeparator());
				row->SetPropertyAsBool(Str("submenu"), item->GetSubMenu() != nullptr);
				items->Push(VJSONValue(row.Get()));
			}
			entry->SetProperty(Str("items"), VJSONValue(items.Get()));
			levels->Push(VJSONValue(entry.Get()));
		}
	}
	VRefPtr<VJSONObject> answer(new VJSONObject, false);
	answer->SetPropertyAsBool(Str("ok"), true);
	answer->SetProperty(Str("levels"), VJSONValue(levels.Get()));
	return Stringify(answer.Get());
}

} // namespace

// Runs one command and returns its answer without the line end, which Serve adds. Serve posts it
// to the main task because it works directly on windows and menus. For an injected event, ok means
// that it was handed to the window manager, not that a window made use of it.
std::string ExecuteControlCommand(const std::string& inLine)
{
	VJSONValue parsed;
	// An array or a bare number is valid JSON but holds no object, so it is refused like broken
	// text.
	if (VJSONImporter::ParseUTF8(inLine, parsed) != VE_OK || !parsed.GetObject())
		return Failure("not a JSON object");
	// Refers into parsed, which therefore has to live until the function returns.
	const VJSONObject& command = *parsed.GetObject();
	VString verbText;
	// A missing "do" leaves the verb empty, which ends in "unknown command".
	command.GetPropertyAsString(Str("do"), verbText);
	const std::string verb = verbText.ToUTF8();
	VWindowMgr& server = VWindowMgr::Get();
	VPoint where;
	if (verb == "click" || verb == "down" || verb == "up") {
		if (!Point(command, where))
			return Failure("x and y are needed");
		// "button": "right" for a context click; the left button otherwise.
		VString buttonName;
		command.GetPropertyAsString(Str("button"), buttonName);
		const VMouseButton button = buttonName == "right" ? VMouseButton::kRight : VMouseButton::kLeft;
		// The pointer moves first, so the button event follows a move to the same point. A "click"
		// is then down and up in one command, while separate "down" and "up" commands let a client
		// build a drag between two points.
		server.InjectMouseMoved(where, Modifiers(command));
		if (verb != "up")
			server.InjectMouseDown(where, button, Modifiers(command));
		if (verb != "down")
			server.InjectMouseUp(where, button, Modifiers(command));
	} else if (verb == "key") {
		// A key code, or a key's name as form scripts give it ("Tab", "Shift+Tab" ...).
		Real code = 0;
		uint32_t key = 0, modifiers = Modifiers(command);
		VString name;
		if (command.GetPropertyAsReal(Str("key"), code)) {
			// Tested while it is still a Real, because converting a negative or far too large one
			// to uint32_t is undefined.
			if (code <= 0 || code > 0x10FFFF + 0x10000)
				return Failure("a key code or name is needed");
			key = uint32_t(code);
		} else if (uint32_t named = 0; command.GetPropertyAsString(Str("key"), name) && FindKeyOfName(name.ToUTF8(), key, named)) {
			// Keys in the name add to those listed and held: "Shift+Tab" with "control" in
			// "modifiers" gives both.
			modifiers |= named;
		} else {
			return Failure("a key code or name is needed");
		}
		// One command is a whole keystroke, pressed and released with the same modifiers.
		server.InjectKey(key, modifiers, true);
		server.InjectKey(key, modifiers, false);
	} else if (verb == "text") {
		VString text;
		if (!command.GetPropertyAsString(Str("text"), text))
			return Failure("a text is needed");
		server.InjectText(text);
	} else if (verb == "compose" || verb == "commit") {
		// The input method: a preedit (with its cursor) or its commit, queued behind the input
		// before it for the input focused when it is taken.
		VString text;
		if (!command.GetPropertyAsString(Str("text"), text))
			return Failure("a text is needed");
		// The cursor defaults to the end of the text, 3 for "abc". A commit reads it too but makes
		// no use of it.
		Real cursor = text.GetLength();
		(void)command.GetPropertyAsReal(Str("cursor"), cursor);
		if (verb == "compose")
			server.InjectComposition(text, sLONG(cursor));
		else
			server.InjectCommit(text);
	} else if (verb == "wheel") {
		Real delta = 0;
		if (!Point(command, where) || !command.GetPropertyAsReal(Str("delta"), delta))
			return Failure("x, y and delta are needed");
		server.InjectWheel(where, delta, Modifiers(command));
	} else if (verb == "close") {
		VWindow* window = FindCommandWindow(command);
		if (!window)
			return Failure("no such window");
		// Closing the frame runs the application's Quit item.
		if (window == GetMainFrameWindow()) {
			RequestQuitThroughMenu();
		} else {
			PostCloseToWindow(window);
		}
	} else if (verb == "resize") {
		// As the user's drag of the window's border: the server's size-move notices.
		VWindow* window = FindCommandWindow(command);
		Real width = 0;
		Real height = 0;
		if (!window)
			return Failure("no such window");
		if (!command.GetPropertyAsReal(Str("width"), width) || !command.GetPropertyAsReal(Str("height"), height) || width < 1 || height < 1 || width > 32767 || height > 32767)
			return Failure("a width and a height of 1 to 32767 are needed");
		// The resize has to fall between the start and the end notice to pass for one drag.
		server.InjectSizeMove(window, true);
		server.InjectWindowResize(window, width, height);
		server.InjectSizeMove(window, false);
	} else if (verb == "capture") {
		VString path;
		if (!command.GetPropertyAsString(Str("path"), path) || path.IsEmpty())
			return Failure("a path is needed");
		VError error = VE_OK;
		// A number in either property means that a window was asked for. If it names none the
		// command fails, rather than falling back to a picture of the whole screen.
		if (command.GetProperty(Str("window")).IsNumber() || command.GetProperty(Str("handle")).IsNumber()) {
			VWindow* window = FindCommandWindow(command);
			if (!window)
				return Failure("no such window");
			error = server.WriteWindowPNG(window, path);
		} else {
			error = server.WriteScreenPNG(0, path);
		}
		if (error != VE_OK)
			return Failure("the capture cannot be written");
	} else if (verb == "answer") {
		const VJSONValue answer = command.GetProperty(Str("answer"));
		// Only a JSON true or false will do: the text "true", the number 1 and a missing "answer"
		// are all refused.
		if (!answer.IsBool())
			return Failure("a true or false answer is needed");
		QueueQuestionAnswer(answer.GetBool());
	} else if (verb == "maximize" || verb == "restore") {
		// The window's zoom box.
		VWindow* window = FindCommandWindow(command);
		if (!window)
			return Failure("no such window");
		// The handler's false result is the only sign that nothing was done, so it is turned into
		// the error for the verb.
		if (!(verb == "maximize" ? HandleMaximizeCommand(window) : HandleRestoreCommand(window)))
			return Failure(verb == "maximize" ? "the window cannot be maximized" : "the window is not maximized");
	} else if (verb == "windows") {
		return Windows();
	} else if (verb == "objects") {
		return Objects(command);
	} else if (verb == "object") {
		return ListBoxObject(command);
	} else if (verb == "web") {
		return WebArea(command);
	} else if (verb == "menubar") {
		return MenuBar();
	} else if (verb == "menus") {
		return Menus();
	} else if (verb == "contextual") {
		return ContextualMenu();
	} else if (verb == "popup") {
		return PopUp();
	} else if (verb == "modifiers") {
		// The keys held down from now on, until the next such command.
		VEventMgr::SetHeldModifiers(ModifierList(command, "down"));
	} else if (verb == "cursor") {
		VRefPtr<VJSONObject> answer(new VJSONObject, false);
		answer->SetPropertyAsBool(Str("ok"), true);
		answer->SetProperty(Str("cursor"), VJSONValue(Real(server.GetCursor())));
		return Stringify(answer.Get());
	} else if (verb == "beeps") {
		VRefPtr<VJSONObject> answer(new VJSONObject, false);
		answer->SetPropertyAsBool(Str("ok"), true);
		answer->SetProperty(Str("beeps"), VJSONValue(Real(VSystem::GetBeepCount())));
		return Stringify(answer.Get());
	} else if (verb == "sleep" || verb == "wake") {
		VSleepNotifier& notifier = VSleepNotifier::Get();
		VRefPtr<VJSONObject> answer(new VJSONObject, false);
		answer->SetPropertyAsBool(Str("ok"), true);
		// "told" passes on the notifier's result; the command itself is ok either way.
		answer->SetPropertyAsBool(Str("told"), verb == "sleep" ? notifier.NotifySleep() : notifier.NotifyWake());
		return Stringify(answer.Get());
	} else if (verb == "quit") {
		// Asks the application object directly, whereas "close" on the frame goes through the Quit
		// item. With no application object nothing is asked, and the answer is still ok.
		if (VQzCoreApplication* application = VQzCoreApplication::Get())
			application->RequestQuit();
	} else {
		return Failure("unknown command");
	}
	// Reached by the verbs that only act; those with something to report have returned from their
	// own branch.
	return "{\"ok\":true}";
}

// Speaks for the whole process, not for one channel object.
bool VControlChannel::IsAnyOpen() { return sOpenChannels.load() > 0; }

// Closes first, so opening again replaces the socket and counts this channel once. If the new
// socket does not open, the channel is left closed and uncounted.
bool VControlChannel::Open(const std::string& inPath)
{
	Close();
	// The callback keeps a bare pointer to this channel, so the object has to outlive the open
	// socket.
	if (!fSocket.Open(inPath, 4, 0, true, [this](int inConnection) { Serve(inConnection); }))
		return false;
	++sOpenChannels;
	return true;
}

// Returns early on a closed channel, so repeated calls lower the count only once for each
// successful Open.
void VControlChannel::Close()
{
	if (!fSocket.IsOpen())
		return;
	fSocket.Close();
	--sOpenChannels;
}

// Handles one connection until it ends; each return here gives it up without a further answer. It
// blocks until the main task has run the command, so it must not run in the main task itself.
// Commands of one connection run one after another, which lets a client match answers to commands
// by their order.
void VControlChannel::Serve(int inConnection)
{
	std::string pending;
	char buffer[4096];
	for (;;) {
		size_t newline;
		// A receive may bring several lines or part of one: from "a\nb\nc" the loop runs a and b
		// and leaves c waiting for the rest of its line.
		while ((newline = pending.find('\n')) != std::string::npos) {
			std::string line = pending.substr(0, newline);
			pending.erase(0, newline + 1);
			// The command runs in the main task; the answer comes back here.
			auto answer = std::make_shared<std::promise<std::string>>();
			std::future<std::string> future = answer->get_future();
			// Shares the promise and copies the line, because Serve can return while the message
			// is still queued. References to its locals would dangle when the command runs at
			// last.
			auto run = [answer, line] { answer->set_value(ExecuteControlCommand(line)); };
			VRefPtr<VMessage> message(new VFunctionMessage<decltype(run)>(run), false);
			// A message that was not posted never sets the promise, so waiting for it would be in
			// vain.
			if (message->PostTo(VTask::GetMain()) != VE_OK)
				return;
			for (;;) {
				// Waits in steps of 50 milliseconds to notice a stopping socket. One unlimited
				// wait would hang if the main task no longer ran messages, for example because it
				// is busy closing this channel.
				if (future.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
					break;
				// Only the answer is given up here; a command already posted may still run.
				if (fSocket.IsStopping())
					return;
			}
			std::string reply = future.get() + "\n";
			// MSG_NOSIGNAL makes a write to a client that has gone fail instead of raising
			// SIGPIPE, which by default ends the process. A partial write is not continued: it
			// ends the connection too.
			if (send(inConnection, reply.data(), reply.size(), MSG_NOSIGNAL) != ssize_t(reply.size()))
				return;
		}
		// What is left now is a single unfinished line. Without this test a client that never
		// sends a newline would make the text grow without end.
		if (pending.size() > kMaxLine)
			return; // a line beyond the bound ends the connection
		if (fSocket.WaitForInput(inConnection, -1) < 0)
			return;
		ssize_t count = recv(inConnection, buffer, sizeof(buffer), 0);
		// A signal interrupted the call before any data came, so the connection is kept and the
		// wait starts again.
		if (count < 0 && errno == EINTR)
			continue;
		// 0 means that the client has closed its side; an unfinished line still pending is dropped
		// without being run.
		if (count <= 0)
			return;
		pending.append(buffer, size_t(count));
	}
}
