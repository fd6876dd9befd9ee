/*
 * Holds the X display's CLIPBOARD selection for this program and reads it from others, over two
 * connections with a hidden window each. A thread in Serve has the serving connection to itself:
 * it claims the selection and answers requests, so other programs can paste while the main task is
 * busy. Read uses the reading connection on its caller's thread, one call at a time under
 * fReadMutex. Own leaves the types under fMutex, wakes the thread through a pipe and waits until
 * the claim is settled.
 */
#include "platform/panes/module/X11Clipboard.h"

#include "platform/panes/ClipboardKinds.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace ulmo {

namespace {

// The names other programs ask text under, besides ours.
const std::vector<std::string> kTextAliases = { kClipboardTextType, "UTF8_STRING", "text/plain", "STRING", "TEXT" };

bool IsTextAlias(const std::string& inType)
{
	return std::find(kTextAliases.begin(), kTextAliases.end(), inType) != kTextAliases.end();
}

// A holder that does not answer in this time holds nothing for us.
constexpr int kAnswerMilliseconds = 2000;

// Errors on the clipboard's connections (a requestor window gone before its answer) are
// ignored; the others go to the handler there was.
Display* sServing = nullptr;
Display* sReading = nullptr;
XErrorHandler sPreviousHandler = nullptr;

int IgnoreClipboardErrors(Display* inDisplay, XErrorEvent* inError)
{
	if (inDisplay == sServing || inDisplay == sReading)
		return 0;
	return sPreviousHandler ? sPreviousHandler(inDisplay, inError) : 0;
}

// Never mapped: the window serves as the selection's owner or as the address for replies.
Window NewHiddenWindow(Display* inDisplay)
{
	return XCreateSimpleWindow(inDisplay, DefaultRootWindow(inDisplay), -10, -10, 1, 1, 0, 0, 0);
}

Atom AtomOf(Display* inDisplay, const char* inName)
{
	return XInternAtom(inDisplay, inName, False);
}

} // namespace

// Both connections open or the result is null, on which the display backend falls back to SDL's
// text clipboard.
std::unique_ptr<X11Clipboard> X11Clipboard::Open()
{
	Display* serving = XOpenDisplay(nullptr);
	if (!serving)
		return nullptr;
	Display* reading = XOpenDisplay(nullptr);
	if (!reading) {
		XCloseDisplay(serving);
		return nullptr;
	}
	return std::unique_ptr<X11Clipboard>(new X11Clipboard(serving, reading));
}

X11Clipboard::X11Clipboard(Display* inServing, Display* inReading)
	: fServing(inServing)
	, fServingWindow(NewHiddenWindow(inServing))
	, fReading(inReading)
	, fReadingWindow(NewHiddenWindow(inReading))
{
	// Xlib has one error handler for the whole process, so it tells the clipboard's errors by
	// these two statics. They are set before the handler goes in, and the handler before the
	// thread starts.
	sServing = fServing;
	sReading = fReading;
	sPreviousHandler = XSetErrorHandler(IgnoreClipboardErrors);
	XFlush(fServing);
	XFlush(fReading);
	// Without its wake-up pipe the selection is never claimed; another program's is still read.
	if (pipe2(fWake, O_NONBLOCK | O_CLOEXEC) == 0)
		fThread = std::thread([this] { Serve(); });
	else
		fStopping = true;
}

X11Clipboard::~X11Clipboard()
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fStopping = true;
	}
	// The thread sleeps in poll without a timeout and needs the byte to notice fStopping. It must
	// be joined before its connection and the pipe are closed below.
	if (fThread.joinable()) {
		Wake();
		fThread.join();
	}
	XSetErrorHandler(sPreviousHandler);
	sServing = sReading = nullptr;
	XDestroyWindow(fServing, fServingWindow);
	XCloseDisplay(fServing);
	XDestroyWindow(fReading, fReadingWindow);
	XCloseDisplay(fReading);
	if (fWake[0] >= 0) {
		close(fWake[0]);
		close(fWake[1]);
	}
}

void X11Clipboard::Wake()
{
	// The result can be ignored: the pipe does not block, and a full one already holds bytes that
	// wake the poll.
	const char byte = 1;
	(void)!write(fWake[1], &byte, 1);
}

bool X11Clipboard::Own(std::map<std::string, std::string> inTypes)
{
	std::unique_lock<std::mutex> lock(fMutex);
	if (fStopping)
		return false;
	fTypes = std::move(inTypes);
	fClaimPending = true;
	Wake();
	// Waiting releases fMutex, which the thread needs to settle the claim.
	fClaimed.wait(lock, [this] { return !fClaimPending; });
	return fClaimHeld;
}

// The serving thread: answers the requests for the selection it holds, forgets its types
// when another program takes it, and takes it when asked.
void X11Clipboard::Serve()
{
	const Atom clipboard = AtomOf(fServing, "CLIPBOARD");
	for (;;) {
		// Emptied before each poll: events Xlib has already read into its queue no longer show on
		// the socket, and poll would sleep over them.
		while (XPending(fServing) > 0) {
			XEvent event;
			XNextEvent(fServing, &event);
			if (event.type == SelectionRequest) {
				Answer(event.xselectionrequest);
			} else if (event.type == SelectionClear) {
				std::lock_guard<std::mutex> lock(fMutex);
				fTypes.clear();
			}
		}
		{
			std::lock_guard<std::mutex> lock(fMutex);
			if (fStopping)
				return;
			if (fClaimPending) {
				XSetSelectionOwner(fServing, clipboard, fServingWindow, CurrentTime);
				// XSetSelectionOwner reports nothing, so the owner is asked back.
				fClaimHeld = XGetSelectionOwner(fServing, clipboard) == fServingWindow;
				fClaimPending = false;
				fClaimed.notify_all();
				// The question above may have queued events while it waited for its reply, so the
				// queue is drained again before sleeping.
				continue;
			}
		}
		pollfd fds[2] = { { ConnectionNumber(fServing), POLLIN, 0 }, { fWake[0], POLLIN, 0 } };
		if (poll(fds, 2, -1) < 0 && errno != EINTR) {
			// No longer served: a claim to come fails at once.
			std::lock_guard<std::mutex> lock(fMutex);
			fStopping = true;
			fClaimPending = fClaimHeld = false;
			fClaimed.notify_all();
			return;
		}
		char drained[64];
		// Ends when the non-blocking pipe is empty. Several wakes become one pass, and none is
		// lost because the flags are checked again after this.
		while (read(fWake[0], drained, sizeof(drained)) > 0) {
		}
	}
}

