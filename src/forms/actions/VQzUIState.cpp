/*
 * Keeps the state of user-interface actions, sorted by action text, and reports changes upwards.
 * Each action text is interned once, so states of the same action share one object and can be
 * compared by pointer. A flag state reports to its action state, and that to its collection,
 * through parent pointers that have to be set again whenever a state is copied or moved. The
 * collections find, add, merge and move states by relying on the sorted order, so every insertion
 * must keep it.
 */
#include "forms/actions/VQzUIState.h"

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

using namespace ulmo;

// --- VInternedAction

namespace {

struct VInternedActionTable {
	// Guards the map. The interned objects themselves are handed out and read without it.
	std::mutex fLock;
	// Keyed by a view of each object's own text.
	std::unordered_map<std::u16string_view, std::unique_ptr<VInternedAction>> fByText;
};

VInternedActionTable& InternedActions()
{
	// Left to the end of the run: states of static objects may point into it.
	static VInternedActionTable* table = new VInternedActionTable;
	return *table;
}

} // namespace

// The name and the flags are worked out from fActionString, so that member has to be declared
// before them, because members are initialized in the order of declaration. Parameters are
// recognised by length: a text that differs in length from its parsed name holds more than the
// name.
VInternedAction::VInternedAction(const VString& inAction)
	: fActionString(inAction.GetCPointer(), inAction.GetLength())
	, fName(ParseActionString(fActionString))
	, fActiveWindow(::IsActiveWindowAction(fName))
	, fAlwaysEnabled(::IsAlwaysEnabledAction(fName))
	, fHasParameters(fActionString.GetLength() != fName.GetLength())
{}

// Gives the one object for this text, making it on first use. Entries are never removed, so the
// pointer stays valid to the end of the run, and equal pointers mean equal texts.
const VInternedAction* VInternedAction::Intern(const VString& inAction)
{
	VInternedActionTable& table = InternedActions();
	std::lock_guard<std::mutex> locker(table.fLock);
	auto found = table.fByText.find(inAction.View());
	if (found != table.fByText.end())
		return found->second.get();
	auto made = std::make_unique<VInternedAction>(inAction);
	const VInternedAction* result = made.get();
	// The key must view the new object's text and not inAction, whose characters may be gone after
	// the call. The object lives on the heap, so its text stays in place when the map grows or the
	// pointer is moved into it.
	table.fByText.emplace(result->GetActionString().View(), std::move(made));
	return result;
}

// Works in two passes. First the flag is set on all ancestors and here, and only then is anyone
// notified, so an observer that looks around during its notice finds the whole chain already up to
// date. Clearing travels upwards in the same way as setting.
void IDirtyFlagObserver::SetDirty(bool inDirty)
{
	// Done even if this object's own flag already has the value, since an ancestor may still
	// differ, and that too counts as a change.
	bool changed = fParent && fParent->PropagateDirty(inDirty);
	if (fDirty != inDirty) {
		changed = true;
		fDirty = inDirty;
	}
	if (!changed)
		return;
	DirtyFlagChanged(this);
	if (fParent)
		fParent->NotifyChain(this);
}

// The silent half of SetDirty. It sets the flags from the top of the chain down and tells whether
// any of them changed.
bool IDirtyFlagObserver::PropagateDirty(bool inDirty)
{
	bool changed = fParent && fParent->PropagateDirty(inDirty);
	if (fDirty != inDirty) {
		changed = true;
		fDirty = inDirty;
	}
	return changed;
}

// Every ancestor gets the object where the change began, not its direct child.
// VQzActionUIStateCollection relies on this to recognise a flag state two levels down.
void IDirtyFlagObserver::NotifyChain(IDirtyFlagObserver* inSource)
{
	for (IDirtyFlagObserver* observer = this; observer; observer = observer->fParent)
		observer->DirtyFlagChanged(inSource);
}

// --- VQzUIState

