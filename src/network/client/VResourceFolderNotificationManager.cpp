/*
 * Keeps a client's copy of its server's Resources folder up to date. Notices from the server
 * arrive through database signals and only raise two atomics, a count of pending changes and an
 * approval; Idle, called in the owner's task, turns them into an update, a question to the user or
 * nothing. The update runs in a process or a thread of its own, and Idle follows it by its state,
 * taking the finished one and resetting it for the next run. The task uses the server by
 * reference, so Stop must come before the server goes.
 */
#include "network/client/VResourceFolderNotificationManager.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VSettingsLevels.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "network/client/ResourceFolderNotifications.h"
#include "platform/base/VTask.h"
#include "platform/base/VString.h"
#include "network/server/VSpecialFolderRequests.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <memory>

using namespace ulmo;

namespace {

// The update process: its type and start-up options (own window, database and language
// contexts, the creator waiting for its start).
constexpr sLONG kUpdateProcessType = -10;
constexpr sLONG kUpdateProcessOptions = kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart;
// The indicator of the wait for the server's cache.
constexpr sLONG kUpdateIndicatorKind = 29;
constexpr sLONG kUpdateIndicatorFlags = 32;
constexpr sLONG kConfirmWindowType = 1;

} // namespace

// --- Every database

sLONG VResourceFolderNotificationManager::GetUpdateMode() const
{
	// -1 stands for no override. A database that is not itself an application takes the setting of
	// the host database, and with no application at all the update runs without asking.
	if (sLONG mode = fUpdateModeOverride.load(); mode != -1)
		return mode;
	auto* application = dynamic_cast<VQzDatabase_application_impl*>(fDatabase);
	if (!application)
		application = dynamic_cast<VQzDatabase_application_impl*>(VQzDatabase::GetHostDatabase());
	return application ? application->GetSettingsLevels().GetLong("com.qz/server/network/client_server", "update_resources_folder", kUpdateWithoutAsking) : kUpdateWithoutAsking;
}

// --- The update task

VResourceFolderUpdateTask::~VResourceFolderUpdateTask()
{
	if (fThread.joinable())
		fThread.join();
}

void VResourceFolderUpdateTask::Reset()
{
	int32_t finished = kFinished;
	(void)fState.compare_exchange_strong(finished, kIdle);
}

bool VResourceFolderUpdateTask::Start()
{
	int32_t idle = kIdle;
	// The exchange from idle to started lets a single caller through, so a Start during a run gets
	// false. Once Stop has set its flag, later starts are refused too.
	if (fStopping.load() || !fState.compare_exchange_strong(idle, kStarted))
		return false;
	// Cleared before the run exists: an end signalled by the previous run could otherwise let Stop
	// return while the new one still uses the server.
	fEndEvent.Reset();
	fWakeUpEvent.Reset();
	if (VQzTaskManager::Get()) {
		// The process holds the task until its body returns.
		auto body = [](VQzTask*, IRefCountable* inParameter) { static_cast<VResourceFolderUpdateTask*>(inParameter)->Run(); };
		if (NewLanguageProcess(body, 0, VString(), kUpdateProcessType, kUpdateProcessOptions, this) > 0)
			return true;
	} else {
		// A program that runs no processes (a tool): a thread of its own.
		if (fThread.joinable())
			fThread.join();
		Retain();
		// Assigning to a std::thread that is still joinable terminates the program, which is why
		// the previous run's thread is joined first.
		fThread = std::thread([this] {
			Run();
			Release();
		});
		return true;
	}
	// No process came: back to idle with the approval still set in the manager, so its next Idle
	// tries again.
	fState.store(kIdle);
	return false;
}

bool VResourceFolderUpdateTask::ShouldEnd() const
{
	if (fStopping.load())
		return true;
	VTask* current = VTask::GetCurrent();
	return current && (current->IsDying() || current->GetState() >= TS_DYING);
}

