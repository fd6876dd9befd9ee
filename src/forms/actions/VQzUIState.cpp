#include "forms/actions/VQzUIState.h"

#include "forms/actions/StandardActions.h"

using namespace ulmo;

void IDirtyFlagObserver::SetDirty(bool inDirty)
{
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

bool IDirtyFlagObserver::PropagateDirty(bool inDirty)
{
	bool changed = fParent && fParent->PropagateDirty(inDirty);
	if (fDirty != inDirty) {
		changed = true;
		fDirty = inDirty;
	}
	return changed;
}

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
	fParent = inOther.fParent;
	return *this;
}

void VQzUIState::SetFlag(bool inOn, uLONG inMask)
{
	const uLONG old = fFlags;
	uLONG flags = fFlags & ~kUndetermined;
	flags = inOn ? (flags | inMask) : (flags & ~inMask);
	fFlags = flags;
	if (flags != old)
		SetDirty(true);
}

void VQzUIState::Reset()
{
	fFlags = kNewFlags;
	SetDirty(false);
}

// --- VQzActionUIState

VQzActionUIState::VQzActionUIState(const VString& inAction)
	: fName(ParseActionString(inAction))
	, fActionString(inAction)
{
	fUIState.SetParentObserver(this);
}

VQzActionUIState::VQzActionUIState(const VString& inAction, const VQzUIState& inState)
	: VQzActionUIState(inAction)
{
	fUIState.CopyFlags(inState);
	fUIState.SetDirtyFlagOnly(inState.IsDirty());
}

VQzActionUIState::VQzActionUIState(const VQzActionUIState& inOther)
	: IDirtyFlagObserver()
	, fName(inOther.fName)
	, fActionString(inOther.fActionString)
	, fUIState(inOther.fUIState)
	, fTitle(inOther.fTitle)
	, fValue(inOther.fValue)
{
	fUIState.SetParentObserver(this);
}

VQzActionUIState& VQzActionUIState::operator=(const VQzActionUIState& inOther)
{
	if (this == &inOther)
		return *this;
	fName = inOther.fName;
	fActionString = inOther.fActionString;
	fUIState = inOther.fUIState;
	fUIState.SetParentObserver(this);
	fTitle = inOther.fTitle;
	fValue = inOther.fValue;
	return *this;
}

VString VQzActionUIState::GetParameterText() const
{
	VString text;
	(void)GetActionParameterText(fActionString, text);
	return text;
}

sLONG VQzActionUIState::GetParameterLong() const
{
	sLONG value = 0;
	(void)GetActionParameterLong(fActionString, value);
	return value;
}

bool VQzActionUIState::IsActionString(const VString& inText) const { return fActionString.EqualToString(inText, false); }

bool VQzActionUIState::IsNamePrefixOf(const VString& inText) const { return inText.BeginsWith(fName, false); }

void VQzActionUIState::SetTitle(const VString& inTitle)
{
	if (inTitle == fTitle)
		return;
	fTitle = inTitle;
	SetDirty(true);
}

void VQzActionUIState::SetUIState(const VQzUIState& inState)
{
	const uLONG old = fUIState.GetFlags();
	if (&inState != &fUIState) {
		fUIState.CopyFlags(inState);
		fUIState.SetDirtyFlagOnly(inState.IsDirty());
	}
	fUIState.SetParentObserver(this);
	if (fUIState.GetFlags() != old)
		SetDirty(true);
}

// --- VQzActionUIStateCollection

void VQzActionUIStateCollection::DirtyFlagChanged(IDirtyFlagObserver* inSource)
{
	const auto* state = dynamic_cast<const VQzUIState*>(inSource);
	if (state && !state->IsUndetermined())
		++fAnswers;
}

bool VQzActionUIStateCollection::AddAction(const VString& inAction) { return AddActionState(VQzActionUIState(inAction)); }

bool VQzActionUIStateCollection::AddAction(const VString& inAction, const VQzUIState& inState)
{
	VQzActionUIState state(inAction);
	state.GetUIState().CopyFlags(inState);
	return AddActionState(state);
}

bool VQzActionUIStateCollection::AddActionState(const VQzActionUIState& inState)
{
	const VString& key = inState.GetActionString();
	// Copies of a collection and its groups come in key order: past the last key, one
	// comparison places the entry; otherwise one walk finds the place or the key.
	iterator place = fEntries.end();
	if (!fEntries.empty() && !(fEntries.rbegin()->first < key)) {
		place = fEntries.lower_bound(key);
		if (place != fEntries.end() && !(key < place->first))
			return false;
	}
	if (!inState.GetUIState().IsUndetermined())
		++fAnswers;
	auto inserted = fEntries.emplace_hint(place, key, inState);
	inserted->second.SetParentObserver(this);
	SetDirty(true);
	return true;
}