VQzUIState& VQzUIState::operator=(const VQzUIState& inOther)
{
	if (this == &inOther)
		return *this;
	fFlags = inOther.fFlags;
	fDirty = inOther.fDirty;
	// The parent is copied along with the flags, so an owner that assigns a state must set the
	// parent again afterwards, as VQzActionUIState does.
	fParent = inOther.fParent;
	return *this;
}

void VQzUIState::SetFlag(bool inOn, uLONG inMask)
{
	const uLONG old = fFlags;
	// Setting or clearing any flag counts as an answer and ends the undetermined state. Clearing a
	// flag that is already off is therefore still a change if the state was undetermined, and
	// marks it dirty.
	uLONG flags = fFlags & ~kUndetermined;
	flags = inOn ? (flags | inMask) : (flags & ~inMask);
	fFlags = flags;
	if (flags != old)
		SetDirty(true);
}

void VQzUIState::Reset()
{
	fFlags = kNewFlags;
	// Also clears the dirty flag of all ancestors, because SetDirty passes both values up the
	// chain.
	SetDirty(false);
}

// --- VQzActionUIState

VQzActionUIState::VQzActionUIState(const VInternedAction* inAction)
	: fAction(inAction)
{
	// Makes a change of the flags mark this action state, and whatever observes it, as dirty.
	fUIState.SetParentObserver(this);
}

VQzActionUIState::VQzActionUIState(const VString& inAction)
	: VQzActionUIState(VInternedAction::Intern(inAction))
{}

VQzActionUIState::VQzActionUIState(const VString& inAction, const VQzUIState& inState)
	: VQzActionUIState(inAction)
{
	fUIState.CopyFlags(inState);
	fUIState.SetDirtyFlagOnly(inState.IsDirty());
}

// The copy doesn't take over the observer of inOther: whoever stores it sets a new one. The
// optional texts are duplicated, so the two states share only the interned action.
VQzActionUIState::VQzActionUIState(const VQzActionUIState& inOther)
	: IDirtyFlagObserver()
	, fAction(inOther.fAction)
	, fUIState(inOther.fUIState)
	, fTexts(inOther.fTexts ? std::make_unique<Texts>(*inOther.fTexts) : nullptr)
{
	// The copied flag state may still point to the other object as its parent and must be turned
	// to this one.
	fUIState.SetParentObserver(this);
}

// Replaces the content but not this object's own observer and dirty flag, as the base class is not
// assigned. An entry thus stays tied to its collection.
VQzActionUIState& VQzActionUIState::operator=(const VQzActionUIState& inOther)
{
	if (this == &inOther)
		return *this;
	fAction = inOther.fAction;
	fUIState = inOther.fUIState;
	fUIState.SetParentObserver(this);
	fTexts = inOther.fTexts ? std::make_unique<Texts>(*inOther.fTexts) : nullptr;
	return *this;
}

VString VQzActionUIState::GetParameterText() const
{
	VString text;
	(void)GetActionParameterText(GetActionString(), text);
	return text;
}

sLONG VQzActionUIState::GetParameterLong() const
{
	sLONG value = 0;
	(void)GetActionParameterLong(GetActionString(), value);
	return value;
}

bool VQzActionUIState::IsActionString(const VString& inText) const { return GetActionString().EqualToString(inText, false); }

// A plain prefix test on the name without parameters, with no check for a separator: a state named
// "color" also counts as a prefix of "colorful".
bool VQzActionUIState::IsNamePrefixOf(const VString& inText) const { return inText.BeginsWith(GetName(), false); }

const VString VQzActionUIState::sNoText;

// Texts are made only when first needed, so states without title or value stay small.
VQzActionUIState::Texts& VQzActionUIState::MakeTexts()
{
	if (!fTexts)
		fTexts = std::make_unique<Texts>();
	return *fTexts;
}

void VQzActionUIState::SetTitle(const VString& inTitle)
{
	if (inTitle == GetTitle())
		return;
	MakeTexts().fTitle = inTitle;
	SetDirty(true);
}

void VQzActionUIState::SetValue(const VString& inValue)
{
	// An empty value is not worth making Texts for, but if they exist it must still overwrite the
	// old value. Unlike a new title, a new value marks nothing dirty.
	if (fTexts || !inValue.IsEmpty())
		MakeTexts().fValue = inValue;
}

