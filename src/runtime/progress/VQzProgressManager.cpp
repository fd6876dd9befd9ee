/*
 * Queues announced sessions, opens dialogs for them and keeps those dialogs in step until the
 * sessions end. Register only appends to fPending under the lock; Idle moves the entries to
 * fWaiting and opens what is due, so dialog work stays out of the announcing task. Each dialog has
 * a delegate that copies the indicator's levels into form variables and remembers the session
 * version it was opened for. A different version means the session is over, and the dialog is
 * cancelled. Closing comes back through DialogClosed, which takes the dialog out of fDialogs.
 */
#include "runtime/progress/VQzProgressManager.h"

#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "runtime/progress/VQzProgressIndicator.h"

#include <algorithm>
#include <atomic>
#include <limits>

using namespace ulmo;

namespace {

// Atomic because indicators reach the manager from any task.
std::atomic<VQzProgressManager*> sManager{ nullptr };

// How long a delayed dialog waits for its session to end, in milliseconds.
constexpr uLONG kDialogDelay = 3000;
// The least time between two idle passes run by the work's progress, in milliseconds.
constexpr uLONG kWorkPumpInterval = 100;
// The dialog refreshes once a second.
constexpr sLONG kRefreshTicks = 60;
constexpr sLONG kPlacementMargin = 10;
constexpr sLONG kPlacementStep = 20;
constexpr sLONG kCoverSlack = 5;
constexpr sLONG kMaxPlacementTries = 1000;
// Window types of the dialog.
constexpr sLONG kModalDialogWindow = 1;
constexpr sLONG kFloatingDialogWindow = 4;

bool CanInterruptInnermost(const VProgressSessionInfo& inInfo)
{
	// Only the deepest level counts; without one the answer is no.
	const VProgressIndicatorInfo* innermost = inInfo.GetInfo(inInfo.GetInfoCount() - 1);
	return innermost && innermost->fCanInterrupt;
}

} // namespace

// --- Delegate

VQzProgressIndicatorDelegate::VQzProgressIndicatorDelegate(VQzProgressIndicator* inIndicator, sLONG inVersion)
	: fType(inIndicator->GetProgressType())
	, fIndicator(inIndicator)
	, fVersion(inVersion)
	, fRedrawAtTick(inIndicator->HasFlag(kProgressRedrawAtTick))
	, fUserMayInterrupt(ProgressDialogsSlot().Get().MayCurrentUserInterrupt())
{
}

// Gives the form variables a starting state with no levels; Refresh later sets the button again
// from the live session.
void VQzProgressIndicatorDelegate::OnDialogCreated(IProgressDialog* inDialog)
{
	inDialog->SetLong(VString("bCancel"), 0);
	inDialog->SetLong(VString("cadran_W_Number"), 0);
	inDialog->SetLong(VString("cadran_W_Mode"), fType == kProgressThermometers ? 1 : 2);
	inDialog->SetLong(VString("cadran_W_ShowButton"), fIndicator->HasFlag(kProgressNotInterruptible) ? 0 : 1);
}

void VQzProgressIndicatorDelegate::OnFormLoaded(IProgressDialog* inDialog)
{
	for (size_t i = 0; i < 3; ++i) {
		inDialog->SetText(VString(kProgressLevelNames[i].fCounter), VString());
		inDialog->SetText(VString(kProgressLevelNames[i].fMessage), VString());
		inDialog->SetLong(VString(kProgressLevelNames[i].fValue), 0);
		// Remembered per level, because a form may have fewer than three thermometers and
		// UpdateLevel must not address a missing one.
		fThermometers[i] = fType == kProgressThermometers && inDialog->HasObject(VString(kProgressLevelNames[i].fThermometer));
	}
	inDialog->SetWindowTitle(fIndicator->GetTitle());
	// Filled before the window is placed and the timer started, so the first values do not wait
	// for a tick.
	Refresh(inDialog);
	if (VQzProgressManager* manager = VQzProgressManager::Get())
		inDialog->MoveWindowTo(manager->PlaceDialog(inDialog, fIndicator->GetFlags()));
	inDialog->SetTimer(kRefreshTicks);
}

void VQzProgressIndicatorDelegate::OnTimer(IProgressDialog* inDialog)
{
	// The indicator may already run another session; its levels must not appear in a dialog opened
	// for an earlier one.
	if (fIndicator->GetSessionVersion() == fVersion) {
		Refresh(inDialog);
		if (fRedrawAtTick)
			inDialog->RequestUpdate();
	} else {
		inDialog->SetTimer(0);
		inDialog->Cancel();
	}
}

