// The display backend: one SDL window per visible top-level server window, placed and sized
// as its content, showing its back buffer with its children composed in; the display's
// keys, text, buttons and wheel become the server's events at global points. Every SDL call
// is made from Flush and WaitForInput, on the main task.

#include "platform/paint/VImage.h"
#include "platform/panes/ClipboardKinds.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/module/X11Clipboard.h"

#include <atomic>
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>

namespace ulmo {

namespace {

// A display whose server went away ends the program at once. Xlib's own handler calls
// exit(), whose teardown calls SDL on the dead connection, where SDL waits forever; SDL calls
// made after the loss can wait forever too, so nothing goes on after it.
int EndWithLostDisplay(Display*)
{
	std::fprintf(stderr, "the display's connection was lost: the program ends\n");
	std::fflush(nullptr);
	_exit(1);
}

// SDL wakes a wait from another thread by sending an event to a window of its own connection
// for requests; the window may be destroyed on the main connection before the server takes
// that request, and Xlib's handler would end the program for the BadWindow that follows. That
// error is dropped; every other goes to the handler SDL put in place.
XErrorHandler sSDLErrorHandler = nullptr;

int IgnoreWakeToClosedWindow(Display* inDisplay, XErrorEvent* inError)
{
	if (inError->error_code == BadWindow && inError->request_code == X_SendEvent)
		return 0;
	return sSDLErrorHandler ? sSDLErrorHandler(inDisplay, inError) : 0;
}

// Each modifier key: ours, SDL's (either hand), SDL's left-hand one and the X server's mask.
struct ModifierKey {
	uint32_t fOurs;
	Uint16 fSDL;
	Uint16 fSDLLeft;
	unsigned int fServerMask;
};

constexpr ModifierKey kModifierKeys[] = {
	{ kShiftKey, KMOD_SHIFT, KMOD_LSHIFT, ShiftMask },
	{ kControlKey, KMOD_CTRL, KMOD_LCTRL, ControlMask },
	{ kAltKey, KMOD_ALT, KMOD_LALT, Mod1Mask },
	{ kCommandKey, KMOD_GUI, KMOD_LGUI, Mod4Mask },
	{ kCapsLockKey, KMOD_CAPS, KMOD_CAPS, LockMask },
};

uint32_t ModifiersOf(Uint16 inMod)
{
	uint32_t modifiers = 0;
	for (const ModifierKey& key : kModifierKeys)
		modifiers |= (inMod & key.fSDL) ? key.fOurs : 0;
	return modifiers;
}

// The modifier keys the X server holds down now (those pressed before the program started).
uint32_t ModifiersHeldOnServer()
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return 0;
	Window root = DefaultRootWindow(display), rootReturn = 0, child = 0;
	int rootX = 0, rootY = 0, x = 0, y = 0;
	unsigned int mask = 0;
	const bool known = XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask) != 0;
	XCloseDisplay(display);
	uint32_t modifiers = 0;
	for (const ModifierKey& key : kModifierKeys)
		modifiers |= (known && (mask & key.fServerMask)) ? key.fOurs : 0;
	return modifiers;
}

// SDL's left-hand modifiers of ours.
Uint16 SDLModifiersOf(uint32_t inModifiers)
{
	Uint16 mod = 0;
	for (const ModifierKey& key : kModifierKeys)
		mod |= (inModifiers & key.fOurs) ? key.fSDLLeft : 0;
	return mod;
}

VMouseButton ButtonOf(Uint8 inButton)
{
	switch (inButton) {
		case SDL_BUTTON_LEFT:
			return VMouseButton::kLeft;
		case SDL_BUTTON_RIGHT:
			return VMouseButton::kRight;
		case SDL_BUTTON_MIDDLE:
			return VMouseButton::kMiddle;
		default:
			return VMouseButton::kNone;
	}
}

