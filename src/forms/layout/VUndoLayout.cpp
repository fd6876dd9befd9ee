#include "forms/layout/VUndoLayout.h"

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
