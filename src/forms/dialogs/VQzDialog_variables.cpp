// The dialog's variables by name, over its record's (DialogVariables): writes mark them
// changed, and the form's objects read them again after the current event.

#include "forms/dialogs/VQzDialog.h"

#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/objects/VFormObject.h"
#include "runtime/formats/DateTimeText.h"

#include "platform/paint/VPicture.h"

using namespace ulmo;

void VQzDialog::RefreshIfChanged()
{
	// An update bracket of the record refreshes them once, as it closes.
	if (!fVariablesChanged || (fRecord && fRecord->GetUpdateNesting() > 0))
		return;
	fVariablesChanged = false;
	if (IsFinished())
		return;
	for (VFormObject* object : fEntry->GetFormContext()->GetAllObjects()) {
		object->DataSourceChanged();
		// A list box takes its arrays' new rows only when its pending operations run: a
		// periodic call that filled them outside any event would leave it showing none.
		if (auto* grid = dynamic_cast<VFormGrid*>(object))
			(void)grid->FlushPendingOperations(false);
	}
	++fRefreshes;
}

bool VQzDialog::GetBoolVariable(const char* inName) const { return GetDialogVariableBoolean(fRecord.get(), inName); }

sLONG VQzDialog::GetLongVariable(const char* inName) const { return GetDialogVariableLong(fRecord.get(), inName); }

Real VQzDialog::GetRealVariable(const char* inName) const
{
	Real value = 0;
	GetDialogVariableReal(fRecord.get(), inName, value);
	return value;
}

VString VQzDialog::GetTextVariable(const char* inName) const
{
	VString text;
	GetDialogVariableString(fRecord.get(), inName, text);
	return text;
}

void VQzDialog::SetBoolVariable(const char* inName, bool inValue)
{
	MarkVariablesChanged();
	SetDialogVariableBoolean(fRecord.get(), inName, inValue);
}

void VQzDialog::SetLongVariable(const char* inName, sLONG inValue)
{
	MarkVariablesChanged();
	SetDialogVariableLong(fRecord.get(), inName, inValue);
}

void VQzDialog::SetRealVariable(const char* inName, Real inValue)
{
	MarkVariablesChanged();
	SetDialogVariableReal(fRecord.get(), inName, inValue);
}

void VQzDialog::SetTextVariable(const char* inName, const VString& inValue)
{
	MarkVariablesChanged();
	SetDialogVariableString(fRecord.get(), inName, inValue);
}

DateFields VQzDialog::GetDateVariable(const char* inName) const
{
	DateFields date;
	GetDialogVariableDateFields(fRecord.get(), inName, date);
	return date;
}

void VQzDialog::SetDateVariable(const char* inName, const DateFields& inValue)
{
	MarkVariablesChanged();
	SetDialogVariableDateFields(fRecord.get(), inName, inValue);
}

sLONG VQzDialog::GetTimeVariable(const char* inName) const { return GetDialogVariableTime(fRecord.get(), inName); }

void VQzDialog::SetTimeVariable(const char* inName, sLONG inSeconds)
{
	MarkVariablesChanged();
	SetDialogVariableTime(fRecord.get(), inName, inSeconds);
}

void VQzDialog::GetPictureVariable(const char* inName, VPicture& outPicture) const { GetDialogVariablePicture(fRecord.get(), inName, outPicture); }

void VQzDialog::SetPictureVariable(const char* inName, const VPicture& inPicture)
{
	MarkVariablesChanged();
	SetDialogVariablePicture(fRecord.get(), inName, inPicture);
}

VJSONObject* VQzDialog::GetObjectVariable(const char* inName) const { return GetDialogVariableObject(fRecord.get(), inName); }

void VQzDialog::SetObjectVariable(const char* inName, VJSONObject* inObject)
{
	MarkVariablesChanged();
	SetDialogVariableObject(fRecord.get(), inName, inObject);
}