// The server's code of a key that gives no text; 0 for keys that do (their text comes as
// text input).
uint32_t KeyCodeOf(SDL_Keycode inKey)
{
	if (inKey >= SDLK_F1 && inKey <= SDLK_F12)
		return kFirstFunctionKey + uint32_t(inKey - SDLK_F1);
	if (inKey >= SDLK_F13 && inKey <= SDLK_F15)
		return kFirstFunctionKey + 12 + uint32_t(inKey - SDLK_F13);
	switch (inKey) {
		case SDLK_LEFT:
			return kKeyLeftArrow;
		case SDLK_RIGHT:
			return kKeyRightArrow;
		case SDLK_UP:
			return kKeyUpArrow;
		case SDLK_DOWN:
			return kKeyDownArrow;
		case SDLK_HOME:
			return kKeyHome;
		case SDLK_END:
			return kKeyEnd;
		case SDLK_PAGEUP:
			return kKeyPageUp;
		case SDLK_PAGEDOWN:
			return kKeyPageDown;
		case SDLK_HELP:
			return kKeyHelp;
		case SDLK_RETURN:
			return '\r';
		case SDLK_KP_ENTER:
			return 3;
		case SDLK_TAB:
			return '\t';
		case SDLK_BACKSPACE:
			return 8;
		case SDLK_ESCAPE:
			return 27;
		case SDLK_DELETE:
			return 127;
		default:
			return 0;
	}
}

class VSDLPaneBackend final : public IPaneBackend {
public:
	// The clipboard is the X display's own when there is one, else SDL's.
	VSDLPaneBackend(Uint32 inWakeEvent, std::unique_ptr<X11Clipboard> inClipboard)
		: fWakeEvent(inWakeEvent)
		, fClipboard(std::move(inClipboard))
	{}
	~VSDLPaneBackend() override
	{
		fClipboard.reset();
		for (auto& [window, shown] : fShown)
			SDL_DestroyWindow(shown);
		for (auto& [number, cursor] : fCursors)
			SDL_FreeCursor(cursor);
		SDL_Quit();
	}

