// qzpanes show: the scene's windows on the window server (a display with QZ_DISPLAY=sdl), its
// steps run, then each input event printed as a JSON line.

#include "QzPanes.h"

#include "platform/base/VErrorContext.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/MacResources.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <map>

using namespace ulmo;
using nlohmann::json;

namespace qzpanes {

namespace {

// A document window's frame around its content: a border and the title bar.
constexpr VRect kDocumentInsets{ 1, 22, 1, 1 };

// Prints the input events, each with the window it is for and the point in its content.
class PrintingSink : public IPaneEventSink {
public:
	// Turns one server event into one JSON line. Presses, releases, key-downs and wheel turns are
	// printed and counted; other events return before either happens.
	void PostPaneEvent(const VPaneEvent& inEvent) override
	{
		VWindowMgr& server = VWindowMgr::Get();
		const char* kind = nullptr;
		VWindow* window = nullptr;
		if (inEvent.fType == kMouseDownEvent) {
			kind = "mouse_down";
			window = server.FindWindowByHit(inEvent.fWhere);
			// Remembered for the release; a press outside the windows stores null.
			fPressed = window;
		} else if (inEvent.fType == kMouseUpEvent) {
			kind = "mouse_up";
			// The release belongs to the window that was pressed, even when the pointer has left
			// it. IsWindow guards against one closed in between, and then the window under the
			// pointer is taken.
			window = fPressed && server.IsWindow(fPressed) ? fPressed : server.FindWindowByHit(inEvent.fWhere);
			fPressed = nullptr;
		} else if (inEvent.fType == kKeyDownEvent) {
			kind = "key_down";
			// Keys have no position, so the focus window gets them, or the front window when none
			// has the focus.
			window = server.GetFocusWindow() ? server.GetFocusWindow() : server.GetFrontWindow();
		} else if (inEvent.fType == kWheelEvent) {
			kind = "wheel";
			window = server.FindWindowByHit(inEvent.fWhere);
		} else {
			return; // moves and key-ups are not printed
		}
		// An event that hits no window is still printed, with "window" as null and no "title".
		json line = { { "event", kind }, { "window", window ? json(WindowReference(window)) : json() } };
		if (inEvent.fType == kKeyDownEvent) {
			line["key"] = inEvent.fKey;
			line["repeat"] = inEvent.fAutoRepeat;
		} else {
			// Without a window there is nothing to convert to, so "local" repeats the global
			// point.
			VPoint local = window ? window->GlobalToLocal(inEvent.fWhere) : inEvent.fWhere;
			line["local"] = { local.fX, local.fY };
			line["global"] = { inEvent.fWhere.fX, inEvent.fWhere.fY };
			if (inEvent.fType == kWheelEvent)
				line["delta"] = inEvent.fWheelDelta;
			else
				line["button"] = int(inEvent.fButton);
		}
		line["modifiers"] = inEvent.fModifiers;
		if (window) {
			VString title;
			window->GetTitle(title);
			line["title"] = title.ToUTF8();
		}
		std::printf("%s\n", line.dump().c_str());
		// Flushed line by line so that a script reading through a pipe sees each event as it
		// happens.
		std::fflush(stdout);
		++fPrinted;
	}

	static sLONG WindowReference(const VWindow* inWindow) { return GetWindowReference(inWindow); }

