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

// Page changes of the document's undo groups.
class VUndoChangePageCmd : public VLayoutCommand {
public:
	explicit VUndoChangePageCmd(int32_t inOldPage) : fOldPage(inOldPage) {}
	void Undo(VLayoutDocument& ioDocument) override;
	void Redo(VLayoutDocument& ioDocument) override;

private:
	int32_t fOldPage;
	int32_t fNewPage = -1;
};

class VUndoInsertPageCmd : public VLayoutCommand {
public:
	explicit VUndoInsertPageCmd(int32_t inPage) : fPage(inPage) {}
	void Undo(VLayoutDocument& ioDocument) override;
	void Redo(VLayoutDocument& ioDocument) override;

private:
	int32_t fPage;
};

class VUndoDeletePageCmd : public VLayoutCommand {
public:
	explicit VUndoDeletePageCmd(int32_t inPage) : fPage(inPage) {}
	void Undo(VLayoutDocument& ioDocument) override;
	void Redo(VLayoutDocument& ioDocument) override;

private:
	int32_t fPage;
};

// An object taken out of the current chain; it keeps the object while it is out.
class LayoutObject;
class VUndoDeleteCmd : public VLayoutCommand {
public:
	VUndoDeleteCmd(VLayoutDocument& ioDocument, std::unique_ptr<LayoutObject> inObject);
	~VUndoDeleteCmd() override;
	void Undo(VLayoutDocument& ioDocument) override;
	void Redo(VLayoutDocument& ioDocument) override;

private:
	LayoutObject* fObject;
	std::unique_ptr<LayoutObject> fKept;
};

// The order of the current chain's objects, put back on undo.
class VUndoObjOrder : public VLayoutCommand {
public:
	VUndoObjOrder(std::vector<LayoutObject*> inOrder, int32_t inPage) : fOrder(std::move(inOrder)), fPage(inPage) {}
	void Undo(VLayoutDocument& ioDocument) override;
	void Redo(VLayoutDocument&) override {}

private:
	std::vector<LayoutObject*> fOrder;
	int32_t fPage;
};
