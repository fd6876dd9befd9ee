#pragma once

// The windows a process opened with the open-window commands, bottom first, so that they can
// be closed level by level. One per root language context. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/panes/VWindow.h"

#include <vector>

class VQzFormRecord;

class VWindowStack : public ulmo::IRefCountable {
public:
	// A level of the stack. The geometry is the stored one that placed the window (retained,
	// may be null).
	struct Entry {
		ulmo::VRefPtr<ulmo::VWindow> fWindow;
		ulmo::VString fCloseMethod;
		std::vector<ulmo::VRefPtr<ulmo::IRefCountable>> fAttached;
		ulmo::VRefPtr<ulmo::IRefCountable> fGeometry;
		bool fSavedActivatable = true;
		bool fRestore = false;
	};

	explicit VWindowStack(bool inBottomMayClose)
		: fBottomMayClose(inBottomMayClose)
	{}

	size_t GetCount() const { return fEntries.size(); }
	const Entry* GetEntry(size_t inIndex) const { return inIndex < fEntries.size() ? &fEntries[inIndex] : nullptr; }
	bool GetBottomMayClose() const { return fBottomMayClose; }
	// The top entry's window; null when empty.
	ulmo::VWindow* GetFrontWindow() const;
	// The bottom entry's window; null when empty.
	ulmo::VWindow* GetFirstWindow() const { return fEntries.empty() ? nullptr : fEntries.front().fWindow.Get(); }
	// The close-box method of the top entry; empty when the stack is.
	ulmo::VString GetTopCloseMethod() const { return fEntries.empty() ? ulmo::VString() : fEntries.back().fCloseMethod; }

	// Before a new window is made above the top one: the top entry keeps the top window's
	// present activatable flag, given back when the level above is popped.
	void SaveTopActivatable();
	void Push(ulmo::VWindow* inWindow, const ulmo::VString& inCloseMethod, bool inRestore, ulmo::IRefCountable* inGeometry);
	// Pushes only into an empty stack and a window that is not null; the bottom window then
	// stays for good.
	void PushFirst(ulmo::VWindow* inWindow, const ulmo::VString& inCloseMethod, bool inRestore, ulmo::IRefCountable* inGeometry);
	// Takes the top level off and gives its window, held (the level may have held its last
	// reference); null (nothing removed) for the permanent bottom window or a window whose form
	// still runs.
	ulmo::VRefPtr<ulmo::VWindow> Pop();
	// Closes the windows from the top until inLevel remain (levels count from 1 at the bottom;
	// 0 closes all that may close); with inFinishEntry the top form finishes its entry first.
	void CloseWindowsDownTo(size_t inLevel, bool inFinishEntry);
	// The top window's form finishes its data entry when it is in one.
	void FinishTopEntry();
	// Closes the top window (its form finishing first); not the permanent bottom window.
	void CloseFrontWindow();
	// Hides and closes every window, top to bottom, and empties the stack.
	void CloseAllWindows();
	bool Contains(const ulmo::VWindow* inWindow) const;
	// The level of the window; null when it is on none.
	const Entry* FindEntry(const ulmo::VWindow* inWindow) const;
	// The level's geometry handed on (to the form shown in the window): the level no longer
	// keeps it. Null when the window is on no level or its level keeps none.
	ulmo::VRefPtr<ulmo::IRefCountable> TakeGeometry(const ulmo::VWindow* inWindow);
	// From the top down, the first window's form record; null when none has one.
	VQzFormRecord* FindTopFormRecord() const;
	// Front to back: whether the first visible window of the stack is another than its top
	// window and no floating palette.
	bool IsTopWindowCovered() const;
	// Attaches the object to the top level when inWindow is its window and has no form.
	void AppendToTopEntry(ulmo::VWindow* inWindow, ulmo::IRefCountable* inObject);
	void SwapTopObjects(std::vector<ulmo::VRefPtr<ulmo::IRefCountable>>& ioObjects);
	// Drops the top entry with its geometry and objects; no window operation.
	void PopEntry();

protected:
	~VWindowStack() override;

private:
	std::vector<Entry> fEntries;
	bool fBottomMayClose;
};
