// Idle work between events, and the idle periods: how long a process running forms may wait
// before its next idle pass.

#include "forms/entry/saisierec.h"

#include "forms/actions/VActionStateMessage.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/VSaisierecContentView.h"
#include "forms/lists/VFormListContext.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/tasks/VQzWorker.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"

#include "platform/base/VSystem.h"
#include "platform/panes/VToolTipsManager.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>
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
	// A dialog's idle calls count as its timer.
	if (fDialog && fDelegate)
		AccumulateTickPeriod(inPeriod, fDialog->GetIdlePeriod());
	if (form && IsEventInSet(form->fEvents, 27))
		AccumulateTickPeriod(inPeriod, fContext->GetTimerPeriod());
	for (const VFormContext* context : fTimerContexts)
		if (FormHeaderRecord* own = GetFormHeader(context->GetFormRecord()); own && IsEventInSet(own->fEvents, 27))
			AccumulateTickPeriod(inPeriod, context->GetTimerPeriod());
	return inPeriod;
}

int32_t saisierec::GetIdlePeriod() const
{
	if (fTracked || fMouseCaptured)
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
	if (!fContext)
		return false;
	const uint32_t tick = uint32_t(VSystem::GetCurrentTicks());
	if (fContext->PeekTimerDue(tick))
		return true;
	return std::any_of(fTimerContexts.begin(), fTimerContexts.end(), [tick](const VFormContext* inContext) { return inContext->PeekTimerDue(tick); });
}

void saisierec::AddTimerContext(VFormContext* inContext)
{
	if (inContext && inContext != fContext && std::find(fTimerContexts.begin(), fTimerContexts.end(), inContext) == fTimerContexts.end())
		fTimerContexts.push_back(inContext);
}

void saisierec::RemoveTimerContext(VFormContext* inContext)
{
	if (auto found = std::find(fTimerContexts.begin(), fTimerContexts.end(), inContext); found != fTimerContexts.end())
		fTimerContexts.erase(found);
}

void saisierec::IdleMouse()
{
	if (!fContext || !fWindow || !fWindow->IsVisible() || fTracked)
		return;
	// A scroll bar that tracks the press has the mouse.
	if (VFormScroller* scroller = fContext->GetScroller(); scroller && scroller->IsTracking())
		return;
	VWindowMgr& server = VWindowMgr::Get();
	// In front: a floating window of the process, the front document window, or without
	// managed windows the server's focus.
	VWindow* frontDocument = GetFrontDocumentWindow();
	const bool floating = GetWindowKind(fWindow) == kFloatingWindowKind && GetWindowProcess(fWindow) == CurrentProcessNumber.load();
	const bool front = floating || (frontDocument ? frontDocument == fWindow : server.GetFocusWindow() == fWindow);
	const VPoint global = server.GetMouseLocation();
	const VPoint local = fWindow->GlobalToLocal(global);
	int16_t x = int16_t(std::clamp(std::floor(local.fX), -32768.0, 32767.0));
	int16_t y = int16_t(std::clamp(std::floor(local.fY), -32768.0, 32767.0));
	fContext->ConvertPointFromWindow(x, y);
	VFormObject* object = front && server.FindWindowByHit(global) == fWindow && fWindow->GetContentRect().Contains(global) ? ObjectAt(x, y) : nullptr;
	if (SetHoveredObject(object))
		CloseOwnTip();
	object = fHovered;
	if ((object || front) && (!fTrackerMouseKnown || x != fTrackerMouseX || y != fTrackerMouseY)) {
		fTrackerMouseX = x;
		fTrackerMouseY = y;
		fTrackerMouseKnown = true;
		fTipAsked = false;
		if (object)
			object->MouseMove(x, y);
		else if (fEventDepth == 0)
			(void)DispatchFormEvent({ kFormEventMouseMove, nullptr, true, false });
	} else if ((object || front) && !fTipAsked) {
		// The mouse rests: the tip of the object under it shows (or the open one closes), once.
		fTipAsked = true;
		// An object with tips of its own (a tree view's rows) shows them first.
		const bool ownTip = object && object->UpdateTip(x, y);
		if (!ownTip)
			CreateContentView();
		if (VSaisierecContentView* view = ownTip ? nullptr : fContentView.get())
			VToolTipsManager::Get().MouseRested(view, global);
	}
	if (!object && fEventDepth == 0) {
		// The arrow over a dialog or a window that is not its stack's modal front one.
		VDBLanguageContext* language = fContext->GetLanguageContext();
		VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
		const bool modalFront = !fModeless && stack && stack->GetFrontWindow() == fWindow;
		if (fDialog || !modalFront)
			SetCursorOverWindow(26, fWindow);
		else
			SetCursorOverWindow(29, nullptr);
	}
}

