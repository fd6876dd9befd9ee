#include "app/server/VQzControllerTask.h"

#include "app/application/VQzCoreApplication.h"
#include "app/scheduler/VQzScheduler.h"
#include "language/commands/BackupProcess.h"
#include "network/client/NetworkFatalError.h"
#include "network/client/NetworkLayer.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/RemoteStructureOpening.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VWaitPoint.h"
#include "resources/VQzPictureManager.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include <atomic>
#include <mutex>
#include <utility>


using namespace ulmo;

namespace {

// The process names' list and the controller's item in it.
constexpr sLONG kProcessNameList = 170;
constexpr sLONG kControllerNameItem = 7;
constexpr const char kDefaultProcessName[] = "Timer Process";
// How long a loop's turn lasts when no event came. The turn sleeps rather than waiting for
// an event: a process waiting for events lets the main task wait for the window server's,
// which would hold up the processes that sleep between their own turns.
constexpr sLONG kTurnMilliseconds = 100;

// Changed by the loop's stop and the controller's kill: the turn's sleep ends at once.
std::atomic<sLONG> sTurnStamp{ 0 };
VWaitPoint sTurnPoint;

void EndTurnSleep()
{
	sTurnStamp.fetch_add(1);
	sTurnPoint.Notify();
}

// The process's next event, without waiting; the turn's sleep when none came. inSeen is the
// turn stamp read before the loop last looked at its flags.
bool TakeEventOrSleep(VQzScheduler* inScheduler, sLONG inSeen)
{
	VSystemEvent event;
	if (inScheduler->GetNextProcessEvent(0, event))
		return true;
	(void)sTurnPoint.WaitWhileEqual(sTurnStamp, inSeen, kTurnMilliseconds);
	return false;
}

// Set right after the process is started, cleared when it ends; only the controller's
// process deletes the object.
std::atomic<VQzControllerTask*> sController{ nullptr };
std::mutex sControllerMutex;

bool HasPassed(uLONG inNow, uLONG inDue)
{
	return sLONG(inNow - inDue) >= 0;
}

void LogControllerEvent(const std::string& inText)
{
	VRefPtr<ILogger> logger = VProcess::Get() ? VProcess::Get()->GetLogger() : VRefPtr<ILogger>();
	if (!logger)
		return;
	VString text;
	text.FromUTF8(inText);
	logger->LogMessage(4, text);
}

void WashManagerOf(const ISpecialFolderDatabase* inDatabase)
{
	if (VQzPictureManager* manager = inDatabase ? inDatabase->GetPictureManager() : nullptr)
		manager->AutoWash();
}

bool IsProcessAlive(sLONG inNumber)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	return process && process->GetTask()->GetState() < TS_DEAD;
}

// The client's UUID and the server's clock offset of a remote application (none otherwise).
std::pair<VUUID, sLONG8> ClientOfDatabase(VQzDatabase* inDatabase)
{
	auto* application = dynamic_cast<VQzDatabase_application_impl*>(inDatabase);
	IRemoteStructureSession* session = application ? application->GetRemoteSession() : nullptr;
	if (!session)
		return { VUUID(false), 0 };
	return { session->GetClientUUID(), session->GetServerTimeDifference() };
}

// The application's receiver of critical network errors: the controller.
class VControllerCriticalError : public ICriticalError {
public:
	sLONG ReportCriticalError(VError inError) override
	{
		if (VQzControllerTask::PostCriticalNetError(inError))
			return 1;
		return VNoCriticalErrorReceiver().ReportCriticalError(inError);
	}
};

[[maybe_unused]] const bool sCriticalErrorReceiverInstalled = [] {
	static VControllerCriticalError sReceiver;
	CriticalErrorSlot().Install(&sReceiver);
	return true;
}();

} // namespace

VQzControllerTask::VQzControllerTask(uLONG inNow)
	: fNextCacheClean(inNow + kCacheCleanTicks)
	, fNextStructureCheck(inNow + kStructureCheckTicks)
	, fShutdownProgress(false, true, [] { return VQzCoreApplication::IsInBackgroundFlag(); })
{}

bool VQzControllerTask::StartControllerTask()
{
	std::lock_guard<std::mutex> lock(sControllerMutex);
	if (sController.load())
		return true;
	VString name;
	if (!GetListStringOrId(kProcessNameList, kControllerNameItem, name) || name.IsEmpty())
		name = VString(kDefaultProcessName);
	auto* controller = new VQzControllerTask(VSystem::GetCurrentTicks());
	const sLONG number = NewLanguageProcess([controller](VQzTask* inProcess, IRefCountable*) { controller->Main(inProcess); }, 0, name, kProcessType, 0, nullptr);
	if (number <= 0) {
		delete controller;
		return false;
	}
	controller->fProcessNumber = number;
	sController.store(controller);
	return true;
}

sLONG VQzControllerTask::GetControllerProcessNumber()
{
	std::lock_guard<std::mutex> lock(sControllerMutex);
	VQzControllerTask* controller = sController.load();
	return controller ? controller->fProcessNumber : -1;
}

