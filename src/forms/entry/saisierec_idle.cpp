// Idle work between events, and the idle periods: how long a process running forms may wait
// before its next idle pass.

#include "forms/entry/saisierec.h"

#include "forms/actions/VActionStateMessage.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/lists/VFormListContext.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzWorker.h"
#include "runtime/windows/WindowStandIns.h"

#include "platform/base/VSystem.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kDefaultIdlePeriod = 6;

std::vector<saisierec*>& LiveEntries()
{
	static std::vector<saisierec*> sEntries;
	return sEntries;
}

} // namespace

IQzDataEntryContext* FindLiveEntryOfWindow(const VWindow* inWindow)
{
	// The newest first: a run nested in a window suspends the one it replaces.
	const std::vector<saisierec*>& entries = LiveEntries();
	for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
		if ((*entry)->GetWindow() == inWindow && !(*entry)->IsClosed())
			return *entry;
	return nullptr;
}

namespace {

class VLiveEntriesOfWindows : public IWindowEntryContexts {
public:
	IQzDataEntryContext* FindWindowEntryContext(const VWindow* inWindow) override { return FindLiveEntryOfWindow(inWindow); }
};

} // namespace

void RegisterLiveEntry(saisierec* inEntry, bool inLive)
{
	std::vector<saisierec*>& entries = LiveEntries();
	if (inLive) {
		entries.push_back(inEntry);
		// The action states of a window's form are asked through its data-entry context.
		static VLiveEntriesOfWindows sFinder;
		if (!WindowEntryContextsSlot().IsInstalled())
			WindowEntryContextsSlot().Install(&sFinder);
	} else
		entries.erase(std::remove(entries.begin(), entries.end(), inEntry), entries.end());
}

int32_t GreatestCommonDivisor(int32_t inA, int32_t inB)
{
	while (inB != 0) {
		const int32_t rest = inA % inB;
		inA = inB;
		inB = rest;
	}
	return inA;
}

void AccumulateTickPeriod(int32_t& ioAccumulator, int32_t inPeriod)
{
	if (inPeriod == -1)
		ioAccumulator = 0;
	else if (inPeriod > 0 && ioAccumulator != 0)
		ioAccumulator = GreatestCommonDivisor(inPeriod, ioAccumulator % inPeriod);
}

int32_t saisierec::CommonTimerPeriod(int32_t inPeriod) const
{
	if (!fInputAllowed || !fContext)
		return inPeriod;
	FormHeaderRecord* form = GetFormHeader(fContext->GetFormRecord());
	if (form && IsEventInSet(form->fEvents, 27))
		AccumulateTickPeriod(inPeriod, fContext->GetTimerPeriod());
	return inPeriod;
}

int32_t saisierec::GetIdlePeriod() const
{
	if (fTracked || fMovingWindow)
		return 1;
	if (fHasPendingFocus || !fPendingMessages.empty())
		return 0;
	return CommonTimerPeriod(kDefaultIdlePeriod);
}

int32_t GetIdlePeriod()
{
	const std::vector<saisierec*>& entries = LiveEntries();
	if (entries.empty())
		return kDefaultIdlePeriod;
	int32_t period = 0;
	bool first = true;
	for (const saisierec* entry : entries) {
		const int32_t own = entry->GetIdlePeriod();
		if (own == 0)
			return 0;
		period = first ? own : GreatestCommonDivisor(period, own);
		first = false;
	}
	return period;
}

bool saisierec::IsTimerDue()
{
	return fContext && fContext->IsTimerDue(VSystem::GetCurrentTicks());
}

void saisierec::PostMessage(VQzWorkerMessage* inMessage)
{
	if (inMessage)
		fPendingMessages.emplace_back(inMessage);
}

void saisierec::RunPendingMessages()
{
	if (fPendingMessages.empty() || !fContext || fClosed)
		return;
	std::vector<VRefPtr<VQzWorkerMessage>> messages;
	messages.swap(fPendingMessages);
	fPrevious = fCurrent;
	++fEventDepth;
	VDBLanguageContext* language = fContext->GetLanguageContext();
	RunForForm([&messages, language, this]() {
		for (const VRefPtr<VQzWorkerMessage>& message : messages) {
			if (fClosed)
				break;
			(void)message->Execute(language, fContext);
		}
	});
	--fEventDepth;
	RefreshRecordState(false);
	ActivateForm();
}

void saisierec::Idle(bool inTimersAllowed)
{
	if (fInIdle || fEventDepth > 0 || !fContext || fClosed || fSuspended)
		return;
	// A window drag takes the mouse until it ends.
	if (fMovingWindow)
		return;
	fInIdle = true;
	if (!fTracked) {
		// The calls queued for the window's form run in its context.
		if (fFormRecord)
			for (VRefPtr<VQzWorkerMessage>& call : fFormRecord->TakePendingCalls())
				PostMessage(call.Get());
		RunPendingMessages();
		if (!fClosed && fRefreshCounterCopy != GetRefreshCounter())
			ActivateForm();
	}
	if (inTimersAllowed && !fClosed && !fEndRequested && IsTimerDue()) {
		BeginAction(true);
		(void)DispatchFormEvent({ kFormEventTimer, nullptr, true, false });
		EndAction(true);
	}
	if (!fClosed && fTrackingDepth == 0)
		(void)AdaptToWindowSize(true);
	// A click kept on a highlighted row is given once no double-click can follow.
	if (fList && !fClosed)
		fList->FlushPendingClick(uint32_t(VSystem::GetCurrentTicks()));
	// The objects' own idle work (a tree view's slow second click).
	if (!fTracked && !fClosed)
		for (VFormObject* object : fContext->GetCurrentObjects())
			if (object->WantsIdle())
				object->Idle();
	if (!fTracked && !fClosed)
		if (VTreeMenuManager* manager = PeekTreeMenuManager())
			(void)manager->RefreshProcessMenuBars(CurrentProcessNumber.load(), fContext->GetDatabase(), this);
	fInIdle = false;
}