void VQzActionUIState::SetUIState(const VQzUIState& inState)
{
	const uLONG old = fUIState.GetFlags();
	// The caller may pass this object's own flag state, got by reference, and then there is
	// nothing to copy.
	if (&inState != &fUIState) {
		fUIState.CopyFlags(inState);
		fUIState.SetDirtyFlagOnly(inState.IsDirty());
	}
	fUIState.SetParentObserver(this);
	if (fUIState.GetFlags() != old)
		SetDirty(true);
}

// --- VQzActionUIStateCollection

namespace {

// VString::operator< of two action strings, the first characters told apart inline.
inline bool ActionStringLess(const VString& inFirst, const VString& inSecond)
{
	const std::u16string_view first = inFirst.View();
	const std::u16string_view second = inSecond.View();
	// Code units are compared, so capitals come before small letters: "Zoom" sorts before "color".
	if (!first.empty() && !second.empty() && first[0] != second[0])
		return first[0] < second[0];
	return first < second;
}

} // namespace

// Counts notices from flag states that have an answer. It adds one per notice and not per entry,
// so an entry whose flags change twice adds two.
void VQzActionUIStateCollection::DirtyFlagChanged(IDirtyFlagObserver* inSource)
{
	if (inSource && inSource->IsUIStateObserver() && !static_cast<const VQzUIState*>(inSource)->IsUndetermined())
		++fAnswers;
}

// Gives the place of the action, or the place where it would have to go to keep the order. The
// result can equal the size, so callers check it before they read the entry.
size_t VQzActionUIStateCollection::LowerBound(const VString& inAction) const
{
	// States are mostly added in key order: past the last key, no search.
	if (fEntries.empty() || ActionStringLess(fEntries.back().GetActionString(), inAction))
		return fEntries.size();
	auto place = std::lower_bound(fEntries.begin(), fEntries.end(), inAction, [](const VQzActionUIState& inEntry, const VString& inKey) { return ActionStringLess(inEntry.GetActionString(), inKey); });
	return size_t(place - fEntries.begin());
}

VQzActionUIStateCollection::iterator VQzActionUIStateCollection::Find(const VString& inAction)
{
	const size_t place = LowerBound(inAction);
	return place < fEntries.size() && fEntries[place].GetActionString() == inAction ? fEntries.begin() + std::ptrdiff_t(place) : fEntries.end();
}

VQzActionUIStateCollection::const_iterator VQzActionUIStateCollection::Find(const VString& inAction) const
{
	const size_t place = LowerBound(inAction);
	return place < fEntries.size() && fEntries[place].GetActionString() == inAction ? fEntries.begin() + std::ptrdiff_t(place) : fEntries.end();
}

// inPlace must come from the sorted order, as it is not checked here. Iterators and references
// into the entries may be invalid afterwards.
void VQzActionUIStateCollection::InsertCopy(size_t inPlace, const VQzActionUIState& inState)
{
	if (!inState.GetUIState().IsUndetermined())
		++fAnswers;
	auto inserted = fEntries.insert(fEntries.begin() + std::ptrdiff_t(inPlace), VQzActionUIState(inState));
	inserted->SetParentObserver(this);
	SetDirty(true);
}

bool VQzActionUIStateCollection::AddAction(const VString& inAction)
{
	const size_t place = LowerBound(inAction);
	if (place < fEntries.size() && fEntries[place].GetActionString() == inAction)
		return false;
	InsertCopy(place, VQzActionUIState(inAction));
	return true;
}

bool VQzActionUIStateCollection::AddAction(const VString& inAction, const VQzUIState& inState)
{
	VQzActionUIState state(inAction);
	state.GetUIState().CopyFlags(inState);
	return AddActionState(state);
}

bool VQzActionUIStateCollection::AddActionState(const VQzActionUIState& inState)
{
	const size_t place = LowerBound(inState.GetActionString());
	// The pointers can be compared because both actions are interned. An entry that is already
	// there is kept unchanged and the result is false.
	if (place < fEntries.size() && fEntries[place].GetInternedAction() == inState.GetInternedAction())
		return false;
	InsertCopy(place, inState);
	return true;
}

