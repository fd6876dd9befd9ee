#pragma once

// The UI states of standard actions: the flag word of one action (visible, enabled, checked,
// mixed, undetermined), the state of one action string with its title and value, and the
// collection keyed by action string that handlers answer into. Changes climb a chain of
// dirty flags; the collection counts the answers that leave an entry determined.

#include "platform/base/VString.h"

#include <functional>
#include <map>

class IDirtyFlagObserver {
public:
	IDirtyFlagObserver() = default;
	virtual ~IDirtyFlagObserver() = default;

	// Told that inSource changed its dirty flag.
	virtual void DirtyFlagChanged(IDirtyFlagObserver* inSource) { (void)inSource; }

	// Sets the flag of this object and its ancestors; notifies up the chain when any changed.
	void SetDirty(bool inDirty);
	// The same without the notification, the farthest ancestor first; whether any changed.
	bool PropagateDirty(bool inDirty);
	// DirtyFlagChanged on this object, then on each ancestor.
	void NotifyChain(IDirtyFlagObserver* inSource);

	bool IsDirty() const { return fDirty; }
	// The flag alone, with no propagation or notification (copies of states).
	void SetDirtyFlagOnly(bool inDirty) { fDirty = inDirty; }
	IDirtyFlagObserver* GetParentObserver() const { return fParent; }
	void SetParentObserver(IDirtyFlagObserver* inParent) { fParent = inParent; }

protected:
	IDirtyFlagObserver* fParent = nullptr;
	bool fDirty = false;
};

class VQzUIState : public IDirtyFlagObserver {
public:
	static constexpr ulmo::uLONG kVisible = 1;
	static constexpr ulmo::uLONG kEnabled = 4;
	static constexpr ulmo::uLONG kChecked = 8;
	static constexpr ulmo::uLONG kMixed = 16;
	static constexpr ulmo::uLONG kUndetermined = 32;
	static constexpr ulmo::uLONG kNewFlags = kVisible | kUndetermined;

	VQzUIState() = default;
	// Copies the flags only.
	VQzUIState(const VQzUIState& inOther)
		: IDirtyFlagObserver()
		, fFlags(inOther.fFlags)
	{}
	// Flags, dirty flag and parent link.
	VQzUIState& operator=(const VQzUIState& inOther);
	void CopyFlags(const VQzUIState& inOther) { fFlags = inOther.fFlags; }

	bool operator==(const VQzUIState& inOther) const { return fFlags == inOther.fFlags; }
	bool operator!=(const VQzUIState& inOther) const { return fFlags != inOther.fFlags; }

	ulmo::uLONG GetFlags() const { return fFlags; }
	bool IsVisible() const { return HasFlags(kVisible); }
	bool IsEnabled() const { return HasFlags(kEnabled); }
	bool IsChecked() const { return HasFlags(kChecked); }
	bool IsMixed() const { return HasFlags(kMixed); }
	bool IsUndetermined() const { return HasFlags(kUndetermined); }
	bool HasFlags(ulmo::uLONG inMask) const { return (fFlags & inMask) != 0; }

	// Clears the undetermined bit and sets or clears the mask; dirty when the word changed.
	void SetFlag(bool inOn, ulmo::uLONG inMask);
	void SetVisible(bool inOn) { SetFlag(inOn, kVisible); }
	void SetEnabled(bool inOn) { SetFlag(inOn, kEnabled); }
	void SetChecked(bool inOn) { SetFlag(inOn, kChecked); }
	void SetMixed(bool inOn) { SetFlag(inOn, kMixed); }
	// Back to 33, and the dirty flags up the chain cleared.
	void Reset();

private:
	ulmo::uLONG fFlags = kNewFlags;
};

class VQzActionUIState : public IDirtyFlagObserver {
public:
	explicit VQzActionUIState(const ulmo::VString& inAction);
	VQzActionUIState(const ulmo::VString& inAction, const VQzUIState& inState);
	// The copy starts clean, with no parent.
	VQzActionUIState(const VQzActionUIState& inOther);
	// The action state's own parent and dirty flag stay.
	VQzActionUIState& operator=(const VQzActionUIState& inOther);

	bool operator==(const VQzActionUIState& inOther) const { return fActionString == inOther.fActionString; }

