// A process's window stack: levels pushed by the window openings, popped and closed from the
// top.

#include "runtime/windows/VWindowStack.h"

#include "platform/base/VAssert.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"

using namespace ulmo;

// Keeps a process's opened windows as a vector whose back is the top level, each entry holding a
// reference to its window. Push adds at the back; Pop removes from there and gives the window
// below its saved activatable flag back. Closing by level goes through Pop, so its refusals apply
// there, while CloseAllWindows takes entries off directly. SaveTopActivatable has to run before
// the Push it belongs to, because afterwards the back entry is the new window's.
VWindowStack::~VWindowStack() = default;

VWindow* VWindowStack::GetFrontWindow() const
{
	return fEntries.empty() ? nullptr : fEntries.back().fWindow.Get();
}

void VWindowStack::SaveTopActivatable()
{
	if (!fEntries.empty())
		fEntries.back().fSavedActivatable = IsWindowActivatable(fEntries.back().fWindow.Get());
}

void VWindowStack::Push(VWindow* inWindow, const VString& inCloseMethod, bool inRestore, IRefCountable* inGeometry)
{
	// A window has one level: closing level by level closes it once.
	QZ_ASSERT(!inWindow || !Contains(inWindow));
	Entry entry;
	entry.fWindow = VRefPtr<VWindow>(inWindow);
	entry.fCloseMethod = inCloseMethod;
	entry.fGeometry = VRefPtr<IRefCountable>(inGeometry);
	// Stays true unless SaveTopActivatable overwrites it, so a level covered without that call
	// comes back activatable.
	entry.fSavedActivatable = true;
	entry.fRestore = inRestore;
	fEntries.push_back(std::move(entry));
}

void VWindowStack::PushFirst(VWindow* inWindow, const VString& inCloseMethod, bool inRestore, IRefCountable* inGeometry)
{
	if (!fEntries.empty() || !inWindow)
		return;
	Push(inWindow, inCloseMethod, inRestore, inGeometry);
	fBottomMayClose = false;
}

VRefPtr<VWindow> VWindowStack::Pop()
{
	// With one entry left, fBottomMayClose decides; with two or more, the flag plays no part.
	if (!(fEntries.size() > 1 || (fBottomMayClose && !fEntries.empty())))
		return nullptr;
	// This reference is taken before PopEntry destroys the entry's own, so the window is still
	// valid when returned.
	VRefPtr<VWindow> window = fEntries.back().fWindow;
	// A window whose form still runs closes through its form.
	if (GetWindowFormRecord(window.Get()))
		return nullptr;
	PopEntry();
	if (!fEntries.empty())
		SetWindowActivatable(fEntries.back().fWindow.Get(), fEntries.back().fSavedActivatable);
	return window;
}

void VWindowStack::CloseWindowsDownTo(size_t inLevel, bool inFinishEntry)
{
	if (inFinishEntry)
		FinishTopEntry();
	while (fEntries.size() > inLevel) {
		// A refused Pop leaves the count unchanged, so without the break below this loop would
		// never end.
		VRefPtr<VWindow> window = Pop();
		if (!window)
			break;
		CloseWindow(window.Get());
	}
}

void VWindowStack::CloseFrontWindow()
{
	if (!fEntries.empty())
		CloseWindowsDownTo(fEntries.size() - 1, true);
}

void VWindowStack::FinishTopEntry()
{
	if (fEntries.empty())
		return;
	VWindow* window = fEntries.back().fWindow.Get();
	VQzFormRecord* form = GetWindowFormRecord(window);
	// A form outside data entry keeps its record on the window, and Pop then refuses that level.
	if (!form || !form->fInEntry)
		return;
	form->FinishEntry();
	// The data-entry context goes: the window no longer runs a form.
	SetWindowFormRecord(nullptr, window);
}

void VWindowStack::CloseAllWindows()
{
	while (!fEntries.empty()) {
		// Neither the permanent bottom nor a running form stops this loop. The entry goes first,
		// so the window is already off the stack while it closes.
		VRefPtr<VWindow> window = fEntries.back().fWindow;
		fEntries.pop_back();
		if (window)
			CloseWindow(window.Get());
	}
}

bool VWindowStack::Contains(const VWindow* inWindow) const
{
	for (const Entry& entry : fEntries)
		if (entry.fWindow.Get() == inWindow)
			return true;
	return false;
}

const VWindowStack::Entry* VWindowStack::FindEntry(const VWindow* inWindow) const
{
	for (const Entry& entry : fEntries)
		if (entry.fWindow.Get() == inWindow)
			return &entry;
	return nullptr;
}

VRefPtr<IRefCountable> VWindowStack::TakeGeometry(const VWindow* inWindow)
{
	for (Entry& entry : fEntries)
		if (entry.fWindow.Get() == inWindow)
			return std::move(entry.fGeometry);
	return {};
}

VQzFormRecord* VWindowStack::FindTopFormRecord() const
{
	for (auto entry = fEntries.rbegin(); entry != fEntries.rend(); ++entry)
		if (VQzFormRecord* form = GetWindowFormRecord(entry->fWindow.Get()))
			return form;
	return nullptr;
}

bool VWindowStack::IsTopWindowCovered() const
{
	for (VWindow* window : VWindowMgr::Get().GetWindows()) {
		// Hidden windows and those of other stacks are passed over; the first one left decides
		// alone, so a floating palette in front gives false whatever lies behind it.
		if (!window->IsVisible() || !Contains(window))
			continue;
		return window != GetFrontWindow() && GetWindowKind(window) != kFloatingWindowKind;
	}
	return false;
}

void VWindowStack::AppendToTopEntry(VWindow* inWindow, IRefCountable* inObject)
{
	if (fEntries.empty() || !inObject)
		return;
	Entry& top = fEntries.back();
	if (top.fWindow.Get() == inWindow && !GetWindowFormRecord(inWindow))
		top.fAttached.emplace_back(inObject);
}

void VWindowStack::SwapTopObjects(std::vector<VRefPtr<IRefCountable>>& ioObjects)
{
	// The caller receives the level's former objects in exchange; on an empty stack its vector
	// stays as it was.
	if (!fEntries.empty())
		fEntries.back().fAttached.swap(ioObjects);
}

void VWindowStack::PopEntry()
{
	if (!fEntries.empty())
		fEntries.pop_back();
}