void VQzControllerTask::KillControllerTask(sLONG inWaitMs)
{
	const sLONG number = GetControllerProcessNumber();
	if (number <= 0)
		return;
	KillProcess(number);
	EndTurnSleep();
	VQzTask* current = GetCurrentCooperativeProcess();
	if (inWaitMs == 0 || (current && current->GetNumber() == number))
		return;
	const sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(double(inWaitMs) * 60 / 1000);
	auto waiting = [number, end] { return IsProcessAlive(number) && VQzScheduler::Now() < end; };
	if (current)
		while (waiting())
			VTask::Sleep(10);
	else if (VQzScheduler* scheduler = VQzScheduler::Get())
		scheduler->RunWhile(waiting);
	// A process killed before it ran never reached its end, which forgets the controller.
	std::lock_guard<std::mutex> lock(sControllerMutex);
	VQzControllerTask* controller = sController.load();
	if (controller && controller->fProcessNumber == number && !IsProcessAlive(number)) {
		sController.store(nullptr);
		delete controller;
	}
}

void VQzControllerTask::StartConnectionLoop()
{
	std::lock_guard<std::mutex> lock(sControllerMutex);
	if (VQzControllerTask* controller = sController.load()) {
		// Changes made from now on are the ones the structure check sees.
		if (VQzDatabase* database = VQzDatabase::GetHostDatabase()) {
			controller->fStructureStamp = database->GetSourceCodeStamp();
			controller->fStructureStampSeen = true;
		}
		controller->fLoopActive.store(true);
		controller->fRunning.store(true);
	}
	EndTurnSleep();
}

void VQzControllerTask::StopConnectionLoop()
{
	sLONG number = -1;
	{
		std::lock_guard<std::mutex> lock(sControllerMutex);
		VQzControllerTask* controller = sController.load();
		if (!controller)
			return;
		controller->fRunning.store(false);
		number = controller->fProcessNumber;
	}
	EndTurnSleep();
	// The loop's own end clears its flag; a controller that is gone has none to clear.
	auto looping = [number] {
		std::lock_guard<std::mutex> lock(sControllerMutex);
		VQzControllerTask* controller = sController.load();
		return controller && controller->fLoopActive.load() && IsProcessAlive(number);
	};
	if (GetCurrentCooperativeProcess())
		while (looping())
			VTask::Sleep(10);
	else if (VQzScheduler* scheduler = VQzScheduler::Get())
		scheduler->RunWhile(looping);
}

bool VQzControllerTask::PostCriticalNetError(VError inError)
{
	std::lock_guard<std::mutex> lock(sControllerMutex);
	VQzControllerTask* controller = sController.load();
	if (!controller)
		return false;
	std::lock_guard<std::mutex> errors(controller->fErrorsMutex);
	controller->fPendingCriticalErrors.push_back(inError);
	return true;
}

sLONG VQzControllerTask::GetCacheCleanCount()
{
	std::lock_guard<std::mutex> lock(sControllerMutex);
	VQzControllerTask* controller = sController.load();
	return controller ? controller->CountCacheCleans() : 0;
}

sLONG VQzControllerTask::GetCriticalErrorCount()
{
	std::lock_guard<std::mutex> lock(sControllerMutex);
	VQzControllerTask* controller = sController.load();
	return controller ? controller->CountCriticalErrors() : 0;
}

sLONG VQzControllerTask::GetStructureChangeCount()
{
	std::lock_guard<std::mutex> lock(sControllerMutex);
	VQzControllerTask* controller = sController.load();
	return controller ? controller->CountStructureChanges() : 0;
}

VString VQzControllerTask::GetShownShutdownNotice()
{
	std::lock_guard<std::mutex> lock(sControllerMutex);
	VQzControllerTask* controller = sController.load();
	return controller ? controller->fShownShutdownText : VString();
}

void VQzControllerTask::Main(VQzTask*)
{
	// The loop is active from StartConnectionLoop until this process has seen it stopped, so
	// StopConnectionLoop never waits for a loop that will not run, nor misses one that runs.
	auto settle = [this] {
		std::lock_guard<std::mutex> lock(sControllerMutex);
		if (!fRunning.load())
			fLoopActive.store(false);
		return fRunning.load();
	};
	while (!VTask::GetCurrent()->IsDying()) {
		if (settle()) {
			RunConnectionLoop();
			(void)settle();
		} else {
			RunIdleLoop();
		}
	}
	{
		std::lock_guard<std::mutex> lock(sControllerMutex);
		sController.store(nullptr);
	}
	delete this;
}

void VQzControllerTask::RunIdleLoop()
{
	VQzScheduler* scheduler = VQzScheduler::Get();
	for (;;) {
		const sLONG seen = sTurnStamp.load();
		if (VTask::GetCurrent()->IsDying() || fRunning.load())
			break;
		(void)TakeEventOrSleep(scheduler, seen);
	}
}

