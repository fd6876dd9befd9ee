#pragma once

// What every subform object has: the detail and list forms its description names, each looked
// up once (in the table it shows: a subtable of the form's table, another table, else the
// form's), and its frame. VFormObject_Subform_page shows a detail form, VFormObject_Subform_list
// a list of records.

#include "database/application/FormServices.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/SubformFlags.h"
#include "platform/base/VJSONObject.h"

class VFormObject_Subform : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFormObject_Subform"; }

	// The names the description gives (once SetForms ran, those of the forms it set); empty
	// when it names none.
	ulmo::VString GetDetailFormName() const;
	ulmo::VString GetListFormName() const;
	// The forms of those names; null when it names none or none is found.
	const VFormInfo* GetDetailFormInfo();
	const VFormInfo* GetListFormInfo();
	// The table the subform shows: a subtable of the form's table, another table, else the
	// form's own.
	VDBQzTableProxy* GetOwnFormTable() const;
	// A form the subform is to show: a form description (loaded for the table) or else a name
	// looked up for it; neither: no form.
	struct FormDesignation {
		ulmo::VString fName;
		ulmo::VRefPtr<ulmo::VJSONObject> fDescription;
	};
	// The detail and list forms replaced, the previous ones dropped first, for the table of
	// that number (0: the subform's own): 0, or 17 when the number designates no table, 81
	// when a form is not found or does not load, 48 when a form context of the subform's own
	// chain shows it.
	int32_t SetForms(int16_t inTable, const FormDesignation& inDetail, const FormDesignation& inList);

	// --- The position a method of the inner form asks for: kept until the subform's page
	// is shown again, which takes it (it is cleared) and, when it is not 0 and the subform
	// accepts it, goes there.
	void SetPendingPosition(int32_t inPosition) { fPendingPosition = inPosition; }
	void Activate() override;

	// --- Changes (over the inner form, when it is open). Its own context's bound-variable
	// changes first; when none ran and the bound variable changed, the inner form's event 54
	// (when the form has it), the value seen, the enclosing subforms told.
	bool ChecksBoundVariable() const override { return true; }
	int32_t CheckBoundVariableChange(bool& outRan) override;
	// The bound value's stamp before a method runs inside; after it, event 20 when the value
	// changed and the object has the event.
	void NoteDataStamp() override;
	int32_t CheckDataChange(bool& outRan) override;

protected:
	// The forms changed: what the subform made of the old ones goes.
	virtual void FormsChanged() {}
	// Whether the subform can go to the position, and going there: a subform that shows no
	// list has no positions.
	virtual bool AcceptsPosition(int32_t) const { return false; }
	virtual void GotoPosition(int32_t) {}
	// The border style through the painter, else a plain grey line.
	void DrawFrame(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags);

private:
	struct FoundForm {
		bool fLookedUp = false;
		bool fFound = false;
		bool fSet = false; // by SetForms, over the description's name
		VFormInfo fForm;
	};
	const VFormInfo* LookUpForm(FoundForm& ioFound, const ulmo::VString& inName);
	int32_t SetForm(FoundForm& ioFound, VDBQzTableProxy* inTable, const FormDesignation& inForm);

	FoundForm fDetailForm;
	FoundForm fListForm;
	uint32_t fSeenBoundStamp = 0;
	uint32_t fNotedDataStamp = 0;
	int32_t fPendingPosition = 0;
};