	std::string_view GetName() const override { return "sdl"; }
	void WindowCreated(VWindow* inWindow) override { fDirty.insert(inWindow); }
	void WindowClosed(VWindow* inWindow) override
	{
		fDirty.erase(inWindow);
		fClosed.insert(inWindow->GetNativeHandle());
	}
	void WindowShown(VWindow* inWindow, bool) override { MarkDirty(inWindow); }
	void WindowFrameChanged(VWindow* inWindow) override { MarkDirty(inWindow); }
	void WindowRaised(VWindow* inWindow) override
	{
		fRaised.push_back(inWindow->GetNativeHandle());
		MarkDirty(inWindow);
	}
	void WindowTitleChanged(VWindow* inWindow) override { MarkDirty(inWindow); }
	void WindowPresented(VWindow* inWindow) override { MarkDirty(inWindow); }
	void WindowIconChanged(VWindow* inWindow) override
	{
		fNewIcons.insert(inWindow->GetNativeHandle());
		MarkDirty(inWindow);
	}
	void CursorChanged(sLONG inCursor) override { fCursor = inCursor; }
	void CursorShown(bool inShown) override { fCursorVisible = inShown; }
	bool GetScreens(std::vector<VRect>& outScreens) const override
	{
		outScreens.clear();
		const int count = SDL_GetNumVideoDisplays();
		for (int display = 0; display < count; ++display) {
			SDL_Rect bounds;
			if (SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
				outScreens.push_back(VRect::FromSize(bounds.x, bounds.y, bounds.w, bounds.h));
		}
		return !outScreens.empty();
	}
	bool HasClipboard() const override { return true; }
	bool SetClipboard(const std::map<std::string, std::string>& inTypes) override
	{
		if (fClipboard)
			return fClipboard->Own(inTypes);
		// Without the X display, SDL's clipboard holds the text alone.
		auto text = inTypes.find(kClipboardTextType);
		return SDL_SetClipboardText(text == inTypes.end() ? "" : text->second.c_str()) == 0;
	}
	bool GetClipboardType(const std::string& inType, std::string& outBytes) override
	{
		if (fClipboard)
			return fClipboard->Read(inType, outBytes);
		if (inType != kClipboardTextType || !SDL_HasClipboardText())
			return false;
		char* text = SDL_GetClipboardText();
		outBytes = text ? text : "";
		SDL_free(text);
		return text != nullptr;
	}

	void Flush() override
	{
		VWindowMgr& server = VWindowMgr::Get();
		for (uintptr_t handle : fClosed) {
			if (auto found = fShown.find(handle); found != fShown.end()) {
				SDL_DestroyWindow(found->second);
				fShown.erase(found);
			}
			fNewIcons.erase(handle);
		}
		fClosed.clear();
		for (VWindow* window : fDirty) {
			if (server.IsWindow(window))
				Update(window);
		}
		fDirty.clear();
		for (uintptr_t handle : fRaised) {
			if (auto found = fShown.find(handle); found != fShown.end())
				SDL_RaiseWindow(found->second);
		}
		fRaised.clear();
		if (fCursor != fShownCursor)
			ShowCursor(fCursor);
		if (fCursorVisible != fShownVisible) {
			(void)SDL_ShowCursor(fCursorVisible ? SDL_ENABLE : SDL_DISABLE);
			fShownVisible = fCursorVisible;
		}
	}

	// A connection of its own: the bell may ring from any task.
	void RingBell() override
	{
		if (Display* display = XOpenDisplay(nullptr)) {
			XBell(display, 0);
			XCloseDisplay(display);
		}
	}

	bool WaitForInput(sLONG inMilliseconds) override
	{
		Flush();
		SDL_Event event;
		bool any = false;
		int got = inMilliseconds > 0 ? SDL_WaitEventTimeout(&event, inMilliseconds) : SDL_PollEvent(&event);
		while (got) {
			if (event.type == fWakeEvent) {
				// Cleared before the caller looks at what woke it: a later wake pushes again.
				fWakePending.store(false);
				break;
			}
			any = Handle(event) || any;
			got = SDL_PollEvent(&event);
		}
		Flush(); // what the input's receivers drew
		return any;
	}

	void Wake() override
	{
		// One wake event waits in SDL's queue at a time, however many messages come.
		if (fWakePending.exchange(true))
			return;
		SDL_Event event;
		std::memset(&event, 0, sizeof(event));
		event.type = fWakeEvent;
		SDL_PushEvent(&event); // SDL's queue takes events from any thread
	}

private:
	void MarkDirty(VWindow* inWindow)
	{
		// A child shows through its top-level window.
		VWindow* top = inWindow;
		while (top->GetParent())
			top = top->GetParent();
		fDirty.insert(top);
	}

	void Update(VWindow* inWindow)
	{
		if (inWindow->GetParent())
			return;
		uintptr_t handle = inWindow->GetNativeHandle();
		auto found = fShown.find(handle);
		const VRect& content = inWindow->GetContentRect();
		int x = int(std::lround(content.fLeft)), y = int(std::lround(content.fTop));
		int width = std::max(1, int(std::ceil(content.GetWidth()))), height = std::max(1, int(std::ceil(content.GetHeight())));
		if (!inWindow->IsVisible() || inWindow->IsCollapsed()) {
			if (found != fShown.end())
				SDL_HideWindow(found->second);
			return;
		}
		std::string title = inWindow->GetTitle().ToUTF8();
		SDL_Window* shown;
		if (found == fShown.end()) {
			shown = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_SHOWN);
			if (!shown)
				return;
			fShown[handle] = shown;
			fWindowsByID[SDL_GetWindowID(shown)] = handle;
			fNewIcons.insert(handle);
		} else {
			shown = found->second;
			SDL_SetWindowTitle(shown, title.c_str());
			int w = 0, h = 0, px = 0, py = 0;
			SDL_GetWindowSize(shown, &w, &h);
			if (w != width || h != height)
				SDL_SetWindowSize(shown, width, height);
			SDL_GetWindowPosition(shown, &px, &py);
			if (px != x || py != y)
				SDL_SetWindowPosition(shown, x, y);
			SDL_ShowWindow(shown);
		}
		if (fNewIcons.erase(handle))
			ShowIcon(inWindow, shown);
		Upload(inWindow, shown);
	}

