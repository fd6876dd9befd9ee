#pragma once

// What shows the window server's windows. The server tells its backend each change; the
// backend does its display work in Flush and WaitForInput, which only the main task calls
// (never a process's fiber), and turns its display's input into the server's injected events.
// The headless backend shows nothing: its input is what tests and tools inject.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VRect.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <string_view>

namespace ulmo {

class VWindow;

class IPaneBackend {
public:
	virtual ~IPaneBackend() = default;
	// "headless", "sdl"
	virtual std::string_view GetName() const = 0;
	// The window is new, closed (about to lose its handle), shown or hidden, moved or
	// resized, raised, retitled, or has new pixels to show.
	virtual void WindowCreated(VWindow* inWindow) = 0;
	virtual void WindowClosed(VWindow* inWindow) = 0;
	virtual void WindowShown(VWindow* inWindow, bool inVisible) = 0;
	virtual void WindowFrameChanged(VWindow* inWindow) = 0;
	virtual void WindowRaised(VWindow* inWindow) = 0;
	virtual void WindowTitleChanged(VWindow* inWindow) = 0;
	virtual void WindowPresented(VWindow* inWindow) = 0;
	// The window's icons changed (VWindow::SetIcons); the server's cursor changed.
	virtual void WindowIconChanged(VWindow*) {}
	virtual void CursorChanged(sLONG) {}
	// The cursor is shown or hidden.
	virtual void CursorShown(bool) {}
	// The display's screens, the main one first; false when it has none to tell.
	virtual bool GetScreens(std::vector<VRect>&) const { return false; }
	// Rings the display's bell; any task may call it.
	virtual void RingBell() {}
	// The display's clipboard, which holds bytes under type names (ClipboardKinds.h). Without
	// one the public scrap keeps its kinds in the process.
	virtual bool HasClipboard() const { return false; }
	// The clipboard holds these types, and no others, in the program's name.
	virtual bool SetClipboard(const std::map<std::string, std::string>&) { return false; }
	// The type's bytes as the clipboard's holder gives them; false when it holds none.
	virtual bool GetClipboardType(const std::string&, std::string&) { return false; }
	// Main task: brings the display up to date.
	virtual void Flush() = 0;
	// Main task: flushes, then waits up to inMilliseconds (0 only looks) for the display's
	// input, injecting what comes into the server. True when input came.
	virtual bool WaitForInput(sLONG inMilliseconds) = 0;
	// Any thread: ends the current or next wait.
	virtual void Wake() = 0;
};

class VHeadlessPaneBackend final : public IPaneBackend {
public:
	std::string_view GetName() const override { return "headless"; }
	// Nothing is shown: the server's own state and images are all there is.
	void WindowCreated(VWindow*) override {}
	void WindowClosed(VWindow*) override {}
	void WindowShown(VWindow*, bool) override {}
	void WindowFrameChanged(VWindow*) override {}
	void WindowRaised(VWindow*) override {}
	void WindowTitleChanged(VWindow*) override {}
	void WindowPresented(VWindow*) override {}
	void Flush() override {}
	// Sleeps until woken or the time is up: injected input goes to the sink directly.
	bool WaitForInput(sLONG inMilliseconds) override;
	void Wake() override;

private:
	std::mutex fMutex;
	std::condition_variable fCondition;
	bool fWoken = false;
};

// The display backend from its module beside the runtime library; null when the module does
// not load or no display opens, with the reason.
std::unique_ptr<IPaneBackend> LoadDisplayBackend(VString& outWhy);

// The module's entry: a new backend (the caller owns it), or null with the reason copied
// into outWhy (at most inWhySize bytes, terminated).
inline constexpr const char* kDisplayBackendEntry = "QzNewDisplayBackend";
inline constexpr const char* kDisplayBackendModuleName = "libqzpanessdl.so";
using DisplayBackendEntry = IPaneBackend* (*)(char* outWhy, size_t inWhySize);

} // namespace ulmo
