/*
 * Keeps undo and redo stacks of command groups and implements the page, deletion and order
 * commands that go in them. An action opens a group with BeginGroup, then adds commands, which
 * land in the group on top; Undo and Redo move a whole group from one stack to the other. The
 * saved state is remembered as a pointer to the newest command of the top group, so it is
 * recognised by identity as groups move.
 */
#include "forms/layout/VUndoLayout.h"

#include "forms/layout/VLayoutDocument.h"

#include <algorithm>

void VUndoLayout::BeginGroup(int32_t inActionCode)
{
	fRedo.clear();
	Group group;
	group.fActionCode = inActionCode;
	fUndo.push_back(std::move(group));
}

VLayoutCommand* VUndoLayout::AddCommand(std::unique_ptr<VLayoutCommand> inCommand)
{
	if (fUndo.empty() || !inCommand)
		return nullptr;
	std::vector<std::unique_ptr<VLayoutCommand>>& commands = fUndo.back().fCommands;
	VLayoutCommand* previous = commands.empty() ? nullptr : commands.front().get();
	// Inserting at the front moves the owning pointers but not the commands, so the pointer to the
	// previous head stays valid.
	commands.insert(commands.begin(), std::move(inCommand));
	return previous;
}

void VUndoLayout::SetGroupName(const ulmo::VString& inName)
{
	if (!fUndo.empty())
		fUndo.back().fName = inName;
}

bool VUndoLayout::Undo(VLayoutDocument& ioDocument, int32_t)
{
	if (fUndo.empty())
		return false;
	Group group = std::move(fUndo.back());
	fUndo.pop_back();
	for (auto& command : group.fCommands)
		command->Undo(ioDocument);
	fRedo.push_back(std::move(group));
	return true;
}

bool VUndoLayout::Redo(VLayoutDocument& ioDocument)
{
	if (fRedo.empty())
		return false;
	Group group = std::move(fRedo.back());
	fRedo.pop_back();
	// The commands are stored newest first, so redoing goes from the back: A then B are kept as B,
	// A, undone in that order and redone as A, B.
	for (auto it = group.fCommands.rbegin(); it != group.fCommands.rend(); ++it)
		(*it)->Redo(ioDocument);
	fUndo.push_back(std::move(group));
	return true;
}

void VUndoLayout::Clear()
{
	fUndo.clear();
	fRedo.clear();
	fSavedMark = nullptr;
	fHasSavedMark = false;
}

void VUndoLayout::MarkSaved()
{
	// An empty undo stack gives a null mark, which RevertToSavedMark doesn't look for among the
	// undone groups.
	fSavedMark = fUndo.empty() ? nullptr : FirstCommand(fUndo.back());
	fHasSavedMark = true;
}

void VUndoLayout::RevertToSavedMark(VLayoutDocument& ioDocument)
{
	if (!fHasSavedMark)
		return;
	// The mark among the undone groups: redo up to it.
	auto marked = std::find_if(fRedo.begin(), fRedo.end(), [&](const Group& inGroup) { return fSavedMark && FirstCommand(inGroup) == fSavedMark; });
	if (marked != fRedo.end()) {
		while (!fRedo.empty() && (fUndo.empty() || FirstCommand(fUndo.back()) != fSavedMark))
			(void)Redo(ioDocument);
		return;
	}
	while (!fUndo.empty() && FirstCommand(fUndo.back()) != fSavedMark)
		(void)Undo(ioDocument);
}

void VUndoChangePageCmd::Undo(VLayoutDocument& ioDocument)
{
	// The page to return to on redo is taken at the moment of undoing; until then fNewPage is -1
	// and Redo does nothing.
	fNewPage = ioDocument.GetCurrentPage();
	ioDocument.SetCurrentPage(fOldPage, false);
}

void VUndoChangePageCmd::Redo(VLayoutDocument& ioDocument)
{
	if (fNewPage >= 0)
		ioDocument.SetCurrentPage(fNewPage, false);
}

void VUndoInsertPageCmd::Undo(VLayoutDocument& ioDocument)
{
	ioDocument.RemovePageEntry(fPage);
}

void VUndoInsertPageCmd::Redo(VLayoutDocument& ioDocument)
{
	if (VLayoutPageList* pages = ioDocument.GetPageList()) {
		if (fPage >= pages->CountPages())
			pages->SetPageCount(fPage);
		else
			pages->InsertPage(fPage);
	}
}

void VUndoDeletePageCmd::Undo(VLayoutDocument& ioDocument)
{
	(void)ioDocument.InsertPage(fPage, false);
}

void VUndoDeletePageCmd::Redo(VLayoutDocument& ioDocument)
{
	ioDocument.DeletePage(fPage, false);
}

// fObject is declared before fKept, so the plain pointer is taken before ownership moves; swapping
// the two members would leave it null.
VUndoDeleteCmd::VUndoDeleteCmd(VLayoutDocument&, std::unique_ptr<LayoutObject> inObject)
: fObject(inObject.get())
, fKept(std::move(inObject))
{
}

VUndoDeleteCmd::~VUndoDeleteCmd() = default;

// Undone most recent first, each object goes back to the head: the chain's order returns.
void VUndoDeleteCmd::Undo(VLayoutDocument& ioDocument)
{
	// fKept tells whether the object is out of the chain: handing it over empties it, and Redo
	// fetches the object back by fObject.
	if (fKept)
		(void)ioDocument.InsertObjectAfter(std::move(fKept), nullptr);
}

void VUndoDeleteCmd::Redo(VLayoutDocument& ioDocument)
{
	if (!fKept)
		fKept = ioDocument.UnlinkObject(fObject);
}

void VUndoObjOrder::Undo(VLayoutDocument& ioDocument)
{
	// The saved order belongs to the chain of its own page, so with another page current nothing
	// is changed.
	if (ioDocument.GetCurrentPage() == fPage)
		ioDocument.RestoreObjectOrder(fOrder, nullptr);
}