	// Show compares this with --events to know when to stop.
	sLONG fPrinted = 0;

private:
	// Not owned and possibly stale, so it is tested with IsWindow before use.
	VWindow* fPressed = nullptr;
};

// Like the "rect" of a drawing step, but an empty frame is refused as well, and no message is set
// here.
bool ReadFrame(const json& inValue, VRect& outRect)
{
	if (!inValue.is_array() || inValue.size() != 4)
		return false;
	for (const json& n : inValue) {
		if (!n.is_number())
			return false;
	}
	outRect = { inValue[0].get<double>(), inValue[1].get<double>(), inValue[2].get<double>(), inValue[3].get<double>() };
	return !outRect.IsEmpty();
}

// Ties a scene's id to its window. The pointer owns nothing, and a "close" step leaves the entry
// in the list, so users of the list ask IsWindow first.
struct SceneWindow {
	std::string fID;
	VWindow* fWindow = nullptr;
};

// The window's icon from a picture file, through an icon resource of a scratch resource file
// as the application's own resources give it.
bool SetIconFromFile(VWindow* inWindow, const std::filesystem::path& inPicture, std::string& outWhy)
{
	std::ifstream in(inPicture, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (!in.good() && !in.eof()) {
		outWhy = "cannot read " + inPicture.string();
		return false;
	}
	// The process number in the name keeps two runs at the same time from sharing a scratch file.
	std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("qzpanes-icons-" + std::to_string(getpid()) + ".rsrc");
	std::string path = scratch.string();
	// The Resource Manager takes a Pascal string: one length byte and at most 255 characters,
	// which is why name has 256 bytes and no ending zero. A path of 30 characters gives name[0] =
	// 30.
	if (path.size() > 255) {
		outWhy = "the temporary folder's path is too long";
		return false;
	}
	unsigned char name[256];
	name[0] = uint8_t(path.size());
	std::memcpy(name + 1, path.data(), path.size());
	// A file left under the same name is removed first, so the new one starts without old
	// resources.
	std::filesystem::remove(scratch);
	CreateResFile(name);
	ResFileRefNum file = OpenResFile(name);
	if (file == -1) {
		outWhy = "cannot make a scratch resource file";
		return false;
	}
	// AddResource and SetWindowIcons must use the same number, since the icon is found by it.
	constexpr int16_t kSceneIcon = 128;
	Handle data = NewHandle(Size(bytes.size()));
	// An empty file gives a vector whose data may be null, so the copy is left out.
	if (!bytes.empty())
		std::memcpy(*data, bytes.data(), bytes.size());
	// The handle goes into the file just opened, which is the current one. From here it belongs to
	// the Resource Manager, so it is not disposed of here.
	AddResource(data, kIconPictureResourceType, kSceneIcon, nullptr);
	// Must come before CloseResFile, while the resource can still be found by its number.
	SetWindowIcons(inWindow, kSceneIcon);
	CloseResFile(file);
	std::filesystem::remove(scratch);
	// Tested after the clean-up, so the scratch file is removed whether or not the picture gave an
	// icon.
	if (!inWindow->GetBigIcon()) {
		outWhy = inPicture.string() + " holds no picture for an icon";
		return false;
	}
	return true;
}

// Opens the windows in scene order. Each is made hidden, drawn, presented and given its icon
// before it is shown, and the first problem ends the work.
bool OpenWindows(const json& inScene, const std::filesystem::path& inFolder, std::vector<SceneWindow>& outWindows, std::string& outWhy)
{
	const json windows = inScene.value("windows", json::array());
	if (!windows.is_array()) {
		outWhy = "\"windows\" must be a list";
		return false;
	}
	for (const json& spec : windows) {
		VRect frame;
		if (!spec.is_object() || !spec.contains("frame") || !ReadFrame(spec["frame"], frame)) {
			outWhy = "a window needs \"frame\": [left, top, right, bottom]";
			return false;
		}
		// An emulated document window, whose state the window layer makes as the new-window
		// trap does.
		VRect content{ frame.fLeft + kDocumentInsets.fLeft, frame.fTop + kDocumentInsets.fTop, frame.fRight - kDocumentInsets.fRight, frame.fBottom - kDocumentInsets.fBottom };
		// The content is the frame less the insets: a frame of [100, 100, 300, 250] gives [101,
		// 122, 299, 249]. The first false asks for a hidden window.
		WindowRecord* record = NewCWindow(content, VString(spec.value("title", std::string())), false, kDocumentProc, kInFrontOfAllWindows, true, 0);
		VWindow* window = MakeWindowFromMacWindow(record);
		if (!window) {
			outWhy = "the window server made no window";
			return false;
		}
		CreateWindowState(window, CurrentProcessNumber.load(), ComputeWindowKind(kDocumentProc, 0));
		{
			std::unique_ptr<VImageGraphicContext> context = window->NewContentContext();
			if (!DrawSteps(spec.value("draw", json()), *context, inFolder, outWhy))
				return false;
		}
		window->ValidateAll();
		window->Present();
		if (spec.contains("icon") && !SetIconFromFile(window, inFolder / spec.value("icon", std::string()), outWhy))
			return false;
		// A window with "visible": false stays hidden until a "show" step names it.
		if (spec.value("visible", true))
			ShowAndSelectWindow(window);
		// Without an "id" a window is named by its place in the list, counted from 0, so the
		// second one is "1" even if the first has a name of its own.
		outWindows.push_back({ spec.value("id", std::to_string(outWindows.size())), window });
	}
	return true;
}

VWindow* FindSceneWindow(const std::vector<SceneWindow>& inWindows, const json& inStep)
{
	std::string id = inStep.value("window", std::string());
	for (const SceneWindow& held : inWindows) {
		// Closed windows are passed over, so of two windows with the same id the second is found
		// once the first is closed.
		if (held.fID == id && VWindowMgr::Get().IsWindow(held.fWindow))
			return held.fWindow;
	}
	return nullptr;
}

bool RunSteps(const json& inScene, std::vector<SceneWindow>& ioWindows, std::string& outWhy)
{
	size_t index = 0;
	for (const json& step : inScene.value("steps", json::array())) {
		// value() throws on anything but an object, so a step of another type is given empty
		// fields and ends in the message below.
		std::string action = step.is_object() ? step.value("do", std::string()) : std::string();
		VWindow* window = step.is_object() ? FindSceneWindow(ioWindows, step) : nullptr;
		// The window is looked up before the action is examined, so a step wrong in both reports
		// the window.
		if (!window) {
			outWhy = "step " + std::to_string(index) + ": no open window \"" + (step.is_object() ? step.value("window", std::string()) : std::string()) + "\"";
			return false;
		}
		// Only "resize" reads "size"; the other actions look at "to". A missing field becomes null
		// and leaves hasPair false, which sends a move or resize to the error at the end.
		json pair = step.value(action == "resize" ? "size" : "to", json());
		bool hasPair = pair.is_array() && pair.size() == 2 && pair[0].is_number() && pair[1].is_number();
		if (action == "show") {
			ShowWindow(window);
		} else if (action == "hide") {
			HideWindowAndUpdate(window);
		} else if (action == "select") {
			SelectWindow(window, true);
		} else if (action == "close") {
			// Holds a reference across both calls, because ForgetWindow still needs the pointer
			// after CloseWindow.
			VRefPtr<VWindow> keep(window);
			CloseWindow(window);
			ForgetWindow(window);
		} else if (action == "move" && hasPair) {
			// The scene gives the frame's place; the layer moves the content.
			MoveWindow(window, pair[0].get<double>() + kDocumentInsets.fLeft, pair[1].get<double>() + kDocumentInsets.fTop, false);
			window->Present();
		} else if (action == "resize" && hasPair) {
			// The size given is that of the frame: [200, 150] makes the content 198 by 127, taking
			// off 1 and 1 across and 22 and 1 down.
			ResizeWindow(window, pair[0].get<double>() - kDocumentInsets.fLeft - kDocumentInsets.fRight, pair[1].get<double>() - kDocumentInsets.fTop - kDocumentInsets.fBottom, true);
			window->Present();
		} else {
			outWhy = "step " + std::to_string(index) + ": unknown \"do\" or a missing [x, y]";
			return false;
		}
		++index;
	}
	return true;
}

// Writes the screen to the given path and each open window beside it: "out/shot.png" with a window
// "main" also gives "out/shot-main.png".
bool WriteCaptures(const std::string& inPath, const std::vector<SceneWindow>& inWindows, std::string& outWhy)
{
	VWindowMgr& server = VWindowMgr::Get();
	if (server.WriteScreenPNG(0, VString(inPath)) != VE_OK) {
		outWhy = "cannot write " + inPath;
		return false;
	}
	std::filesystem::path path(inPath);
	for (const SceneWindow& held : inWindows) {
		if (!server.IsWindow(held.fWindow))
			continue;
		std::filesystem::path one = path.parent_path() / (path.stem().string() + "-" + held.fID + ".png");
		if (server.WriteWindowPNG(held.fWindow, VString(one.string()), false) != VE_OK) {
			outWhy = "cannot write " + one.string();
			return false;
		}
	}
	return true;
}

} // namespace

int Show(int argc, char** argv)
{
	if (argc < 1)
		return Fail("usage: qzpanes show SCENE.json [--capture PATH] [--dump] [--events N] [--wait-ms MS]");
	std::string capture;
	bool dump = false;
	long events = 0, waitMs = 0;
	for (int i = 1; i < argc; ++i) {
		// An option that takes a value matches only when another argument follows, so a final
		// "--capture" is reported as unknown.
		if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc)
			capture = argv[++i];
		else if (std::strcmp(argv[i], "--dump") == 0)
			dump = true;
		else if (std::strcmp(argv[i], "--events") == 0 && i + 1 < argc)
			events = std::strtol(argv[++i], nullptr, 10);
		else if (std::strcmp(argv[i], "--wait-ms") == 0 && i + 1 < argc)
			waitMs = std::strtol(argv[++i], nullptr, 10);
		else
			return Fail(std::string("unknown option ") + argv[i]);
	}
	json scene;
	std::string why;
	if (!LoadScene(argv[0], scene, why))
		return Fail(why);
	VWindowMgr& server = VWindowMgr::Get();
	VString backendWhy;
	server.StartBackend(&backendWhy);
	const char* display = std::getenv("QZ_DISPLAY");
	// A run that asked for a display must not go on without one. With QZ_DISPLAY unset, whichever
	// backend started is accepted.
	if (display && std::string_view(display) == "sdl" && server.GetBackend().GetName() != "sdl")
		return Fail("no display: " + backendWhy.ToUTF8());
	PrintingSink sink;
	server.SetEventSink(&sink);
	VQzWindowManager manager;
	VQzWindowManager::SetApplicationManager(&manager);
	StErrorContextInstaller errors(false);
	std::vector<SceneWindow> windows;
	if (!OpenWindows(scene, std::filesystem::path(argv[0]).parent_path(), windows, why) || !RunSteps(scene, windows, why))
		return Fail(why);
	server.WaitForInput(0); // shows them
	if (!capture.empty() && !WriteCaptures(capture, windows, why))
		return Fail(why);
	if (dump)
		std::fputs(DumpWindowLists(false).ToUTF8().c_str(), stdout);
	// Tells a waiting script that the windows are open and the steps and captures done, so it can
	// begin to send input.
	std::printf("{\"ready\":true,\"backend\":\"%s\"}\n", std::string(server.GetBackend().GetName()).c_str());
	std::fflush(stdout);
	// Input until enough events were printed or the time given is over.
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
	// Both options are needed to wait at all, since each defaults to 0. With --events 2 --wait-ms
	// 5000 the loop ends at the second printed event or after five seconds, and running out of
	// time is no failure. The short waits let the deadline be tested often.
	while (sink.fPrinted < events && std::chrono::steady_clock::now() < until)
		server.WaitForInput(50);
	// The server holds a pointer to the local sink, so it is detached before the windows close.
	server.SetEventSink(nullptr);
	for (const SceneWindow& held : windows) {
		if (server.IsWindow(held.fWindow)) {
			VRefPtr<VWindow> keep(held.fWindow);
			CloseWindow(held.fWindow);
			ForgetWindow(held.fWindow);
		}
	}
	VQzWindowManager::SetApplicationManager(nullptr);
	server.Reset();
	server.SetBackend(nullptr);
	return 0;
}

} // namespace qzpanes
