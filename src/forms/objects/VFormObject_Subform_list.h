#pragma once

// A list subform: the records of a related table (or a subtable) of the parent form's record,
// shown in the list form its description names, through the list context it makes when it
// first needs it. It draws its frame, then the list; without a list (the context refused)
// the frame alone. Clicks in the list are not taken yet.

#include "database/application/FormServices.h"
#include "forms/objects/VFormObject.h"

#include <memory>

class sousrec;

class VFormObject_Subform_list : public VFormObject {
public:
	VFormObject_Subform_list(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_Subform_list() override;
	const char* GetClassName() const override { return "VFormObject_Subform_list"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool HitTest(int16_t, int16_t) const override { return false; }

	// The list context, made at the first call; null when none can be made (not asked again).
	sousrec* GetSubformContext();
	// The forms the description names, looked up once; null when it names none or none is
	// found.
	const VFormInfo* GetDetailFormInfo();
	const VFormInfo* GetListFormInfo();
	ulmo::VString GetDetailFormName() const;
	ulmo::VString GetListFormName() const;

private:
	struct FoundForm {
		bool fLookedUp = false;
		bool fFound = false;
		VFormInfo fForm;
	};
	const VFormInfo* LookUpForm(FoundForm& ioFound, const ulmo::VString& inName);

	std::unique_ptr<sousrec> fList;
	bool fListTried = false;
	FoundForm fDetailForm;
	FoundForm fListForm;
};
