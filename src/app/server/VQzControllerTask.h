#pragma once

// The application's housekeeping process, "Timer Process": one language process for the
// application's life. While the host database is open (the connection loop) it cleans the
// picture caches, checks the structure for changes, runs the scheduled backups and acts on
// the server's shutdown notices; without one it only waits for events.

#include "app/server/ShutdownNoticeDecision.h"
#include "app/server/VShutdownProgressIndicator.h"
#include "platform/base/VTime.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"

#include <atomic>
#include <deque>
#include <mutex>

class VQzDatabase;
class VQzTask;

class VQzControllerTask {
public:
	// Ticks are 1/60 s.
	static constexpr ulmo::uLONG kCacheCleanTicks = 36000;
	static constexpr ulmo::uLONG kStructureCheckTicks = 60;
	// The process type the quit sequence spares (it kills the controller last).
	static constexpr ulmo::sLONG kProcessType = -25;

	// Creates the controller and starts its process; nothing when it exists. True when the
	// controller exists afterwards.
	static bool StartControllerTask();
	// -1 when there is no controller.
	static ulmo::sLONG GetControllerProcessNumber();
	// Kills the controller's process and, unless the caller is that process or inWaitMs is
	// 0, waits at most inWaitMs for its end.
	static void KillControllerTask(ulmo::sLONG inWaitMs);
	// The host database is open: the connection loop runs for it.
	static void StartConnectionLoop();
	// The loop ends; returns once it has (the database may then go).
	static void StopConnectionLoop();
	// The named signal of a remote host database the connection loop takes the server's
	// shutdown notices from.
	static constexpr const char* kServerShutdownKind = "server_shutdown";
	// A critical network error (the application's ICriticalError), acted on in the
	// controller's process at its next turn by OnCriticalNetError. False without a controller.
	static bool PostCriticalNetError(ulmo::VError inError);

	// What the running controller did so far (0 without one).
	static ulmo::sLONG GetCacheCleanCount();
	static ulmo::sLONG GetStructureChangeCount();
	// The server's shutdown notice the running controller shows, empty when none.
	static ulmo::VString GetShownShutdownNotice();
	static ulmo::sLONG GetCriticalErrorCount();

	explicit VQzControllerTask(ulmo::uLONG inNow);

	// The periodic duties of the connection loop at tick inNow, each when its time has come:
	// the backup check, the picture caches (every kCacheCleanTicks), the structure check of a
	// local database (every kStructureCheckTicks).
	void RunPeriodicDuties(VQzDatabase* inDatabase, ulmo::uLONG inNow);
	// Acts on a shutdown notice to the client inClientUUID, whose server's clock is ahead of
	// this one's by the offset: withdraws, shows (logged, in the shutdown progress and its
	// balloons) or quits.
	VShutdownNoticeDecision OnServerShutdownNotice(const ulmo::VValueBag& inNotice, const ulmo::VUUID& inClientUUID, ulmo::sLONG8 inServerClockOffsetMs = 0);
	// Once per critical error until the next connection loop: the lost connection shown
	// (ShowCriticalNetError); a second one meanwhile is ignored.
	void OnCriticalNetError(ulmo::VError inError);
	bool HasCriticalError() const { return fCriticalError.load(); }
	ulmo::sLONG CountCriticalErrors() const { return fCriticalErrors.load(); }

	ulmo::sLONG CountCacheCleans() const { return fCacheCleans.load(); }
	ulmo::sLONG CountStructureChanges() const { return fStructureChanges.load(); }
	const ulmo::VString& GetShownShutdownText() const { return fShownShutdownText; }
	const VShutdownProgressIndicator& GetShutdownProgress() const { return fShutdownProgress; }

private:
	void Main(VQzTask* inProcess);
	void RunIdleLoop();
	void RunConnectionLoop();
	void CleanPictureCaches(VQzDatabase* inDatabase);
	void CheckStructure(VQzDatabase* inDatabase);
	void TakeCriticalErrors();

	ulmo::sLONG fProcessNumber = -1;
	std::atomic<bool> fRunning{ false };
	std::atomic<bool> fLoopActive{ false };
	ulmo::uLONG fNextCacheClean;
	ulmo::uLONG fNextStructureCheck;
	bool fStructureStampSeen = false;
	ulmo::sLONG fStructureStamp = 0;
	std::atomic<ulmo::sLONG> fCacheCleans{ 0 };
	std::atomic<ulmo::sLONG> fStructureChanges{ 0 };
	ulmo::VString fShownShutdownText;
	// The client's: not interruptible, with balloons.
	VShutdownProgressIndicator fShutdownProgress;
	std::mutex fErrorsMutex;
	std::deque<ulmo::VError> fPendingCriticalErrors;
	std::atomic<bool> fCriticalError{ false };
	std::atomic<ulmo::sLONG> fCriticalErrors{ 0 };
	bool fHandlingError = false;
};
