/*
 * Walks the form objects a list command applies to, giving one name for each call of Next that
 * answers true. The constructor settles the mode: with a form and a name it opens an object
 * iterator, else fObjects stays null and Next gives a single step. The current name has a meaning
 * only after Next has answered true.
 */
#include "forms/commands/VTreeCommandsIterator.h"

#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/objects/VFormObject_TabControl.h"
#include "forms/objects/VFormObject_Tree.h"
#include "language/commands/CommandBodies.h"

namespace {

const VFormContext* RunningFormOf(CommandCallBlock& ioBlock)
{
	saisierec* entry = saisierec::GetRunningEntry(GetCommandContext(ioBlock));
	return entry ? entry->GetFormContext() : nullptr;
}

bool ShowsAList(VFormObject* inObject)
{
	return dynamic_cast<VFormObject_Tree*>(inObject) || dynamic_cast<VFormObject_PopUpMenu*>(inObject) || dynamic_cast<VFormObject_TabControl*>(inObject);
}

} // namespace

VTreeCommandsIterator::VTreeCommandsIterator(CommandCallBlock& ioBlock, const ulmo::VString& inName, bool inAll)
	: VTreeCommandsIterator(RunningFormOf(ioBlock), inName, inAll)
{}

VTreeCommandsIterator::VTreeCommandsIterator(const VFormContext* inContext, const ulmo::VString& inName, bool inAll)
	: fName(inName)
	, fAll(inAll)
{
	if (inContext && !inName.IsEmpty())
		fObjects = std::make_unique<VFormObjectIterator>(inContext, nullptr);
}

VTreeCommandsIterator::~VTreeCommandsIterator() = default;

bool VTreeCommandsIterator::Next()
{
	if (fDone)
		return false;
	if (!fObjects) {
		// The reference form, or a name without a form: one step.
		fDone = true;
		fCurrentName = fName;
		++fMatchCount;
		return true;
	}
	// Without fAll, the call after the first match ends the walk before it looks any further.
	if (fMatchCount > 0 && !fAll) {
		fDone = true;
		return false;
	}
	for (; fObjects->Current(); fObjects->NextFormObject()) {
		VFormObject* object = fObjects->CurrentObject();
		if (!object || !ShowsAList(object) || !object->MatchesName(fName))
			continue;
		fCurrentName = object->GetName();
		++fMatchCount;
		// Steps past the match before returning; otherwise the next call would find the same
		// object again.
		fObjects->NextFormObject();
		return true;
	}
	fDone = true;
	return false;
}
