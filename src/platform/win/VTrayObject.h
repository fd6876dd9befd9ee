#pragma once

// Icons of the desktop's notification area: each shown object is a StatusNotifierItem on the
// session bus (sd-bus, opened at the first icon), registered with the desktop's
// org.kde.StatusNotifierWatcher; balloons are desktop notifications. One task of the tray owns
// the bus and runs the objects' timers. Without a session bus, or without a watcher, the
// icons keep their state and are only counted; the missing bus is logged once.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ulmo {

class VImage;

// The item's Status as the protocol names it.
enum class ETrayStatus { kPassive, kActive, kNeedsAttention };
const char* GetTrayStatusName(ETrayStatus inStatus);

// An icon's pixels as the protocol carries them: ARGB32, not premultiplied, big-endian.
struct VTrayPixmap {
	sLONG fWidth = 0;
	sLONG fHeight = 0;
	std::vector<uBYTE> fBytes;

	bool IsEmpty() const { return fBytes.empty(); }
	bool operator==(const VTrayPixmap& inOther) const { return fWidth == inOther.fWidth && fHeight == inOther.fHeight && fBytes == inOther.fBytes; }
	// Null gives an empty pixmap.
	static VTrayPixmap FromImage(const VImage* inImage);
};

class VTrayObject {
public:
	VTrayObject();
	virtual ~VTrayObject();
	VTrayObject(const VTrayObject&) = delete;
	VTrayObject& operator=(const VTrayObject&) = delete;

	// Shown: registered on the bus at the tray's next turn; hidden: taken off it.
	void Show();
	void Hide();
	bool IsShown() const;

	// The pictures keep their own copy of the pixels.
	void SetIcon(const VTrayPixmap& inIcon);
	VTrayPixmap GetIcon() const;
	// SetIcon calls since the object was made, a picture set again included.
	sLONG CountIconSets() const;
	void SetStatus(ETrayStatus inStatus);
	ETrayStatus GetStatus() const;
	void SetTitle(const VString& inTitle);

	// DoIdle runs every inMilliseconds on the tray's task; 0 stops it.
	void EnableTimer(uLONG inMilliseconds);
	uLONG GetTimerPeriod() const;
	// One idle step now, in the calling task.
	void Idle();

	// A desktop notification with the title and the text for inDurationMs; inKind and
	// inTimeOutMode are the toolkit's (kind 1 an information, mode 0 the duration as given).
	void SetBalloonMessage(const VString& inTitle, const VString& inText, sLONG inKind, uLONG inDurationMs, sLONG inTimeOutMode);
	// Balloons asked since the object was made.
	sLONG CountBalloons() const;

	// The tray's lock, which idle steps run under: a subclass's state read or changed from
	// another task is held by it.
	static std::unique_lock<std::recursive_mutex> LockTray();

	// For a test that steps the objects itself: the tray's task runs no timer while off.
	static void SetTimersRunning(bool inRunning);
	// Objects alive now, those the tray owns included.
	static size_t CountObjects();

protected:
	virtual void DoIdle() {}
	// The tray deletes the object once its idle step has returned (made with new, owned by
	// the tray from then on).
	void DeleteWhenIdle();

private:
	friend class VTrayHost;
	const std::string fPath;
	bool fShown = false;
	bool fDeleteWhenIdle = false;
	VTrayPixmap fIcon;
	ETrayStatus fStatus = ETrayStatus::kPassive;
	VString fTitle;
	uLONG fPeriod = 0;
	uint64_t fNextTick = 0;
	sLONG fBalloons = 0;
	sLONG fIconSets = 0;
	// What the bus has seen: the item's slot, registered, and the signals owed.
	void* fSlot = nullptr;
	bool fIconChanged = false;
	bool fStatusChanged = false;
	bool fTitleChanged = false;
};

} // namespace ulmo