bool VQzActionUIStateCollection::RemoveAction(const VString& inAction)
{
	auto found = Find(inAction);
	if (found == fEntries.end())
		return false;
	fEntries.erase(found);
	return true;
}

void VQzActionUIStateCollection::Clear()
{
	fEntries.clear();
	fAnswers = 0;
}

void VQzActionUIStateCollection::GetActionTitle(const VString& inAction, VString& outTitle) const
{
	auto found = Find(inAction);
	outTitle = found == fEntries.end() ? VString() : found->GetTitle();
}

VQzUIState VQzActionUIStateCollection::GetActionUIState(const VString& inAction) const
{
	auto found = Find(inAction);
	return found == fEntries.end() ? VQzUIState() : VQzUIState(found->GetUIState());
}

void VQzActionUIStateCollection::SetActionEnabled(const VString& inAction, bool inOn)
{
	auto found = Find(inAction);
	if (found != fEntries.end())
		found->SetEnabled(inOn);
}

void VQzActionUIStateCollection::SetActionTitle(const VString& inAction, const VString& inTitle)
{
	auto found = Find(inAction);
	if (found != fEntries.end())
		found->SetTitle(inTitle);
}

// Adds the action if it is missing, whereas SetActionEnabled and SetActionTitle ignore an unknown
// one. ResetActionUIState comes through here and so can add an entry too.
void VQzActionUIStateCollection::SetActionUIState(const VString& inAction, const VQzUIState& inState)
{
	auto found = Find(inAction);
	if (found != fEntries.end())
		found->SetUIState(inState);
	else
		(void)AddAction(inAction, inState);
}

void VQzActionUIStateCollection::ResetActionUIState(const VString& inAction) { SetActionUIState(inAction, VQzUIState()); }

void VQzActionUIStateCollection::CopyEntriesFrom(const VQzActionUIStateCollection& inSource)
{
	// The states are copied in their order: no entry is compared or placed again.
	fEntries = inSource.fEntries;
	// Counted anew, since the old entries and their answers are gone.
	fAnswers = 0;
	for (VQzActionUIState& state : fEntries) {
		state.SetParentObserver(this);
		if (!state.GetUIState().IsUndetermined())
			++fAnswers;
	}
	SetDirty(!fEntries.empty());
}