void VResourceFolderUpdateTask::Run()
{
	// A task stopped before its process ran leaves the server alone.
	int32_t started = kStarted;
	if (!fState.compare_exchange_strong(started, kSynchronising)) {
		fEndEvent.Unlock();
		return;
	}
	std::unique_ptr<VQzProgressIndicator, void (*)(VQzProgressIndicator*)> indicator(CreateProgressIndicator(kUpdateIndicatorKind, kUpdateIndicatorFlags), [](VQzProgressIndicator* inIndicator) {
		if (inIndicator)
			inIndicator->Release();
	});
	while (!ShouldEnd()) {
		fState.store(kSynchronising);
		bool busy = false;
		if (fServer.UpdateResourcesFolder(busy) == 0) {
			// The texts and dialogs read from the copy are read again when they changed.
			if (VQzLocalizationManager* localization = fDatabase ? fDatabase->GetLocalizationManager() : nullptr)
				(void)localization->UpdateIfNeeded();
			fUpdates.fetch_add(1);
			break;
		}
		if (!busy) {
			// Tried again, a while later: a lost connection would fail at once each time.
			fWakeUpEvent.Reset();
			VTask::Yield();
			if (!ShouldEnd())
				(void)fWakeUpEvent.Lock(kRetryWaitMs);
			continue;
		}
		// The server is packing its folder: waited out quietly, or until a new notice.
		VString message;
		(void)LocalizeXliffKeyC("AppCommonBuildresCache", message);
		if (indicator)
			indicator->BeginUndeterminedSession(message, false);
		// The event is reset before the state changes, since WakeUp unlocks it only in
		// kWaitingForServer: a wake-up coming after the store is kept. The stop flag is tested
		// after the reset, and Stop sets the flag before unlocking, so a stop is either seen by
		// ShouldEnd or ends the wait.
		fWakeUpEvent.Reset();
		fState.store(kWaitingForServer);
		VTask::Yield();
		if (!ShouldEnd())
			(void)fWakeUpEvent.Lock(kServerWaitMs);
		VTask::Yield();
		if (indicator)
			indicator->EndSession();
	}
	indicator.reset();
	fState.store(kFinished);
	fEndEvent.Unlock();
}

void VResourceFolderUpdateTask::WakeUp()
{
	if (fState.load() == kWaitingForServer)
		fWakeUpEvent.Unlock();
}

void VResourceFolderUpdateTask::Stop()
{
	fStopping.store(true);
	int32_t started = kStarted;
	// A process that has not begun finds the task finished and touches nothing.
	if (fState.compare_exchange_strong(started, kFinished))
		return;
	fWakeUpEvent.Unlock();
	const int32_t state = fState.load();
	// In these two states a run is under way and will unlock the end event; an idle task has no
	// run to wait for.
	if (state == kSynchronising || state == kWaitingForServer)
		(void)fEndEvent.Lock();
	if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
		fThread.join();
}

// --- A server's client

VResourceFolderNotificationManager_Remote::VResourceFolderNotificationManager_Remote(VQzDatabase* inDatabase, IResourceFolderServer& inServer)
	: VResourceFolderNotificationManager(inDatabase)
	, fServer(inServer)
	, fUpdateTask(new VResourceFolderUpdateTask(inDatabase, inServer), false)
{}

VResourceFolderNotificationManager_Remote::~VResourceFolderNotificationManager_Remote()
{
	// The order matters: the notices end first, then the task, which may call the server until it
	// has stopped, then the dialog, which has this object as its delegate.
	StopListening();
	fUpdateTask->Stop();
	if (fDialog)
		CloseHeldDialog();
}

void VResourceFolderNotificationManager_Remote::CloseHeldDialog()
{
	VQzDialog* dialog = fDialog;
	// Forgotten first, so that an OnDialogClosed raised while the dialog ends would not match and
	// release the reference a second time.
	fDialog = nullptr;
	dialog->DetachDelegate();
	EndDialogInLoop(*dialog, false);
	dialog->Release();
}

void VResourceFolderNotificationManager_Remote::StartListening()
{
	if (!fDatabase || fListening)
		return;
	for (const char* name : { kFolderChangeKind, kFolderUpdatedKind, kFolderForceSyncKind })
		fDatabase->AddNamedSignal(VString(name));
	// Both only count: they run on the reading thread, and Idle does the work.
	fDatabase->FindNamedSignal(VString(kFolderChangeKind))->Connect(this, nullptr, [this](VQzDatabase*, const VRefPtr<VValueBag>& inBag) { OnFolderChange(inBag.Get()); });
	fDatabase->FindNamedSignal(VString(kFolderForceSyncKind))->Connect(this, nullptr, [this](VQzDatabase*, const VRefPtr<VValueBag>&) { OnForceSync(); });
	fListening = true;
}

