#pragma once

// The form editor's undo history: groups of commands (one group per editing action, with its
// action code and name) on an undo stack, undone groups on a redo stack.

#include "platform/base/VString.h"

#include <cstdint>
#include <memory>
#include <vector>

class VLayoutDocument;

// One change of a layout document that knows its inverse.
class VLayoutCommand {
public:
	virtual ~VLayoutCommand() = default;
	virtual void Undo(VLayoutDocument& ioDocument) = 0;
	virtual void Redo(VLayoutDocument& ioDocument) = 0;
};

class VUndoLayout {
public:
	// Clears the redo history and opens a new group on top of the undo stack.
	void BeginGroup(int32_t inActionCode);
	// Prepends the command to the open group's list (owned from then on); answers the
	// previous head, or null. Without an open group the command is dropped.
	VLayoutCommand* AddCommand(std::unique_ptr<VLayoutCommand> inCommand);
	void SetGroupName(const ulmo::VString& inName);
	// The inverse of the top group's commands (most recent first); the group moves to the
	// redo stack. False with nothing to undo.
	bool Undo(VLayoutDocument& ioDocument, int32_t inMode = 0);
	bool Redo(VLayoutDocument& ioDocument);
	void Clear();

	// Marks the first command of the group now on top as the saved state.
	void MarkSaved();
	// Undoes or redoes whole groups until the saved state is reached again.
	void RevertToSavedMark(VLayoutDocument& ioDocument);

	size_t CountUndoGroups() const { return fUndo.size(); }
	size_t CountRedoGroups() const { return fRedo.size(); }
	int32_t GetTopActionCode() const { return fUndo.empty() ? 0 : fUndo.back().fActionCode; }
	const ulmo::VString* GetTopGroupName() const { return fUndo.empty() ? nullptr : &fUndo.back().fName; }

private:
	struct Group {
		int32_t fActionCode = 0;
		ulmo::VString fName;
		std::vector<std::unique_ptr<VLayoutCommand>> fCommands; // most recent first
	};
	static VLayoutCommand* FirstCommand(const Group& inGroup) { return inGroup.fCommands.empty() ? nullptr : inGroup.fCommands.front().get(); }

	std::vector<Group> fUndo;
	std::vector<Group> fRedo;
	VLayoutCommand* fSavedMark = nullptr;
	bool fHasSavedMark = false;
};
