#pragma once

// The UI states of standard actions: the flag word of one action (visible, enabled, checked,
// mixed, undetermined), the state of one action string with its title and value, and the
// collection keyed by action string that handlers answer into. Changes climb a chain of
// dirty flags; the collection counts the answers that leave an entry determined.
//
// Action strings are interned once for the run (VInternedAction): a state holds a pointer to
// its text, name and kind, so copying, comparing and sorting states touches no string, and a
// collection is a vector of states in key order.

#include "platform/base/VString.h"

#include <functional>
#include <memory>
#include <vector>

// One action string of the run, made once: its text, its name part, and the two tests the
// refresh asks of the name. Never freed; the same text always gives the same object.
class VInternedAction {
public:
	// The one object of the text (made on first use; thread-safe).
	static const VInternedAction* Intern(const ulmo::VString& inAction);

	const ulmo::VString& GetActionString() const { return fActionString; }
	const ulmo::VString& GetName() const { return fName; }
	bool IsActiveWindowAction() const { return fActiveWindow; }
	bool IsAlwaysEnabledAction() const { return fAlwaysEnabled; }
	// The text holds a question mark: it differs from the name.
	bool HasParameters() const { return fHasParameters; }

	explicit VInternedAction(const ulmo::VString& inAction);
	VInternedAction(const VInternedAction&) = delete;
	VInternedAction& operator=(const VInternedAction&) = delete;

private:
	const ulmo::VString fActionString;
	const ulmo::VString fName;
	const bool fActiveWindow;
	const bool fAlwaysEnabled;
	const bool fHasParameters;
};

class IDirtyFlagObserver {
public:
	IDirtyFlagObserver() = default;
	virtual ~IDirtyFlagObserver() = default;
	IDirtyFlagObserver(const IDirtyFlagObserver&) = default;
	IDirtyFlagObserver& operator=(const IDirtyFlagObserver& inOther)
	{
		fParent = inOther.fParent;
		fDirty = inOther.fDirty;
		return *this;
	}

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
	// The type test of the collection's count, without a dynamic cast.
	bool IsUIStateObserver() const { return fIsUIState; }

protected:
	// For VQzUIState only.
	explicit IDirtyFlagObserver(bool inIsUIState)
		: fIsUIState(inIsUIState)
	{}

	IDirtyFlagObserver* fParent = nullptr;
	bool fDirty = false;

private:
	const bool fIsUIState = false;
};

class VQzUIState : public IDirtyFlagObserver {
public:
	static constexpr ulmo::uLONG kVisible = 1;
	static constexpr ulmo::uLONG kEnabled = 4;
	static constexpr ulmo::uLONG kChecked = 8;
	static constexpr ulmo::uLONG kMixed = 16;
	static constexpr ulmo::uLONG kUndetermined = 32;
	static constexpr ulmo::uLONG kNewFlags = kVisible | kUndetermined;

	VQzUIState()
		: IDirtyFlagObserver(true)
	{}
	// Copies the flags only.
	VQzUIState(const VQzUIState& inOther)
		: IDirtyFlagObserver(true)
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
	explicit VQzActionUIState(const VInternedAction* inAction);
	// The copy starts clean, with no parent.
	VQzActionUIState(const VQzActionUIState& inOther);
	// The action state's own parent and dirty flag stay.
	VQzActionUIState& operator=(const VQzActionUIState& inOther);
	// A move within a collection: everything goes with the state, its parent and dirty
	// flags included.
	VQzActionUIState(VQzActionUIState&& inOther) noexcept
		: IDirtyFlagObserver(inOther)
		, fAction(inOther.fAction)
		, fUIState(inOther.fUIState)
		, fTexts(std::move(inOther.fTexts))
	{
		fUIState.SetDirtyFlagOnly(inOther.fUIState.IsDirty());
		fUIState.SetParentObserver(this);
	}
	VQzActionUIState& operator=(VQzActionUIState&& inOther) noexcept
	{
		IDirtyFlagObserver::operator=(inOther);
		fAction = inOther.fAction;
		fUIState.CopyFlags(inOther.fUIState);
		fUIState.SetDirtyFlagOnly(inOther.fUIState.IsDirty());
		fUIState.SetParentObserver(this);
		fTexts = std::move(inOther.fTexts);
		return *this;
	}

	bool operator==(const VQzActionUIState& inOther) const { return fAction == inOther.fAction; }

	const VInternedAction* GetInternedAction() const { return fAction; }
	const ulmo::VString& GetName() const { return fAction->GetName(); }
	const ulmo::VString& GetActionString() const { return fAction->GetActionString(); }
	VQzUIState& GetUIState() { return fUIState; }
	const VQzUIState& GetUIState() const { return fUIState; }
	const ulmo::VString& GetTitle() const { return fTexts ? fTexts->fTitle : sNoText; }
	const ulmo::VString& GetValue() const { return fTexts ? fTexts->fValue : sNoText; }
	// A title or a value was ever set.
	bool HasTexts() const { return fTexts != nullptr; }
	// "value", else "index", of the action string; empty or 0 when missing.
	ulmo::VString GetParameterText() const;
	ulmo::sLONG GetParameterLong() const;
	bool HasParameters() const { return fAction->HasParameters(); }
	// Without case.
	bool IsActionString(const ulmo::VString& inText) const;
	bool IsNamePrefixOf(const ulmo::VString& inText) const;

	void SetEnabled(bool inOn) { fUIState.SetEnabled(inOn); }
	void SetTitle(const ulmo::VString& inTitle);
	void SetUIState(const VQzUIState& inState);
	// No notification.
	void SetValue(const ulmo::VString& inValue);

private:
	// Few states get a title or a value: the texts are made only for those, so states copy,
	// move and go away without touching a string.
	struct Texts {
		ulmo::VString fTitle;
		ulmo::VString fValue;
	};
	Texts& MakeTexts();
	static const ulmo::VString sNoText;

	const VInternedAction* fAction;
	VQzUIState fUIState;
	std::unique_ptr<Texts> fTexts;
};

class VQzActionUIStateCollection : public IDirtyFlagObserver {
public:
	// The states in the order of their action strings (VString::operator<).
	using Entries = std::vector<VQzActionUIState>;
	using iterator = Entries::iterator;
	using const_iterator = Entries::const_iterator;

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

	iterator Find(const ulmo::VString& inAction);
	const_iterator Find(const ulmo::VString& inAction) const;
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
	// Where the action string is or would go.
	size_t LowerBound(const ulmo::VString& inAction) const;
	// Inserts a clean copy at inPlace, counts it and marks the collection dirty.
	void InsertCopy(size_t inPlace, const VQzActionUIState& inState);

	Entries fEntries;
	ulmo::uLONG fAnswers = 0;
};