void saisierec::CreateContentView()
{
	if (!fWindow || (fContentView && fContentView->GetWindow() == fWindow))
		return;
	DisposeContentView();
	fContentView = std::make_unique<VSaisierecContentView>(*this, fWindow);
	ResizeContentView();
}

void saisierec::ResizeContentView()
{
	if (fContentView && fWindow)
		fContentView->SetSizeBy(fWindow->GetContentRect().GetWidth(), fWindow->GetContentRect().GetHeight());
}

void saisierec::CloseOwnTip()
{
	VToolTipsManager& tips = VToolTipsManager::Get();
	if (fContentView && tips.IsTipShown() && tips.GetTipWindow()->GetParent() == fContentView->GetWindow())
		tips.CloseTip(0);
	fTipAsked = false;
}

void saisierec::ObjectTipChanged(VFormObject& inObject)
{
	VToolTipsManager& tips = VToolTipsManager::Get();
	if (!tips.IsTipShown() || tips.GetCustomData() != &inObject)
		return;
	const VString text = inObject.GetTip();
	VFormContext* context = inObject.GetContext() ? inObject.GetContext() : fContext;
	CreateContentView();
	if (text.IsEmpty() || !fContentView || !context) {
		tips.CloseTip(0);
		return;
	}
	const MacRect rect = context->ConvertRectToWindow(inObject.GetRect());
	tips.ShowTip(fContentView.get(), { double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) }, text, &inObject);
}

void saisierec::DisposeContentView()
{
	if (!fContentView)
		return;
	CloseOwnTip();
	fContentView.reset();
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
	// What the calls left on the task's error stack is handled before the form goes on.
	GetRuntimeLanguage().HandleTaskErrors(language);
	--fEventDepth;
	RefreshRecordState(false);
	ActivateForm();
}

void saisierec::Idle(bool inTimersAllowed)
{
	if (fInIdle || fEventDepth > 0 || !fContext || fClosed || fSuspended)
		return;
	// A window drag takes the mouse until it ends.
	if (fMouseCaptured)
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
	if (inTimersAllowed && fDialog && !fClosed)
		fDialog->TimerStep(fDialog->GetTicks());
	if (inTimersAllowed && !fClosed && !fEndRequested && IsTimerDue()) {
		BeginAction(true);
		(void)DispatchFormEvent({ kFormEventTimer, nullptr, true, false });
		EndAction(true);
	}
	if (!fClosed && fTrackingDepth == 0)
		(void)AdaptToWindowSize(true);
	// A bar's arrow or track held down repeats its step.
	if (VFormScroller* scroller = fClosed ? nullptr : fContext->GetScroller(); scroller && scroller->IsTracking()) {
		const int32_t x = fContext->GetScrollX();
		const int32_t y = fContext->GetScrollY();
		scroller->Idle();
		if (x != fContext->GetScrollX() || y != fContext->GetScrollY())
			fNeedsRedraw = true;
	}
	if (!fTracked && !fClosed)
		IdleMouse();
	// A click kept on a highlighted row is given once no double-click can follow.
	if (fList && !fClosed)
		fList->FlushPendingClick(uint32_t(VSystem::GetCurrentTicks()));
	// A window title holding references follows what they name.
	if (!fTracked && !fClosed && fWindow)
		if (VString title; fWindowTitle.Refresh(fContext, fWindow->GetTitle(), title))
			fWindow->SetTitle(title);
	// The objects' own idle work (a tree view's slow second click).
	if (!fTracked && !fClosed)
		for (VFormObject* object : fContext->GetCurrentObjects())
			if (object->WantsIdle())
				object->Idle();
	if (!fTracked && !fClosed)
		if (VTreeMenuManager* manager = PeekTreeMenuManager())
			(void)manager->RefreshProcessMenuBars(CurrentProcessNumber.load(), fContext->GetDatabase(), this);
	if (!fTracked)
		CatchUpMenuBarStates();
	fInIdle = false;
}