void VQzProgressIndicatorDelegate::OnObjectCommand(IProgressDialog*, const VString& inObject)
{
	if (!inObject.EqualToStringRaw(VString("bCancel")) || fIndicator->HasFlag(kProgressNotInterruptible))
		return;
	// Asks for the levels afresh: the innermost one may have changed since the button was last
	// updated.
	VProgressSessionInfo info;
	if (fIndicator->GetProgressInfo(info) && CanInterruptInnermost(info))
		fIndicator->UserAbort();
}

void VQzProgressIndicatorDelegate::OnDialogClosed(IProgressDialog* inDialog)
{
	if (VQzProgressManager* manager = VQzProgressManager::Get())
		manager->DialogClosed(inDialog);
}

// Halves both numbers together, so their ratio holds apart from rounding. A maximum of
// 6,000,000,000 with value 3,000,000,000 takes two halvings and becomes 1,500,000,000 with
// 750,000,000.
void VQzProgressIndicatorDelegate::ScaleProgressRange(sLONG8& ioMaximum, sLONG8& ioValue)
{
	if (ioMaximum < 0)
		return;
	while (ioMaximum > std::numeric_limits<sLONG>::max()) {
		ioMaximum >>= 1;
		ioValue >>= 1;
	}
}

// Needs both the session's consent and the absence of the not-interruptible flag. The user's right
// counts only with kProgressNeedsInterruptRight, and was read once, when the delegate was made.
void VQzProgressIndicatorDelegate::UpdateStopButton(IProgressDialog* inDialog, bool inCanInterrupt)
{
	bool show = inCanInterrupt && !fIndicator->HasFlag(kProgressNotInterruptible);
	if (fIndicator->HasFlag(kProgressNeedsInterruptRight))
		show = show && fUserMayInterrupt;
	inDialog->SetLong(VString("cadran_W_ShowButton"), show ? 1 : 0);
}

// Compares the session's levels with the last ones shown and writes only the differences. The form
// is asked to redraw only when the number of levels or the right to interrupt changes; otherwise
// just the variables of changed levels are set. If the indicator gives no information, the dialog
// keeps what it shows.
void VQzProgressIndicatorDelegate::Refresh(IProgressDialog* inDialog)
{
	VProgressSessionInfo info;
	if (!fIndicator->GetProgressInfo(info) || (fShownAny && info == fShown))
		return;
	const sLONG count = info.GetInfoCount();
	const sLONG shownCount = fShownAny ? fShown.GetInfoCount() : 0;
	const sLONG8 hideFirst = fIndicator->HasFlag(kProgressHideFirstLevel) ? 1 : 0;
	const bool canInterrupt = CanInterruptInnermost(info);
	if (count == shownCount) {
		if (canInterrupt != CanInterruptInnermost(fShown)) {
			UpdateStopButton(inDialog, canInterrupt);
			inDialog->SetLong(VString("Cadran_W_HideFirst"), hideFirst);
			inDialog->SetLong(VString("cadran_W_Number"), count);
			inDialog->RequestUpdate();
		}
	} else {
		// With no level left there is nothing to judge by, so the button stays as it was.
		if (count != 0)
			UpdateStopButton(inDialog, canInterrupt);
		inDialog->SetLong(VString("cadran_W_Number"), count);
		inDialog->SetLong(VString("Cadran_W_HideFirst"), hideFirst);
		inDialog->RequestUpdate();
	}
	for (sLONG level = 0; level < count; ++level) {
		const VProgressIndicatorInfo* shown = fShownAny ? fShown.GetInfo(level) : nullptr;
		if (!shown || !(*shown == *info.GetInfo(level)))
			UpdateLevel(inDialog, level, *info.GetInfo(level));
	}
	// Stored last, since the comparisons above need the previous state.
	fShown = info;
	fShownAny = true;
}