void VQzActionUIStateCollection::MoveEntriesTo(VQzActionUIStateCollection& ioTarget, const std::function<bool(const VQzActionUIState&)>& inPick)
{
	// One pass sets the picked states apart and closes up the others; the picked ones, in
	// key order too, then join the target in one merge, where a key the target has already
	// sends its state back here.
	Entries picked;
	auto kept = fEntries.begin();
	for (auto entry = fEntries.begin(); entry != fEntries.end(); ++entry) {
		if (inPick(*entry)) {
			// Room for the largest possible number is reserved at the first pick, so the list
			// doesn't grow step by step and nothing is allocated if no state is picked.
			if (picked.empty())
				picked.reserve(fEntries.size());
			picked.push_back(std::move(*entry));
			continue;
		}
		if (kept != entry)
			*kept = std::move(*entry);
		++kept;
	}
	fEntries.erase(kept, fEntries.end());
	if (picked.empty())
		return;
	Entries back;
	// Moves only the count of an answer from this collection to the target. A state sent back is
	// not passed to it, so its answer stays counted here.
	auto moveOne = [&](const VQzActionUIState& inState) {
		if (!inState.GetUIState().IsUndetermined()) {
			if (fAnswers > 0)
				--fAnswers;
			++ioTarget.fAnswers;
		}
	};
	Entries& target = ioTarget.fEntries;
	if (target.empty()) {
		for (const VQzActionUIState& state : picked)
			moveOne(state);
		target = std::move(picked);
	} else {
		// Merged in place from the back: the target grows once and only the states that must
		// make room move.
		const size_t had = target.size();
		// The new places get filler states, which the merge overwrites or erases.
		target.resize(had + picked.size(), VQzActionUIState(picked.front().GetInternedAction()));
		// there and coming count what is left of the target and of the picked states, and place is
		// the next slot to fill from the back. With target a, c, e and picked b, c: e goes to slot
		// 4, the picked c is sent back, the target's c goes to slot 3 and b to slot 2. Then there
		// is 1 and place is 2.
		size_t there = had;
		size_t coming = picked.size();
		size_t place = target.size();
		while (coming > 0) {
			VQzActionUIState& next = picked[coming - 1];
			if (there > 0 && target[there - 1].GetInternedAction() == next.GetInternedAction()) {
				back.push_back(std::move(next));
				--coming;
			} else if (there > 0 && ActionStringLess(next.GetActionString(), target[there - 1].GetActionString())) {
				target[--place] = std::move(target[--there]);
			} else {
				moveOne(next);
				target[--place] = std::move(next);
				--coming;
			}
		}
		// Keys the target had leave as many places unused before its first states.
		if (const size_t unused = place - there; unused > 0) {
			// In that example one slot is unused. State a moves from slot 0 to slot 1 and the
			// first slot is erased, which leaves a, b, c, e. Going from the back keeps a state
			// from being overwritten before it has moved.
			for (size_t index = there; index > 0; --index)
				target[index - 1 + unused] = std::move(target[index - 1]);
			target.erase(target.begin(), target.begin() + std::ptrdiff_t(unused));
		}
	}
	for (VQzActionUIState& state : ioTarget.fEntries)
		state.SetParentObserver(&ioTarget);
	// Keys the target had: their states stay here, where they were.
	for (VQzActionUIState& state : back) {
		const size_t place = LowerBound(state.GetActionString());
		fEntries.insert(fEntries.begin() + std::ptrdiff_t(place), std::move(state))->SetParentObserver(this);
	}
}

// Adds missing states and updates those already here, and gives the number of source states
// handled. The source must be sorted as well, since the place in the target never goes back.
size_t VQzActionUIStateCollection::Merge(const_iterator inFirst, const_iterator inLast)
{
	size_t handled = 0;
	// Both ranges are in key order: the target is walked once beside the source, and a
	// state of the same action is told by its interned text.
	size_t target = 0;
	for (auto source = inFirst; source != inLast; ++source) {
		const VQzActionUIState& from = *source;
		// A state that already reports to this collection is passed over and not counted.
		if (from.GetParentObserver() == this)
			continue;
		const VInternedAction* action = from.GetInternedAction();
		while (target < fEntries.size() && fEntries[target].GetInternedAction() != action && ActionStringLess(fEntries[target].GetActionString(), action->GetActionString()))
			++target;
		if (target == fEntries.size() || fEntries[target].GetInternedAction() != action) {
			InsertCopy(target, from);
			++target;
		} else {
			VQzActionUIState& to = fEntries[target];
			// Compared before the copy, as the flags are equal afterwards.
			const bool flagsDiffer = to.GetUIState().GetFlags() != from.GetUIState().GetFlags();
			to.GetUIState().CopyFlags(from.GetUIState());
			to.GetUIState().SetDirtyFlagOnly(from.GetUIState().IsDirty());
			if (flagsDiffer)
				to.SetDirty(true);
			// If neither side has texts, there is no title or value to carry over.
			if (to.HasTexts() || from.HasTexts()) {
				if (to.GetTitle() != from.GetTitle())
					to.SetTitle(from.GetTitle());
				to.SetValue(from.GetValue());
			}
		}
		++handled;
	}
	return handled;
}

void VQzActionUIStateCollection::CopyMatchingStates(const VString& inText, VQzActionUIStateCollection& ioTarget) const
{
	for (const VQzActionUIState& state : fEntries) {
		if (state.IsNamePrefixOf(inText))
			(void)ioTarget.AddActionState(state);
	}
	// Detaches all states of the target, those it had before included, so later changes to them no
	// longer reach it.
	for (VQzActionUIState& state : ioTarget.fEntries)
		state.SetParentObserver(nullptr);
}