// Takes fMutex itself, so callers must not hold it. Each text alias, such as "STRING", finds the
// one entry stored as kClipboardTextType.
bool X11Clipboard::FindOwn(const std::string& inType, std::string& outBytes) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = fTypes.find(IsTextAlias(inType) ? std::string(kClipboardTextType) : inType);
	if (found == fTypes.end())
		return false;
	outBytes = found->second;
	return true;
}

void X11Clipboard::Answer(const XSelectionRequestEvent& inRequest)
{
	XSelectionEvent reply {};
	reply.type = SelectionNotify;
	reply.display = inRequest.display;
	reply.requestor = inRequest.requestor;
	reply.selection = inRequest.selection;
	reply.target = inRequest.target;
	reply.time = inRequest.time;
	// None means refusal; it is replaced only after the data has been put on the requestor's
	// window.
	reply.property = None;
	// Clients of old ask without a property: the target names it.
	const Atom property = inRequest.property != None ? inRequest.property : inRequest.target;
	if (inRequest.target == AtomOf(fServing, "TARGETS")) {
		// With text and one other type held, the list has 7 atoms: TARGETS, the five text names
		// and the other type.
		std::vector<Atom> targets = { inRequest.target };
		{
			std::lock_guard<std::mutex> lock(fMutex);
			for (const auto& [type, bytes] : fTypes) {
				if (type != kClipboardTextType) {
					targets.push_back(AtomOf(fServing, type.c_str()));
					continue;
				}
				for (const std::string& alias : kTextAliases)
					targets.push_back(AtomOf(fServing, alias.c_str()));
			}
		}
		XChangeProperty(fServing, inRequest.requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(targets.data()), int(targets.size()));
		reply.property = property;
	} else if (char* name = XGetAtomName(fServing, inRequest.target)) {
		std::string bytes;
		// One request carries it all: a type beyond the largest request is refused.
		long units = XExtendedMaxRequestSize(fServing);
		// Zero means the server lacks big requests. Sizes count 4-byte units and 64 bytes are left
		// for the request's header: 65535 units allow 262076 bytes.
		if (units == 0)
			units = XMaxRequestSize(fServing);
		if (FindOwn(name, bytes) && bytes.size() + 64 <= size_t(units) * 4) {
			XChangeProperty(fServing, inRequest.requestor, property, inRequest.target, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
			reply.property = property;
		}
		XFree(name);
	}
	// Sent for a refusal too, so the requestor is not left waiting.
	XSendEvent(fServing, inRequest.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
	XFlush(fServing);
}

bool X11Clipboard::Read(const std::string& inType, std::string& outBytes)
{
	std::lock_guard<std::mutex> lock(fReadMutex);
	// Stays empty whenever the read fails.
	outBytes.clear();
	// Window ids hold across connections, so our own selection is recognised here and copied from
	// memory, without the size limit in Answer.
	if (XGetSelectionOwner(fReading, AtomOf(fReading, "CLIPBOARD")) == fServingWindow)
		return FindOwn(inType, outBytes);
	if (Request(inType, outBytes))
		return true;
	// A silent holder can cost the time limit twice for text, once per name.
	return inType == kClipboardTextType && Request("UTF8_STRING", outBytes);
}

// Asks the holder for the type and waits for its answer.
bool X11Clipboard::Request(const std::string& inType, std::string& outBytes)
{
	const Atom target = AtomOf(fReading, inType.c_str());
	const Atom property = AtomOf(fReading, "QZ_SELECTION");
	XConvertSelection(fReading, AtomOf(fReading, "CLIPBOARD"), target, property, fReadingWindow, CurrentTime);
	XFlush(fReading);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
	XEvent event;
	for (;;) {
		// The target is compared so that a late answer to an earlier request that timed out is
		// dropped.
		if (XCheckTypedWindowEvent(fReading, fReadingWindow, SelectionNotify, &event) && event.xselection.target == target)
			break;
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		if (left <= 0)
			return false;
		pollfd fd = { ConnectionNumber(fReading), POLLIN, 0 };
		// Moves what arrived into Xlib's queue without blocking, for the check above; the wait
		// shrinks with the time left.
		if (poll(&fd, 1, int(left)) > 0)
			XEventsQueued(fReading, QueuedAfterReading);
	}
	// The holder refused, or there is none: the server then answers None itself.
	if (event.xselection.property == None)
		return false;
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	// Asks for the whole property, the length being in 4-byte units, and deletes it once read.
	if (XGetWindowProperty(fReading, fReadingWindow, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count, &after, &data) != Success)
		return false;
	// A holder that sends its bytes in pieces (INCR) is not read.
	const bool read = data && type != AtomOf(fReading, "INCR") && format == 8;
	// With format 8 an item is one byte, so count is the size.
	if (read)
		outBytes.assign(reinterpret_cast<const char*>(data), count);
	if (data)
		XFree(data);
	return read;
}

} // namespace ulmo
