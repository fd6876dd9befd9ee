#pragma once

// What every subform object has: the detail and list forms its description names, each looked
// up once (in the table it shows: a subtable of the form's table, another table, else the
// form's), and its frame. VFormObject_Subform_page shows a detail form, VFormObject_Subform_list
// a list of records.

#include "database/application/FormServices.h"
#include "forms/objects/VFormObject.h"

// Bits of a subform description's flags: it takes the focus; its list's rows are edited in
// place.
constexpr int32_t kSubformFocusable = 2048;
constexpr int32_t kSubformEnterableInList = 4096;

class VFormObject_Subform : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFormObject_Subform"; }

	// The names the description gives; empty when it names none.
	ulmo::VString GetDetailFormName() const;
	ulmo::VString GetListFormName() const;
	// The forms of those names; null when it names none or none is found.
	const VFormInfo* GetDetailFormInfo();
	const VFormInfo* GetListFormInfo();

	// --- Changes (over the inner form, when it is open). Its own context's bound-variable
	// changes first; when none ran and the bound variable changed, the inner form's event 54
	// (when the form has it), the value seen, the enclosing subforms told.
	int32_t CheckBoundVariableChange(bool& outRan) override;
	// The bound value's stamp before a method runs inside; after it, event 20 when the value
	// changed and the object has the event.
	void NoteDataStamp() override;
	int32_t CheckDataChange(bool& outRan) override;

protected:
	// The border style through the painter, else a plain grey line.
	void DrawFrame(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags);

private:
	struct FoundForm {
		bool fLookedUp = false;
		bool fFound = false;
		VFormInfo fForm;
	};
	const VFormInfo* LookUpForm(FoundForm& ioFound, const ulmo::VString& inName);

	FoundForm fDetailForm;
	FoundForm fListForm;
	uint32_t fSeenBoundStamp = 0;
	uint32_t fNotedDataStamp = 0;
};
