#pragma once

// The progress manager: one per program, driven by the idle pass of the task that runs the
// dialogs. Indicators announce their outermost sessions from any task; at the next idle pass
// each announced session gets a dialog at once, or, with the delayed-dialog flag, only if it
// still runs 3 s later. Dialogs are placed clear of each other, refreshed once a second from
// the session's levels, and closed when their session is over. While the task that runs the
// dialogs is busy with one long piece of work (a statement of the SQL engine) the idle pass
// never comes: the work's progress runs the pass itself, at most every 100 ms, and the dialogs
// reach the screen without any event dispatched.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VProgressIndicator.h"
#include "runtime/progress/ProgressDialogs.h"

#include <functional>
#include <vector>

class VQzProgressIndicator;

// What a progress dialog does with its form: the variables of its levels, its Stop button,
// its timer. The dialog keeps it; it keeps the indicator.
class VQzProgressIndicatorDelegate : public ulmo::IRefCountable {
public:
	VQzProgressIndicatorDelegate(VQzProgressIndicator* inIndicator, ulmo::sLONG inVersion);

	VQzProgressIndicator* GetIndicator() const { return fIndicator.Get(); }
	ulmo::sLONG GetVersion() const { return fVersion; }

	void OnDialogCreated(IProgressDialog* inDialog);
	void OnFormLoaded(IProgressDialog* inDialog);
	void OnTimer(IProgressDialog* inDialog);
	void OnObjectCommand(IProgressDialog* inDialog, const ulmo::VString& inObject);
	void OnDialogClosed(IProgressDialog* inDialog);

	// Scales a maximum and a value alike until the maximum fits a signed 32-bit integer; an
	// unknown (negative) maximum leaves both as they are.
	static void ScaleProgressRange(ulmo::sLONG8& ioMaximum, ulmo::sLONG8& ioValue);

private:
	void Refresh(IProgressDialog* inDialog);
	void UpdateStopButton(IProgressDialog* inDialog, bool inCanInterrupt);
	void UpdateLevel(IProgressDialog* inDialog, ulmo::sLONG inLevel, const ulmo::VProgressIndicatorInfo& inInfo);

	const ulmo::sLONG fType;
	const ulmo::VRefPtr<VQzProgressIndicator> fIndicator;
	ulmo::VProgressSessionInfo fShown;
	bool fShownAny = false;
	bool fThermometers[3] = {};
	const ulmo::sLONG fVersion;
	const bool fRedrawAtTick;
	bool fUserMayInterrupt = true;
};

class VQzProgressManager {
public:
	VQzProgressManager();
	~VQzProgressManager();
	VQzProgressManager(const VQzProgressManager&) = delete;
	VQzProgressManager& operator=(const VQzProgressManager&) = delete;

	// The program's manager, null when none exists.
	static VQzProgressManager* Get();

	void Register(VQzProgressIndicator* inIndicator);
	void Idle();
	// An indicator moved on: on the task that runs the dialogs, at most every 100 ms, the idle
	// pass and the drawn dialogs brought to the screen.
	void WorkProgressed();
	void CloseDialogs();
	void Reset();
	// The clock of the delay, in milliseconds (the system's tick count unless a test sets one).
	void SetClock(std::function<ulmo::uLONG()> inClock) { fClock = std::move(inClock); }
	size_t CountOpenDialogs() const;
	// The window of a dialog shown by this manager, placed clear of the others.
	VProgressRect PlaceDialog(IProgressDialog* inDialog, ulmo::sLONG inFlags) const;
	void DialogClosed(IProgressDialog* inDialog);

private:
	struct Entry {
		ulmo::VRefPtr<VQzProgressIndicator> fIndicator;
		ulmo::sLONG fVersion = 0;
		ulmo::uLONG fTick = 0;
	};
	void ShowDialog(VQzProgressIndicator* inIndicator, ulmo::sLONG inVersion);
	void RefreshDialogs();

	mutable ulmo::VCriticalSection fLock; // the pending list
	std::vector<Entry> fPending;
	std::vector<Entry> fWaiting;
	std::vector<ulmo::VRefPtr<IProgressDialog>> fDialogs; // null once closed
	bool fRefreshing = false;
	bool fEnabled = true;
	bool fInIdle = false;
	bool fPumped = false;
	ulmo::uLONG fLastPump = 0;
	std::function<ulmo::uLONG()> fClock;
};

// --- The singleton's operations; each does nothing without a manager.
void CreateProgressManager();
void DeleteProgressManager();
void ResetProgressManager();
bool IsProgressManagerValid();
void RegisterProgressIndicator(VQzProgressIndicator* inIndicator);
void ProgressManagerIdle();
void ProgressManagerWorkProgressed();
void CloseProgressDialogs();
