#pragma once

// The list a subform object shows: the records of a related table (or of a subtable) in a
// list form of their own, inside the parent form. Its form context is enclosed by the subform
// object and works for the parent's data-entry context; its rows run their own methods (the
// list's objects' and form method), with the list as the innermost running list. A subform
// list has no footer band, and the subforms it holds show nothing.

#include "forms/entry/saisierec.h"
#include "forms/lists/VFormListContext.h"

#include "platform/base/VRefCountable.h"

class CDBQzRecord;
class VDBRecord;
class VFormObject_Subform_list;
struct VFormInfo;
namespace ulmo {
class VGraphicContext;
}

class sousrec : public VFormListContext, public saisierec::IDetailHandler {
public:
	sousrec(saisierec* inParent, VFormObject_Subform_list* inObject, VFormContext* inParentContext, VDBQzTableProxy* inTable);
	~sousrec() override;

	// --- IListContext
	// The row's record becomes current (read-write, whatever inModifiable says; no event); a
	// subtable's subrecord is kept as the saved record with a snapshot of its values.
	bool LoadRowRecord(int32_t inRow, bool inModifiable, bool inNotify) override;
	// A new record (a subtable: a new subrecord), prepared; no event.
	bool CreateRecord(bool inNotify) override;
	VFormObject* GetSubformObject() const override;
	// The row's record (a new one) entered in its input form in the parent's window, in a
	// child of the parent's data-entry context (the parent suspended meanwhile); an accepted
	// subrecord keeps its changes (the parent's save writes them), a cancelled one gets its
	// saved state back, a cancelled new one goes. Whether the child opened. The input's ending
	// goes on in the list: a record action ("nextRecord", "previousRecord", "firstRecord",
	// "lastRecord") enters the row it names, the accept of a new record another new one.
	bool OpenRowRecord(int32_t inRow, int32_t inExtra) override;
	bool OpenNewRecord(int32_t inExtra) override;
	VDrawListFormIterator* NewDrawIterator(int32_t inFirstRow, int32_t inRowCount, bool inRunDisplayEvents) override;

	// --- VFormContext
	// The list's rules, then no footer band and no table for the subforms of the page.
	void AdjustListSettings() override;
	void InvalidateAll() override;
	// The parent's record may be changed: its table context holds it for writing.
	bool IsEntryModifying() const override;

	// --- The saved subrecord. Given back when it is still the table context's current
	// record (the subrecord returns to its state at opening); let go in any case.
	void RestoreSavedRecord();
	void DropSavedRecord();
	bool HasSavedRecord() const { return fSavedSnapshot.Get() != nullptr; }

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
	// The list's events (clicks, selection changes, double-clicks) go to the list form's
	// method, then, when it answers 0, to the subform object's method in the parent form.
	int32_t SendListEvent(int32_t inEvent) override;
	// The list takes a click or a key in parent form coordinates (its origin that of the
	// subform object).
	void TakeMouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount);
	bool TakeKeyDown(uint32_t inKey, uint32_t inModifiers);
	// The list's place in the parent form: the subform object's rectangle.
	void PlaceInParent();

	// --- saisierec::IDetailHandler: the rows the parent's child context enters.
	VDBTableContext* GetDetailSelection() override;
	bool EditDetailRow(int32_t inPosition, int32_t inPage) override;
	bool AddDetailRow(int32_t inPage) override;
	void EndDetailEditing(bool inAccepted) override;
	bool DeleteDetailRow(int32_t inPosition) override;
	void AcceptDetailRow() override;
	void DropDetailRowChanges() override;
	void DetailClosed() override;

private:
	static constexpr int32_t kNewSubrecordRow = -1;
	// The row's record (kNewSubrecordRow: a new one) made current for the child: a new
	// child context, or the open one taking it. Whether it did.
	bool EnterSubrecordRow(int32_t inRow, int32_t inPage);

	saisierec* fParent;
	VFormObject_Subform_list* fSubformObject; // not owned
	VFormContext* fParentContext;
	ulmo::VRefPtr<CDBQzRecord> fSavedSnapshot;
	ulmo::VRefPtr<VDBRecord> fSavedRecord;
	bool fEnteredNew = false; // the child's row is a new record
};

// The list of a subform object: null when the object is no subform, its table reference is 0
// or designates no table (or a field that is no subtable), the subtable's table is in the
// process's read-only state, no form is given nor set as the table's output form, the user
// may not use the form, or the form does not load.
sousrec* CreateSubformContext(saisierec* inParent, VFormObject_Subform_list* inObject, const VFormInfo* inForm);
