#pragma once

// The list a subform object shows: the records of a related table (or of a subtable) in a
// list form of their own, inside the parent form. Its form context is enclosed by the subform
// object and works for the parent's data-entry context; its rows run their own methods (the
// list's objects' and form method), with the list as the innermost running list. A subform
// list has no footer band, and the subforms it holds show nothing.

#include "forms/lists/VFormListContext.h"

class VFormObject_Subform_list;
struct VFormInfo;
namespace ulmo {
class VGraphicContext;
}

class sousrec : public VFormListContext {
public:
	sousrec(saisierec* inParent, VFormObject_Subform_list* inObject, VFormContext* inParentContext, VDBQzTableProxy* inTable);
	~sousrec() override;

	// --- IListContext
	// The row's record becomes current (read-write, whatever inModifiable says; no event).
	bool LoadRowRecord(int32_t inRow, bool inModifiable, bool inNotify) override;
	// A new record (a subtable: a new subrecord), prepared; no event.
	bool CreateRecord(bool inNotify) override;
	VFormObject* GetSubformObject() const override;
	VDrawListFormIterator* NewDrawIterator(int32_t inFirstRow, int32_t inRowCount, bool inRunDisplayEvents) override;

	// --- VFormContext
	// The list's rules, then no footer band and no table for the subforms of the page.
	void AdjustListSettings() override;
	void InvalidateAll() override;

	// The parent form's data-entry context (may be null).
	saisierec* GetParentEntry() const { return fParent; }
	// The subform's detail form becomes the table context's input form; without one, the
	// table's default input form when the table context names none.
	void UseInputFormOfTable();
	// The 16-bit table reference of the subform object's description (positive: a subtable
	// field of the parent's table; negative: a table number).
	int16_t GetSubformTableReference() const;
	// The row under a point of the parent form (its coordinates less its scroll position), -1
	// outside the rows; with outObject, the first object of the page there that takes the
	// focus (inEnterableOnly) or is shown.
	int32_t FindRowObjectAt(int16_t inX, int16_t inY, bool inEnterableOnly, VFormObject** outObject) const;

	// Draws the list in the rectangle (the parent's form coordinates of the graphic context):
	// onHeader, then the bands and rows.
	void DrawInRect(ulmo::VGraphicContext& inContext, const MacRect& inRect);
	// The event to the list's own methods: the objects of the detail band (inDetail) or of the
	// other bands that have it, up to the first non-zero answer, then the form method when the
	// form has the event.
	int32_t RunListEvent(int32_t inEvent, bool inDetail);

private:
	saisierec* fParent;
	VFormObject_Subform_list* fSubformObject; // not owned
	VFormContext* fParentContext;
};

// The list of a subform object: null when the object is no subform, its table reference is 0
// or designates no table (or a field that is no subtable), the parent's entry blocks record
// actions, no form is given nor set as the table's output form, the user may not use the
// form, or the form does not load.
sousrec* CreateSubformContext(saisierec* inParent, VFormObject_Subform_list* inObject, const VFormInfo* inForm);