void VQzProgressIndicatorDelegate::UpdateLevel(IProgressDialog* inDialog, sLONG inLevel, const VProgressIndicatorInfo& inInfo)
{
	// The form has names for levels 0 to 2; deeper ones are not shown.
	if (inLevel > 2)
		return;
	const VProgressLevelNames& names = kProgressLevelNames[inLevel];
	sLONG8 maximum = inInfo.fMax;
	sLONG8 value = inInfo.fValue;
	// Comes before the cast to sLONG below, which would cut off a larger maximum. An unknown
	// maximum of -1 passes through unchanged and selects the indeterminate thermometer.
	ScaleProgressRange(maximum, value);
	if (fType == kProgressThermometers) {
		if (fThermometers[inLevel]) {
			if (maximum == -1)
				inDialog->SetThermometer(VString(names.fThermometer), true, 0);
			else {
				inDialog->SetThermometer(VString(names.fThermometer), false, sLONG(maximum));
				inDialog->SetLong(VString(names.fValue), value);
			}
		} else if (maximum != -1)
			inDialog->SetLong(VString(names.fValue), value);
	} else {
		VString counter;
		counter.FromLong8(value);
		inDialog->SetText(VString(names.fCounter), counter);
		inDialog->SetLong(VString(names.fValue), value);
	}
	inDialog->SetText(VString(names.fMessage), inInfo.fMessage);
}

// --- Manager

VQzProgressManager::VQzProgressManager()
	: fClock([] { return VSystem::GetTickCount(); })
{}

VQzProgressManager::~VQzProgressManager()
{
	// Empties the slot only if it holds this manager, so destroying a separate instance leaves the
	// program's one in place.
	VQzProgressManager* self = this;
	sManager.compare_exchange_strong(self, nullptr);
}

VQzProgressManager* VQzProgressManager::Get() { return sManager.load(); }

// May run on any task. The entry holds a reference to the indicator and the current version; its
// tick stays 0 until Idle takes it over. After Reset, announcements are dropped.
void VQzProgressManager::Register(VQzProgressIndicator* inIndicator)
{
	StLocker<VCriticalSection> lock(fLock);
	if (fEnabled)
		fPending.push_back({ VRefPtr<VQzProgressIndicator>(inIndicator), inIndicator->GetSessionVersion(), 0 });
}

void VQzProgressManager::Idle()
{
	// Work done while a dialog opens or refreshes can report progress and lead back here; the flag
	// stops that nested pass.
	if (fInIdle || !ProgressDialogsSlot().Get().AreInternalDialogsOpen())
		return;
	fInIdle = true;
	// Clears the flag however the pass ends, also by an exception.
	struct Leave {
		bool& fFlag;
		~Leave() { fFlag = false; }
	} leave{ fInIdle };
	if (!fDialogs.empty())
		RefreshDialogs();
	const uLONG now = fClock();
	{
		// Held only while the entries move, so announcing tasks never wait for a dialog to open.
		// The delay counts from this pass, not from the start of the session.
		StLocker<VCriticalSection> lock(fLock);
		for (Entry& entry : fPending) {
			entry.fTick = now;
			fWaiting.push_back(std::move(entry));
		}
		fPending.clear();
	}
	// The loop puts delayed entries back into fWaiting, so it must walk a separate list.
	std::vector<Entry> waiting;
	waiting.swap(fWaiting);
	for (Entry& entry : waiting) {
		VQzProgressIndicator* indicator = entry.fIndicator.Get();
		if (indicator->GetSessionVersion() != entry.fVersion)
			continue; // over before its turn: no dialog
		// The unsigned difference survives the clock's return to 0: an entry taken 296 ms before
		// the wrap and looked at 1704 ms after it has waited 2000 ms, and stays.
		if (indicator->HasFlag(kProgressDelayedDialog) && uLONG(now - entry.fTick) < kDialogDelay) {
			fWaiting.push_back(std::move(entry));
			continue;
		}
		ShowDialog(indicator, entry.fVersion);
	}
	// The task that runs the dialogs may be waiting on work that dispatches no event (a method
	// waiting for an index build): what they drew reaches the screen, and their clicks them.
	if (!fDialogs.empty())
		ProgressDialogsSlot().Get().ShowDrawnDialogs();
}

void VQzProgressManager::WorkProgressed()
{
	// The dialogs' windows belong to the main thread: its task and the processes' fibers.
	if (!VTask::GetCurrent()->IsCooperative() || fInIdle)
		return;
	const uLONG now = fClock();
	// Without fPumped, a first call at clock value 40 would be taken for one 40 ms after a pass at
	// 0 and be held back.
	if (fPumped && uLONG(now - fLastPump) < kWorkPumpInterval)
		return;
	fPumped = true;
	fLastPump = now;
	Idle();
}

