#pragma once

// The display's CLIPBOARD selection with any types (SDL's clipboard carries text only): the
// program holds it through a window of a connection of its own, whose requests a thread of
// its own answers, and reads the holder's types through another connection.

#include <X11/Xlib.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ulmo {

class X11Clipboard {
public:
	// Null when the display cannot be opened.
	static std::unique_ptr<X11Clipboard> Open();
	~X11Clipboard();
	X11Clipboard(const X11Clipboard&) = delete;
	X11Clipboard& operator=(const X11Clipboard&) = delete;

	// The clipboard holds these types (a name and its bytes) in the program's name from now
	// on; false when the display gave the selection to no one.
	bool Own(std::map<std::string, std::string> inTypes);
	// The type's bytes as the clipboard's holder gives them, the program's own when it holds
	// it; false when it holds none (or does not answer). Text types stand for each other.
	bool Read(const std::string& inType, std::string& outBytes);

private:
	X11Clipboard(Display* inServing, Display* inReading);
	void Wake();
	void Serve();
	void Answer(const XSelectionRequestEvent& inRequest);
	bool FindOwn(const std::string& inType, std::string& outBytes) const;
	bool Request(const std::string& inType, std::string& outBytes);

	Display* fServing;
	Window fServingWindow;
	Display* fReading;
	Window fReadingWindow;
	int fWake[2] = { -1, -1 };
	std::thread fThread;
	mutable std::mutex fMutex; // fTypes and the claim
	std::map<std::string, std::string> fTypes;
	std::condition_variable fClaimed;
	bool fClaimPending = false;
	bool fClaimHeld = false;
	bool fStopping = false;
	std::mutex fReadMutex; // the reading connection
};

} // namespace ulmo
