#pragma once

// A list subform: the records of a related table (or a subtable) of the parent form's record,
// shown in the list form its description names, through the list context it makes when it
// first needs it. It draws its frame, then the list; without a list (the context refused)
// the frame alone. Clicks and keys go to the list: a click highlights its row, a double-click
// opens the row's record, the arrows and typed text move the highlight.

#include "forms/objects/VFormObject_Subform.h"

#include <memory>

class sousrec;

class VFormObject_Subform_list : public VFormObject_Subform {
public:
	VFormObject_Subform_list(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_Subform_list() override;
	const char* GetClassName() const override { return "VFormObject_Subform_list"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	// Inside the rectangle of a shown subform whose list exists.
	bool HitTest(int16_t inX, int16_t inY) const override;
	// A focusable subform (its description's flag) that shows a list takes the focus, unless
	// its list edits a row in place (the row's object holds the focus then).
	bool CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const override;
	// In the parent form's coordinates.
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	// A click kept on a highlighted row of the list goes to it once no double-click can follow.
	void Idle() override;

	// The row its list edits in place ends, saved with inSave; false when the row's focused
	// object refuses to let the focus go (true without a list or an edited row).
	bool EndRowEditing(bool inSave);
	// The list context, made at the first call; null when none can be made (not asked again).
	sousrec* GetSubformContext();

protected:
	// The list of the old list form goes; the next call makes one of the new.
	void FormsChanged() override;
	// A row of the list (from 1 to its record count), scrolled into view.
	bool AcceptsPosition(int32_t inPosition) const override;
	void GotoPosition(int32_t inPosition) override;

private:
	std::unique_ptr<sousrec> fList;
	bool fListTried = false;
};