void VQzProgressManager::ShowDialog(VQzProgressIndicator* inIndicator, sLONG inVersion)
{
	IProgressDialogs& dialogs = ProgressDialogsSlot().Get();
	if (!dialogs.AreInternalDialogsOpen() || inIndicator->GetSessionVersion() != inVersion)
		return;
	// One dialog per session: the same indicator gets another only under a new version.
	for (const auto& dialog : fDialogs) {
		if (dialog && dialog->GetDelegate()->GetIndicator() == inIndicator && dialog->GetDelegate()->GetVersion() == inVersion)
			return;
	}
	VRefPtr<VQzProgressIndicatorDelegate> delegate(new VQzProgressIndicatorDelegate(inIndicator, inVersion), false);
	VRefPtr<IProgressDialog> dialog(dialogs.OpenInternalDialog(inIndicator->GetDialogName(), delegate.Get()), false);
	if (!dialog)
		return; // the session runs without dialog
	// Listed before it opens, so that DialogClosed can find it if it closes during the opening.
	fDialogs.push_back(dialog);
	dialog->GotoPage(inIndicator->GetDialogStartPage());
	dialog->OpenDefault(inIndicator->HasFlag(kProgressModalWindow) ? kModalDialogWindow : kFloatingDialogWindow);
}

void VQzProgressManager::RefreshDialogs()
{
	// Makes DialogClosed empty a slot instead of erasing it, so the index stays valid while
	// dialogs close inside the loop. The empty slots are removed at the end.
	fRefreshing = true;
	for (size_t i = 0; i < fDialogs.size(); ++i) {
		VRefPtr<IProgressDialog> dialog = fDialogs[i]; // kept while it closes
		if (!dialog)
			continue;
		VQzProgressIndicatorDelegate* delegate = dialog->GetDelegate();
		if (delegate && delegate->GetIndicator()->GetSessionVersion() != delegate->GetVersion())
			dialog->Cancel();
		// Cancel may have closed the dialog and emptied its slot; then it gets no idle call.
		if (fDialogs[i] && dialog->HasWindow())
			dialog->Idle();
	}
	fRefreshing = false;
	std::erase_if(fDialogs, [](const VRefPtr<IProgressDialog>& inDialog) { return !inDialog; });
}

void VQzProgressManager::DialogClosed(IProgressDialog* inDialog)
{
	for (auto& dialog : fDialogs) {
		if (dialog.Get() == inDialog)
			dialog = nullptr;
	}
	if (!fRefreshing)
		std::erase_if(fDialogs, [](const VRefPtr<IProgressDialog>& inDialog) { return !inDialog; });
}

size_t VQzProgressManager::CountOpenDialogs() const
{
	return size_t(std::count_if(fDialogs.begin(), fDialogs.end(), [](const VRefPtr<IProgressDialog>& inDialog) { return bool(inDialog); }));
}

void VQzProgressManager::CloseDialogs()
{
	{
		// The lock guards fPending alone; the other lists belong to the task that runs the
		// dialogs.
		StLocker<VCriticalSection> lock(fLock);
		fPending.clear();
	}
	fWaiting.clear();
	std::vector<VRefPtr<IProgressDialog>> dialogs;
	// With fDialogs empty, a DialogClosed call caused by Close cannot alter the list being walked.
	dialogs.swap(fDialogs);
	if (ProgressDialogsSlot().Get().AreInternalDialogsOpen()) {
		for (auto& dialog : dialogs) {
			if (dialog)
				dialog->Close();
		}
	}
}

// Drops all entries and dialog references without calling Close, and refuses later announcements.
// The lists are declared before the lock, so they are destroyed after it is released, and
// destructors that run then do not hold it.
void VQzProgressManager::Reset()
{
	std::vector<Entry> pending, waiting;
	std::vector<VRefPtr<IProgressDialog>> dialogs; // released outside the lock
	StLocker<VCriticalSection> lock(fLock);
	fEnabled = false;
	pending.swap(fPending);
	waiting.swap(fWaiting);
	dialogs.swap(fDialogs);
}