	const ulmo::VString& GetName() const { return fName; }
	const ulmo::VString& GetActionString() const { return fActionString; }
	VQzUIState& GetUIState() { return fUIState; }
	const VQzUIState& GetUIState() const { return fUIState; }
	const ulmo::VString& GetTitle() const { return fTitle; }
	const ulmo::VString& GetValue() const { return fValue; }
	// "value", else "index", of the action string; empty or 0 when missing.
	ulmo::VString GetParameterText() const;
	ulmo::sLONG GetParameterLong() const;
	bool HasParameters() const { return fActionString != fName; }
	// Without case.
	bool IsActionString(const ulmo::VString& inText) const;
	bool IsNamePrefixOf(const ulmo::VString& inText) const;

	void SetEnabled(bool inOn) { fUIState.SetEnabled(inOn); }
	void SetTitle(const ulmo::VString& inTitle);
	void SetUIState(const VQzUIState& inState);
	// No notification.
	void SetValue(const ulmo::VString& inValue) { fValue = inValue; }

private:
	ulmo::VString fName;
	ulmo::VString fActionString;
	VQzUIState fUIState;
	ulmo::VString fTitle;
	ulmo::VString fValue;
};

class VQzActionUIStateCollection : public IDirtyFlagObserver {
public:
	using Map = std::map<ulmo::VString, VQzActionUIState>;
	using iterator = Map::iterator;
	using const_iterator = Map::const_iterator;

	VQzActionUIStateCollection() = default;
	VQzActionUIStateCollection(const VQzActionUIStateCollection&) = delete;
	VQzActionUIStateCollection& operator=(const VQzActionUIStateCollection&) = delete;

	// Counts the answers: a UI state of an entry that became determined.
	void DirtyFlagChanged(IDirtyFlagObserver* inSource) override;

	bool AddAction(const ulmo::VString& inAction);
	bool AddAction(const ulmo::VString& inAction, const VQzUIState& inState);
	// A copy of the state under its action string, unless the key is there.
	bool AddActionState(const VQzActionUIState& inState);
	bool RemoveAction(const ulmo::VString& inAction);
	void Clear();
	bool IsEmpty() const { return fEntries.empty(); }
	size_t GetCount() const { return fEntries.size(); }

	iterator Find(const ulmo::VString& inAction) { return fEntries.find(inAction); }
	const_iterator Find(const ulmo::VString& inAction) const { return fEntries.find(inAction); }
	iterator FindByActionString(const ulmo::VString& inAction) { return Find(inAction); }
	const_iterator FindByActionString(const ulmo::VString& inAction) const { return Find(inAction); }
	iterator begin() { return fEntries.begin(); }
	iterator end() { return fEntries.end(); }
	const_iterator begin() const { return fEntries.begin(); }
	const_iterator end() const { return fEntries.end(); }

	void GetActionTitle(const ulmo::VString& inAction, ulmo::VString& outTitle) const;
	// A clean copy of the entry's flags; 33 when missing.
	VQzUIState GetActionUIState(const ulmo::VString& inAction) const;
	void SetActionEnabled(const ulmo::VString& inAction, bool inOn);
	void SetActionTitle(const ulmo::VString& inAction, const ulmo::VString& inTitle);
	// Adds the action when missing.
	void SetActionUIState(const ulmo::VString& inAction, const VQzUIState& inState);
	void ResetActionUIState(const ulmo::VString& inAction);
	bool IsComplete() const { return fAnswers == fEntries.size(); }
	ulmo::uLONG GetAnswerCount() const { return fAnswers; }

	// Becomes a copy of another collection's entries (this one empty before).
	void CopyEntriesFrom(const VQzActionUIStateCollection& inSource);
	// Moves the entries the test picks into ioTarget, as they are (no copy); a key ioTarget
	// has already stays here. Each entry's answer counts where it goes.
	void MoveEntriesTo(VQzActionUIStateCollection& ioTarget, const std::function<bool(const VQzActionUIState&)>& inPick);
	// Copies the answers of a range of another collection in; the number of entries handled.
	size_t Merge(const_iterator inFirst, const_iterator inLast);
	// Adds to ioTarget every entry whose name begins inText; their parent links are cleared.
	void CopyMatchingStates(const ulmo::VString& inText, VQzActionUIStateCollection& ioTarget) const;

private:
	Map fEntries;
	ulmo::uLONG fAnswers = 0;
};