bool VQzActionUIStateCollection::RemoveAction(const VString& inAction) { return fEntries.erase(inAction) != 0; }

void VQzActionUIStateCollection::Clear()
{
	fEntries.clear();
	fAnswers = 0;
}

void VQzActionUIStateCollection::GetActionTitle(const VString& inAction, VString& outTitle) const
{
	auto found = fEntries.find(inAction);
	outTitle = found == fEntries.end() ? VString() : found->second.GetTitle();
}

VQzUIState VQzActionUIStateCollection::GetActionUIState(const VString& inAction) const
{
	auto found = fEntries.find(inAction);
	return found == fEntries.end() ? VQzUIState() : VQzUIState(found->second.GetUIState());
}

void VQzActionUIStateCollection::SetActionEnabled(const VString& inAction, bool inOn)
{
	auto found = fEntries.find(inAction);
	if (found != fEntries.end())
		found->second.SetEnabled(inOn);
}

void VQzActionUIStateCollection::SetActionTitle(const VString& inAction, const VString& inTitle)
{
	auto found = fEntries.find(inAction);
	if (found != fEntries.end())
		found->second.SetTitle(inTitle);
}

void VQzActionUIStateCollection::SetActionUIState(const VString& inAction, const VQzUIState& inState)
{
	auto found = fEntries.find(inAction);
	if (found != fEntries.end())
		found->second.SetUIState(inState);
	else
		(void)AddAction(inAction, inState);
}

void VQzActionUIStateCollection::ResetActionUIState(const VString& inAction) { SetActionUIState(inAction, VQzUIState()); }

void VQzActionUIStateCollection::CopyEntriesFrom(const VQzActionUIStateCollection& inSource)
{
	// The tree is copied as it stands: no entry is compared or placed again.
	fEntries = inSource.fEntries;
	fAnswers = 0;
	for (auto& [key, state] : fEntries) {
		state.SetParentObserver(this);
		if (!state.GetUIState().IsUndetermined())
			++fAnswers;
	}
	SetDirty(!fEntries.empty());
}

void VQzActionUIStateCollection::MoveEntriesTo(VQzActionUIStateCollection& ioTarget, const std::function<bool(const VQzActionUIState&)>& inPick)
{
	for (auto entry = fEntries.begin(); entry != fEntries.end();) {
		auto next = std::next(entry);
		if (inPick(entry->second)) {
			const bool answered = !entry->second.GetUIState().IsUndetermined();
			auto node = fEntries.extract(entry);
			node.mapped().SetParentObserver(&ioTarget);
			auto moved = ioTarget.fEntries.insert(std::move(node));
			if (!moved.inserted) {
				moved.node.mapped().SetParentObserver(this);
				fEntries.insert(std::move(moved.node));
			} else if (answered) {
				if (fAnswers > 0)
					--fAnswers;
				++ioTarget.fAnswers;
			}
		}
		entry = next;
	}
}

size_t VQzActionUIStateCollection::Merge(const_iterator inFirst, const_iterator inLast)
{
	size_t handled = 0;
	// Both ranges are in key order: the target is walked once beside the source.
	iterator target = fEntries.begin();
	for (auto source = inFirst; source != inLast; ++source) {
		const VQzActionUIState& from = source->second;
		if (from.GetParentObserver() == this)
			continue;
		while (target != fEntries.end() && target->first < source->first)
			++target;
		auto found = target != fEntries.end() && !(source->first < target->first) ? target : fEntries.end();
		if (found == fEntries.end()) {
			(void)AddActionState(from);
			target = fEntries.upper_bound(source->first);
		} else {
			VQzActionUIState& to = found->second;
			const bool flagsDiffer = to.GetUIState().GetFlags() != from.GetUIState().GetFlags();
			to.GetUIState().CopyFlags(from.GetUIState());
			to.GetUIState().SetDirtyFlagOnly(from.GetUIState().IsDirty());
			if (flagsDiffer)
				to.SetDirty(true);
			if (to.GetTitle() != from.GetTitle())
				to.SetTitle(from.GetTitle());
			to.SetValue(from.GetValue());
		}
		++handled;
	}
	return handled;
}

void VQzActionUIStateCollection::CopyMatchingStates(const VString& inText, VQzActionUIStateCollection& ioTarget) const
{
	for (const auto& [key, state] : fEntries) {
		if (state.IsNamePrefixOf(inText))
			(void)ioTarget.AddActionState(state);
	}
	for (auto& [key, state] : ioTarget.fEntries)
		state.SetParentObserver(nullptr);
}