	// The big icon, else the small one; none leaves the display's default.
	void ShowIcon(VWindow* inWindow, SDL_Window* inShown)
	{
		VImage* icon = inWindow->GetBigIcon() ? inWindow->GetBigIcon() : inWindow->GetSmallIcon();
		if (!icon)
			return;
		SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->GetData(), icon->GetWidth(), icon->GetHeight(), 32, icon->GetStride(), SDL_PIXELFORMAT_ARGB8888);
		if (surface) {
			SDL_SetWindowIcon(inShown, surface);
			SDL_FreeSurface(surface);
		}
	}

	// The server's cursor numbers as SDL's system cursors.
	void ShowCursor(sLONG inCursor)
	{
		SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
		switch (inCursor) {
			case 1: kind = SDL_SYSTEM_CURSOR_IBEAM; break;
			case 2: kind = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
			case 3: kind = SDL_SYSTEM_CURSOR_SIZEALL; break;
			case 4: kind = SDL_SYSTEM_CURSOR_WAIT; break;
			case 13: kind = SDL_SYSTEM_CURSOR_SIZEWE; break;
			default: break;
		}
		SDL_Cursor*& cursor = fCursors[kind];
		if (!cursor)
			cursor = SDL_CreateSystemCursor(kind);
		if (cursor)
			SDL_SetCursor(cursor);
		fShownCursor = inCursor;
	}

	void Upload(VWindow* inWindow, SDL_Window* inShown)
	{
		VRefPtr<VImage> image = VWindowMgr::Get().ComposeWindow(inWindow, false);
		SDL_Surface* surface = SDL_GetWindowSurface(inShown);
		if (!image || !surface)
			return;
		SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(image->GetData(), image->GetWidth(), image->GetHeight(), 32, image->GetStride(), SDL_PIXELFORMAT_ARGB8888);
		if (source) {
			SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
			SDL_BlitSurface(source, nullptr, surface, nullptr);
			SDL_FreeSurface(source);
		}
		SDL_UpdateWindowSurface(inShown);
	}

	// The global point of a point in an SDL window; false for a window of no server window.
	bool GlobalPoint(Uint32 inWindowID, int inX, int inY, VPoint& outWhere)
	{
		auto found = fWindowsByID.find(inWindowID);
		if (found == fWindowsByID.end())
			return false;
		for (VWindow* window : VWindowMgr::Get().GetWindows()) {
			if (window->GetNativeHandle() == found->second) {
				const VRect& content = window->GetContentRect();
				outWhere = { content.fLeft + inX, content.fTop + inY };
				return true;
			}
		}
		return false;
	}

	bool Handle(const SDL_Event& inEvent)
	{
		VWindowMgr& server = VWindowMgr::Get();
		VPoint where;
		uint32_t modifiers = ModifiersOf(Uint16(SDL_GetModState()));
		// What the keyboard holds now, for code that asks between events.
		VEventMgr::SetHeldModifiers(modifiers);
		server.NoteHeldModifiers(modifiers);
		switch (inEvent.type) {
			case SDL_MOUSEBUTTONDOWN:
			case SDL_MOUSEBUTTONUP:
				if (!GlobalPoint(inEvent.button.windowID, inEvent.button.x, inEvent.button.y, where))
					return false;
				if (inEvent.type == SDL_MOUSEBUTTONDOWN)
					server.InjectMouseDown(where, ButtonOf(inEvent.button.button), modifiers);
				else
					server.InjectMouseUp(where, ButtonOf(inEvent.button.button), modifiers);
				return true;
			case SDL_MOUSEMOTION:
				if (!GlobalPoint(inEvent.motion.windowID, inEvent.motion.x, inEvent.motion.y, where))
					return false;
				server.InjectMouseMoved(where, modifiers);
				return true;
			case SDL_MOUSEWHEEL: {
				// 120 a notch, positive away from the user.
				double delta = inEvent.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -inEvent.wheel.y : inEvent.wheel.y;
				server.InjectWheel(server.GetMouseLocation(), delta * 120, modifiers);
				return true;
			}
			case SDL_KEYDOWN:
			case SDL_KEYUP: {
				uint32_t code = KeyCodeOf(inEvent.key.keysym.sym);
				// With the control or command key a character key gives no text: it comes as
				// its key (a shortcut), the character it has unshifted.
				if (code == 0 && (inEvent.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0 && inEvent.key.keysym.sym > 0 && inEvent.key.keysym.sym < 0x80)
					code = uint32_t(inEvent.key.keysym.sym);
				if (code == 0) {
					// A character key's text comes on its own: the key is held all the same.
					if (inEvent.key.keysym.sym > 0 && inEvent.key.keysym.sym < 0x80)
						server.NoteKeyState(uint32_t(inEvent.key.keysym.sym), inEvent.type == SDL_KEYDOWN);
					return false;
				}
				server.InjectKey(code, ModifiersOf(inEvent.key.keysym.mod), inEvent.type == SDL_KEYDOWN, inEvent.key.repeat != 0);
				return true;
			}
			case SDL_TEXTINPUT: {
				// An input method's commit goes whole to the focused input; typed characters
				// come as keys, each of them (a commit can hold several), in their order.
				if (server.IsComposing())
					server.InjectCommit(VString(inEvent.text.text));
				else
					server.InjectText(VString(inEvent.text.text), modifiers);
				return true;
			}
			case SDL_TEXTEDITING:
				server.InjectComposition(VString(inEvent.edit.text), inEvent.edit.start);
				return true;
			case SDL_WINDOWEVENT:
				if (inEvent.window.event == SDL_WINDOWEVENT_CLOSE) {
					for (auto& [handle, shown] : fShown) {
						if (SDL_GetWindowID(shown) != inEvent.window.windowID)
							continue;
						for (VWindow* window : server.GetWindows())
							if (window->GetNativeHandle() == handle)
								server.InjectCloseRequest(window);
						return true;
					}
					return false;
				}
				if (inEvent.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
					// Keys released in another program's window come to none of ours.
					server.ReleaseKeys();
					return false;
				}
				if (inEvent.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
					// The user (or the window manager) resized it: the owner decides the size;
					// a size the server gave itself is no change.
					for (auto& [handle, shown] : fShown) {
						if (SDL_GetWindowID(shown) != inEvent.window.windowID)
							continue;
						for (VWindow* window : server.GetWindows()) {
							if (window->GetNativeHandle() != handle)
								continue;
							const double width = inEvent.window.data1;
							const double height = inEvent.window.data2;
							if (std::lround(window->GetContentRect().GetWidth()) == std::lround(width) && std::lround(window->GetContentRect().GetHeight()) == std::lround(height))
								return false;
							server.InjectSizeMove(window, true);
							server.InjectWindowResize(window, width, height);
							server.InjectSizeMove(window, false);
							MarkDirty(window);
							return true;
						}
					}
					return false;
				}
				if (inEvent.window.event == SDL_WINDOWEVENT_MOVED) {
					auto found = fWindowsByID.find(inEvent.window.windowID);
					VWindow* window = found != fWindowsByID.end() ? server.GetWindowByHandle(found->second) : nullptr;
					if (window && fShown.count(found->second) != 0)
						server.FollowDisplayMove(window, VPoint{ double(inEvent.window.data1), double(inEvent.window.data2) });
					return false;
				}
				if (inEvent.window.event == SDL_WINDOWEVENT_EXPOSED) {
					for (auto& [handle, shown] : fShown) {
						if (SDL_GetWindowID(shown) == inEvent.window.windowID) {
							for (VWindow* window : server.GetWindows()) {
								if (window->GetNativeHandle() == handle)
									Upload(window, shown);
							}
						}
					}
				}
				return false;
			default:
				return false;
		}
	}

	const Uint32 fWakeEvent;
	std::atomic<bool> fWakePending{ false };
	std::map<uintptr_t, SDL_Window*> fShown; // by the server window's handle
	std::map<Uint32, uintptr_t> fWindowsByID;
	std::set<VWindow*> fDirty;
	std::set<uintptr_t> fClosed;
	std::vector<uintptr_t> fRaised;
	std::set<uintptr_t> fNewIcons; // windows whose icons are still to be shown
	std::map<int, SDL_Cursor*> fCursors; // by SDL's system cursor kind
	sLONG fCursor = 0;
	sLONG fShownCursor = 0;
	bool fCursorVisible = true;
	bool fShownVisible = true;
	std::unique_ptr<X11Clipboard> fClipboard;
};

} // namespace

} // namespace ulmo