void VQzControllerTask::RunConnectionLoop()
{
	VQzScheduler* scheduler = VQzScheduler::Get();
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// A server's shutdown notices reach this process as messages, taken with its events.
	VQzDatabase::NotificationSignal* shutdownNotices = nullptr;
	if (database && !database->IsLocal()) {
		database->AddNamedSignal(VString(kServerShutdownKind));
		shutdownNotices = database->FindNamedSignal(VString(kServerShutdownKind));
		shutdownNotices->Connect(this, VTask::GetCurrent(), [this](VQzDatabase* inDatabase, const VRefPtr<VValueBag>& inNotice) {
			if (!inNotice)
				return;
			auto [client, offset] = ClientOfDatabase(inDatabase);
			(void)OnServerShutdownNotice(*inNotice, client, offset);
		});
	}
	fCriticalError.store(false);
	for (;;) {
		const sLONG seen = sTurnStamp.load();
		if (VTask::GetCurrent()->IsDying() || !fRunning.load())
			break;
		if (TakeEventOrSleep(scheduler, seen) || !fRunning.load())
			continue;
		TakeCriticalErrors();
		if (!fCriticalError.load())
			RunPeriodicDuties(database, VSystem::GetCurrentTicks());
	}
	if (shutdownNotices)
		shutdownNotices->Disconnect(this);
	// What the loop's database did not take is not the next one's.
	std::lock_guard<std::mutex> lock(fErrorsMutex);
	fPendingCriticalErrors.clear();
}

void VQzControllerTask::TakeCriticalErrors()
{
	std::deque<VError> errors;
	{
		std::lock_guard<std::mutex> lock(fErrorsMutex);
		errors.swap(fPendingCriticalErrors);
	}
	for (VError error : errors)
		OnCriticalNetError(error);
}

void VQzControllerTask::OnCriticalNetError(VError inError)
{
	if (fHandlingError || fCriticalError.load())
		return;
	fCriticalError.store(true);
	fCriticalErrors.fetch_add(1);
	fHandlingError = true;
	if (VQzDatabase* database = VQzDatabase::GetHostDatabase())
		database->SetConnectionLost(true);
	ShowCriticalNetError(inError);
	fHandlingError = false;
}

void VQzControllerTask::RunPeriodicDuties(VQzDatabase* inDatabase, uLONG inNow)
{
	// The scheduled backups: the periodic check keeps its own pace and its one process.
	RunBackupCheckTurn();
	if (HasPassed(inNow, fNextCacheClean)) {
		CleanPictureCaches(inDatabase);
		fNextCacheClean = inNow + kCacheCleanTicks;
	}
	if (HasPassed(inNow, fNextStructureCheck)) {
		CheckStructure(inDatabase);
		fNextStructureCheck = inNow + kStructureCheckTicks;
	}
}

void VQzControllerTask::CleanPictureCaches(VQzDatabase* inDatabase)
{
	if (inDatabase) {
		WashManagerOf(inDatabase);
		for (sLONG i = 1; i <= inDatabase->CountComponents(); ++i)
			WashManagerOf(inDatabase->GetComponent(i));
	}
	WashManagerOf(VQzDatabase_dialqz::Get());
	fCacheCleans.fetch_add(1);
}

void VQzControllerTask::CheckStructure(VQzDatabase* inDatabase)
{
	if (!inDatabase)
		return;
	const sLONG stamp = inDatabase->GetSourceCodeStamp();
	if (fStructureStampSeen && stamp != fStructureStamp) {
		fStructureChanges.fetch_add(1);
		LogControllerEvent("Qz controller task, the structure changed");
	}
	fStructureStamp = stamp;
	fStructureStampSeen = true;
}

VShutdownNoticeDecision VQzControllerTask::OnServerShutdownNotice(const VValueBag& inNotice, const VUUID& inClientUUID, sLONG8 inServerClockOffsetMs)
{
	VShutdownNoticeDecision decision = DecideShutdownNotice(inNotice, inClientUUID, inServerClockOffsetMs, VTime::Now(), VQzCoreApplication::IsQuitting());
	switch (decision.fAction) {
		case EShutdownNoticeAction::kWithdraw:
			if (!fShownShutdownText.IsEmpty())
				LogControllerEvent("Qz controller task, the server's shutdown was canceled");
			fShownShutdownText.Clear();
			fShutdownProgress.End();
			break;
		case EShutdownNoticeAction::kShow:
			fShownShutdownText = decision.fText;
			LogControllerEvent("Qz controller task, " + decision.fText.ToUTF8());
			(void)fShutdownProgress.Progress(decision.fShutdownTime.IsNull() ? nullptr : &decision.fShutdownTime, decision.fUserCount, decision.fText);
			break;
		case EShutdownNoticeAction::kQuit:
			fShownShutdownText.Clear();
			fShutdownProgress.End();
			LogControllerEvent("Qz controller task, the server shuts down: the application quits");
			if (VQzCoreApplication* application = VQzCoreApplication::Get())
				application->RequestQuit();
			break;
		case EShutdownNoticeAction::kIgnore:
			break;
	}
	return decision;
}