void VResourceFolderNotificationManager_Remote::StopListening()
{
	if (!fDatabase || !fListening)
		return;
	for (const char* name : { kFolderChangeKind, kFolderForceSyncKind })
		if (VQzDatabase::NotificationSignal* signal = fDatabase->FindNamedSignal(VString(name)))
			signal->Disconnect(this);
	fListening = false;
}

VError VResourceFolderNotificationManager_Remote::NotifyServer(bool inNow)
{
	return fServer.SendFolderChange(VResourceFolderChangeNotification(kFolderKindResources, 0, inNow ? 1 : 0));
}

void VResourceFolderNotificationManager_Remote::OnFolderChange(VValueBag* inBag)
{
	VResourceFolderChangeNotification change;
	// A null bag, one that cannot be read and one for another folder kind count for nothing.
	if (inBag && change.FromBag(*inBag) && change.GetFolderKind() == kFolderKindResources)
		fPendingChanges.fetch_add(1);
}

// One update takes several turns. With mode 1 and two notices, the first turn sees a count of 2
// and only sets the approval; the next starts the task and leaves the count while it synchronises;
// a turn that finds it finished clears both, tells the listeners and makes the task idle.
void VResourceFolderNotificationManager_Remote::Idle()
{
	VResourceFolderUpdateTask& task = *fUpdateTask;
	if (fApproved.load()) {
		if (task.GetState() == VResourceFolderUpdateTask::kIdle) {
			(void)task.Start();
		} else if (task.GetState() == VResourceFolderUpdateTask::kFinished) {
			fPendingChanges.store(0);
			fApproved.store(false);
			NotifyFolderUpdated();
			task.Reset();
		}
	}
	if (fPendingChanges.load() == 0)
		return;
	switch (task.GetState()) {
	case VResourceFolderUpdateTask::kIdle:
		switch (GetUpdateMode()) {
		case kUpdateNever:
			// Only the notices are dropped: a forced update still runs, as the approval is handled
			// above without a look at the mode.
			fPendingChanges.store(0);
			break;
		case kUpdateAsking:
			AskForUpdate();
			break;
		default:
			fApproved.store(true);
			break;
		}
		break;
	case VResourceFolderUpdateTask::kWaitingForServer:
		// The task tries again at once.
		fPendingChanges.store(0);
		task.WakeUp();
		break;
	default:
		break;
	}
}

void VResourceFolderNotificationManager_Remote::AskForUpdate()
{
	if (fDialog)
		return;
	// Without a process that has a language context no dialog opens; the count is untouched, so a
	// later Idle asks again.
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	VQzDialog* dialog = context ? OpenInternalDialogInContext(context, VString("doconfirm"), this, false) : nullptr;
	if (!dialog)
		return;
	VString text;
	(void)LocalizeXliffKeyC("ConfirmUpdateResources", text);
	dialog->SetTextVariable("mess0", text);
	if (LocalizeXliffKeyC("CommonNo", text))
		dialog->SetObjectsTitle("bCancel", false, text);
	if (LocalizeXliffKeyC("CommonYes", text))
		dialog->SetObjectsTitle("bOK", false, text);
	// Fed by the process's loop: the answer comes through the controller's calls.
	fDialog = dialog;
	if (!dialog->OpenDefault(kConfirmWindowType, 0) || !StartDialogInLoop(*dialog, true))
		CloseHeldDialog();
}

void VResourceFolderNotificationManager_Remote::NotifyFolderUpdated()
{
	if (!fDatabase)
		return;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetString("kind", VString(kFolderUpdatedKind));
	fDatabase->DispatchNotificationBag(bag.Get());
}

void VResourceFolderNotificationManager_Remote::OnDialogAccepted(VQzDialog*)
{
	fApproved.store(true);
}

void VResourceFolderNotificationManager_Remote::OnDialogCancelled(VQzDialog*)
{
	fApproved.store(false);
	fPendingChanges.store(0);
}

void VResourceFolderNotificationManager_Remote::OnDialogClosed(VQzDialog* inDialog)
{
	// CloseHeldDialog clears the pointer and releases the dialog itself, so a close that comes
	// through it is ignored here.
	if (inDialog != fDialog)
		return;
	// The dialog's own close: our reference goes with it.
	fDialog = nullptr;
	inDialog->Release();
}