// Tries the corner named by the flags, or the centre, then moves in steps of 20 until no other
// dialog is covered. For a 400 by 200 dialog at the bottom left of a 1920 by 1080 screen the first
// place is left 10, top 870, the next left 30, top 850.
VProgressRect VQzProgressManager::PlaceDialog(IProgressDialog* inDialog, sLONG inFlags) const
{
	const VProgressRect screen = ProgressDialogsSlot().Get().GetMainScreenRect();
	const VProgressRect frame = inDialog->GetWindowFrame();
	const sLONG width = frame.Width();
	const sLONG height = frame.Height();
	// Alignment of the first placement flag found; centred without one.
	enum {
		kStart,
		kCentre,
		kEnd
	} horizontal = kCentre,
	  vertical = kCentre;
	sLONG dx = kPlacementStep, dy = kPlacementStep;
	// The order of the tests decides between several flags: 0x81 gives bottom left.
	if (inFlags & kProgressBottomLeft) {
		horizontal = kStart, vertical = kEnd, dx = kPlacementStep, dy = -kPlacementStep;
	} else if (inFlags & kProgressTopRight) {
		horizontal = kEnd, vertical = kStart, dx = -kPlacementStep, dy = kPlacementStep;
	} else if (inFlags & kProgressBottomRight) {
		horizontal = kEnd, vertical = kEnd, dx = -kPlacementStep, dy = -kPlacementStep;
	} else if (inFlags & kProgressTopLeft) {
		horizontal = kStart, vertical = kStart;
	}
	const sLONG margin = horizontal == kCentre ? 0 : kPlacementMargin;
	auto place = [&](sLONG inVerticalMargin) {
		VProgressRect placed;
		placed.fLeft = horizontal == kStart ? screen.fLeft + margin
			: horizontal == kEnd            ? screen.fRight - margin - width
											: screen.fLeft + (screen.Width() - width) / 2;
		placed.fTop = vertical == kStart ? screen.fTop + inVerticalMargin
			: vertical == kEnd           ? screen.fBottom - inVerticalMargin - height
										 : screen.fTop + (screen.Height() - height) / 2;
		placed.fRight = placed.fLeft + width;
		placed.fBottom = placed.fTop + height;
		return placed;
	};
	sLONG verticalMargin = margin;
	const VProgressRect first = place(verticalMargin);
	VProgressRect candidate = first;
	for (sLONG tries = 0; tries < kMaxPlacementTries; ++tries) {
		VProgressRect grown{ candidate.fLeft - kCoverSlack, candidate.fTop - kCoverSlack, candidate.fRight + kCoverSlack, candidate.fBottom + kCoverSlack };
		// Covered means that the other window's whole frame lies within the candidate grown by 5
		// on each side. With equal sizes, an offset of 4 counts as covered and one step of 20 does
		// not.
		bool covers = std::any_of(fDialogs.begin(), fDialogs.end(), [&](const VRefPtr<IProgressDialog>& inOther) { return inOther && inOther.Get() != inDialog && inOther->HasWindow() && grown.Contains(inOther->GetWindowFrame()); });
		if (!covers)
			return candidate;
		candidate = { candidate.fLeft + dx, candidate.fTop + dy, candidate.fRight + dx, candidate.fBottom + dy };
		if (!screen.Contains(candidate)) {
			// The diagonal has left the screen, so a new one starts at the same edge with the
			// vertical margin raised, 10 to 30 to 50. A centred dialog ignores that margin and
			// starts again at the centre, so the limit on tries ends its search.
			verticalMargin += kPlacementStep;
			candidate = place(verticalMargin);
			if (!screen.Contains(candidate))
				return first;
		}
	}
	return first;
}

// --- The program's manager

void CreateProgressManager()
{
	// An existing manager is kept with its state, even after a reset; a fresh one needs
	// DeleteProgressManager first.
	if (!sManager.load())
		sManager.store(new VQzProgressManager);
}

// The slot is emptied before the destructor runs, so Get gives null meanwhile.
void DeleteProgressManager() { delete sManager.exchange(nullptr); }

void ResetProgressManager()
{
	if (VQzProgressManager* manager = sManager.load())
		manager->Reset();
}

bool IsProgressManagerValid() { return sManager.load() != nullptr; }

void RegisterProgressIndicator(VQzProgressIndicator* inIndicator)
{
	if (VQzProgressManager* manager = sManager.load(); manager && inIndicator)
		manager->Register(inIndicator);
}

void ProgressManagerIdle()
{
	if (VQzProgressManager* manager = sManager.load())
		manager->Idle();
}

void ProgressManagerWorkProgressed()
{
	if (VQzProgressManager* manager = sManager.load())
		manager->WorkProgressed();
}

void CloseProgressDialogs()
{
	if (VQzProgressManager* manager = sManager.load())
		manager->CloseDialogs();
}
