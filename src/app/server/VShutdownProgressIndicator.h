#pragma once

// The time left before a server shuts down, shown while the shutdown runs: a progress window
// "Shutting Down Server" (the seconds left, or the users left when the shutdown waits for
// them) and, where balloons are on, a notification-area balloon while the application is in
// the background, once and then for each new text. The server's indicator can be
// interrupted by its operator (the shutdown is then cancelled) and shows no balloons; a
// client's cannot be interrupted and shows them.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VTypes.h"

#include <functional>
#include <memory>

namespace ulmo {
class VTrayObject;
}
class VQzProgressIndicator;

class VShutdownProgressIndicator {
public:
	// inInBackground answers whether the application is in the background.
	VShutdownProgressIndicator(bool inInterruptible, bool inBalloons, std::function<bool()> inInBackground);
	~VShutdownProgressIndicator();
	VShutdownProgressIndicator(const VShutdownProgressIndicator&) = delete;
	VShutdownProgressIndicator& operator=(const VShutdownProgressIndicator&) = delete;

	// inDeadline null: inSeconds is what is shown (and the window counts, no thermometer);
	// otherwise the seconds left until it. Whether the operator interrupted the session.
	bool Progress(const ulmo::VTime* inDeadline, ulmo::sLONG8 inSeconds, const ulmo::VString& inText);
	// The session ended, the window and the icon gone; the next Progress starts anew.
	void End();

	bool IsShowing() const;
	// The window's indicator and the balloons' icon while they exist (not retained).
	VQzProgressIndicator* GetProgressIndicator() const;
	ulmo::VTrayObject* GetTrayObject() const { return fTray.get(); }

private:
	const bool fInterruptible;
	const bool fBalloons;
	std::function<bool()> fInBackground;
	ulmo::VRefPtr<VQzProgressIndicator> fProgress;
	std::unique_ptr<ulmo::VTrayObject> fTray;
	bool fInformed = false;
	ulmo::VString fMessage;
};