extern "C" __attribute__((visibility("default"))) ulmo::IPaneBackend* QzNewDisplayBackend(char* outWhy, size_t inWhySize)
{
	auto fail = [&](const char* inWhy) -> ulmo::IPaneBackend* {
		if (outWhy && inWhySize)
			std::snprintf(outWhy, inWhySize, "%s", inWhy);
		return nullptr;
	};
	// A display server that is named but takes no client yet (an X server resets when its last
	// client leaves, and refuses those that connect meanwhile) is asked again for two seconds.
	const char* x11 = std::getenv("DISPLAY");
	const char* wayland = std::getenv("WAYLAND_DISPLAY");
	const char* named = x11 && *x11 ? x11 : wayland;
	const int tries = named && *named ? 20 : 1;
	// An X display named, and no Wayland one, is the display or none: SDL would otherwise go on
	// to Wayland's driver, whose library complains on stderr at each try, and end on the
	// offscreen one, which hides that the X server took no connection. A driver the user names
	// is SDL's to take.
	const bool onlyX11 = x11 && *x11 && !(wayland && *wayland) && !std::getenv("SDL_VIDEODRIVER");
	const char* driver = nullptr;
	char why[256] = { 0 };
	for (int attempt = 0; attempt < tries; ++attempt) {
		if (attempt > 0)
			usleep(100 * 1000);
		// SIGINT and SIGTERM stay the program's: SDL's handlers would turn them into a quit
		// event that no window takes.
		SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
		// A click that gives a window the focus is a click: the window layer activates the
		// window itself. SDL would drop one that it takes within a few milliseconds of the
		// focus notice, which on a busy machine is any click into a window not yet focused.
		SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
		if (onlyX11)
			SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
			if (onlyX11)
				std::snprintf(why, sizeof(why), "no display (the X display %s takes no connection)", x11);
			else
				std::snprintf(why, sizeof(why), "no display (SDL's video does not start: %s)", SDL_GetError());
			continue;
		}
		// Drivers that show nothing are no display.
		driver = SDL_GetCurrentVideoDriver();
		if (driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "evdev") != 0 && std::strcmp(driver, "KMSDRM") != 0)
			break;
		std::snprintf(why, sizeof(why), "no display (SDL's video driver is %s)", driver ? driver : "none");
		driver = nullptr;
		SDL_Quit();
	}
	if (!driver)
		return fail(why);
	Uint32 wake = SDL_RegisterEvents(1);
	if (wake == Uint32(-1)) {
		SDL_Quit();
		return fail("no SDL event type is free");
	}
	if (std::strcmp(driver, "x11") == 0) {
		// A write to the connection of a server that went away must fail (EPIPE) and reach the
		// handler, not end the program silently by SIGPIPE.
		signal(SIGPIPE, SIG_IGN);
		XSetIOErrorHandler(ulmo::EndWithLostDisplay);
		ulmo::sSDLErrorHandler = XSetErrorHandler(ulmo::IgnoreWakeToClosedWindow);
		// The composed pictures go to the server as images (X's own window surface). A surface
		// backed by an OpenGL renderer would make SDL destroy each new window and make it
		// again with OpenGL at its first picture: a second window flickers up under another
		// id, and on a server without a GPU the renderer only adds a software GL to a copy.
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	}
	SDL_StartTextInput();
	// The keys held at start (Alt asks for the opening's choices): SDL's own state after the
	// first pump, and on X the server's, which SDL learns only once a window has the focus.
	SDL_PumpEvents();
	// SDL keeps the state it is told until its next key event: the events' modifiers then say
	// the same.
	uint32_t held = ulmo::ModifiersOf(Uint16(SDL_GetModState()));
	if (std::strcmp(driver, "x11") == 0) {
		const uint32_t server = ulmo::ModifiersHeldOnServer();
		held |= server;
		SDL_SetModState(SDL_Keymod(SDL_GetModState() | ulmo::SDLModifiersOf(server)));
	}
	ulmo::VEventMgr::SetModifiers(held);
	ulmo::VEventMgr::SetHeldModifiers(held);
	return new ulmo::VSDLPaneBackend(wake, std::strcmp(driver, "x11") == 0 ? ulmo::X11Clipboard::Open() : nullptr);
}
