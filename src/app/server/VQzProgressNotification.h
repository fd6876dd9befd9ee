#pragma once

// Notification-area icons of long operations: one blinks while its progress indicator has
// sessions, the other shows the indicator's current message as a balloon and goes with the
// last session. The server's interface makes a pair for each operation that starts.

#include "platform/base/VProgressIndicator.h"
#include "platform/base/VRefCountable.h"
#include "platform/win/VTrayObject.h"

#include <mutex>
#include <vector>

// A picture of the internal dialogs database's picture manager by its path in the resources
// folder; empty when there is no such database or picture.
ulmo::VTrayPixmap LoadTrayPicture(const ulmo::VString& inPath);

class VQzProgressNotification_Activity : public ulmo::VTrayObject {
public:
	static constexpr ulmo::sLONG kTickMilliseconds = 100;
	// How long an ended activity's idle picture stays, so that a desktop that reads the item
	// when its status changes still finds it.
	static constexpr ulmo::sLONG kEndShownMilliseconds = 1000;

	explicit VQzProgressNotification_Activity(ulmo::VProgressIndicator* inIndicator);

	// Active for inMilliseconds (and while the indicator has sessions).
	void ShowActivity(ulmo::sLONG inMilliseconds);
	// Active until set inactive (and while the indicator has sessions).
	void SetActive(bool inActive);
	void SetBlink(bool inBlink);
	bool IsActive() const;
	// The idle picture has been shown for kEndShownMilliseconds.
	bool HasShownEnd() const;
	ulmo::VProgressIndicator* GetIndicator() const { return fIndicator.Get(); }

protected:
	void DoIdle() override;

private:
	const ulmo::VRefPtr<ulmo::VProgressIndicator> fIndicator;
	const ulmo::VTrayPixmap fIdlePicture;
	const ulmo::VTrayPixmap fActivePicture;
	bool fActive = false;
	bool fForcedActive = false;
	bool fBlink = true;
	bool fPhase = false;
	bool fIdleIconShown = false;
	ulmo::sLONG fCountdown = -1;
	// Ticks since the idle picture was last shown.
	ulmo::sLONG fIdleTicks = 0;
};

class VQzProgressNotification_Progress : public ulmo::VTrayObject {
public:
	static constexpr ulmo::sLONG kTickMilliseconds = 500;
	static constexpr ulmo::uLONG kBalloonMilliseconds = 10000;

	// Made with new: it deletes itself once the indicator has no session left.
	explicit VQzProgressNotification_Progress(ulmo::VProgressIndicator* inIndicator);

protected:
	void DoIdle() override;

private:
	const ulmo::VRefPtr<ulmo::VProgressIndicator> fIndicator;
	ulmo::VProgressSessionInfo fLastShown;
	ulmo::VString fLastMessage;
	bool fShownAny = false;
};

// The icons of the operations that start while it watches: each operation gets an activity
// icon and a progress icon, made at the next idle pass of the task that owns the watcher; an
// activity icon goes at the idle pass after it showed its operation ended.
class VQzServerActivityIcons {
public:
	VQzServerActivityIcons() = default;
	~VQzServerActivityIcons();
	VQzServerActivityIcons(const VQzServerActivityIcons&) = delete;
	VQzServerActivityIcons& operator=(const VQzServerActivityIcons&) = delete;

	void StartWatching();
	void StopWatching();
	void Idle();
	size_t CountActivityIcons() const { return fActivities.size(); }
	const VQzProgressNotification_Activity* GetActivityIcon(size_t inIndex) const { return inIndex < fActivities.size() ? fActivities[inIndex] : nullptr; }

private:
	void OperationStarted(ulmo::VProgressIndicator* inIndicator);

	std::mutex fLock;
	std::vector<ulmo::VRefPtr<ulmo::VProgressIndicator>> fStarted;
	std::vector<VQzProgressNotification_Activity*> fActivities;
	bool fWatching = false;
};
