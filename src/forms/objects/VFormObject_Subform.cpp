/*
 * Resolves which table and which detail and list forms a subform works with, and detects changes
 * of its bound value. Each form has a FoundForm cache, filled at the first request from the
 * description's name or directly by SetForms, after which the description's names no longer count.
 * The change checks compare the data source's stamp with one kept earlier, so NoteDataStamp has to
 * run before the method whose effect CheckDataChange is to report.
 */
#include "forms/objects/VFormObject_Subform.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/errors/LanguageErrors.h"
#include "widgets/painters/GCVI_Handler.h"

#include "platform/paint/VGraphicContext.h"

#include <utility>

using namespace ulmo;

VString VFormObject_Subform::GetDetailFormName() const
{
	// Set but not found means SetForms was given no form or failed on it; the name is then empty,
	// with no return to the description's.
	if (fDetailForm.fSet)
		return fDetailForm.fFound ? fDetailForm.fForm.fName : VString();
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->GetDetailForm() : VString();
}

VString VFormObject_Subform::GetListFormName() const
{
	if (fListForm.fSet)
		return fListForm.fFound ? fListForm.fForm.fName : VString();
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->GetListForm() : VString();
}

VDBQzTableProxy* VFormObject_Subform::GetOwnFormTable() const
{
	ObjectDescriptionRecord* record = GetRecord();
	VQzDatabase* database = GetDatabase();
	// The sign of fTable picks the case: -3 is table 3 of the database, 3 is subtable 3 of the
	// form's table, and 0 falls through to the form's table.
	if (record && database && record->fTable < 0)
		return database->GetTableProxy(sWORD(-record->fTable));
	if (GetContext() && record && record->fTable > 0 && GetContext()->GetTable())
		return GetSubtableProxy(GetContext()->GetTable(), sWORD(record->fTable));
	return GetContext() ? GetContext()->GetTable() : nullptr;
}

const VFormInfo* VFormObject_Subform::LookUpForm(FoundForm& ioFound, const VString& inName)
{
	if (!ioFound.fLookedUp) {
		// Marked before the search so that a failure is remembered too: later calls answer null
		// without searching again, until SetForms resets the cache.
		ioFound.fLookedUp = true;
		VQzDatabase* database = GetDatabase();
		ioFound.fFound = database && !inName.IsEmpty() && database->FindFormInfo(GetOwnFormTable(), inName, ioFound.fForm);
	}
	return ioFound.fFound ? &ioFound.fForm : nullptr;
}

int32_t VFormObject_Subform::SetForm(FoundForm& ioFound, VDBQzTableProxy* inTable, const FormDesignation& inForm)
{
	ioFound.fLookedUp = true;
	// Designating no form is a success: 0 is returned with fFound still false.
	if (!inForm.fDescription && inForm.fName.IsEmpty())
		return 0;
	VQzDatabase* database = GetDatabase();
	if (!database)
		return kErrorFormNotFound;
	if (inForm.fDescription) {
		VFormInfo* loaded = LoadFormFromJSONObject(database, inTable, nullptr, inForm.fDescription.Get());
		if (!loaded)
			return kErrorFormNotFound;
		// The info is copied into the cache, so the reference the loader returned can be released
		// at once.
		ioFound.fForm = *loaded;
		loaded->Release();
	} else if (!database->FindFormInfo(inTable, inForm.fName, ioFound.fForm)) {
		return kErrorFormNotFound;
	}
	// A subform cannot show a form that encloses it.
	for (VFormContext* context = GetContext(); context; context = context->GetEnclosingContext())
		if (context->GetFormInfo().IsSameForm(ioFound.fForm))
			return kErrorInvalidExpression; // 48
	// Set only after the enclosing forms are checked: a refused form may remain in fForm, but the
	// getters do not hand it out.
	ioFound.fFound = true;
	return 0;
}

int32_t VFormObject_Subform::SetForms(int16_t inTable, const FormDesignation& inDetail, const FormDesignation& inList)
{
	fDetailForm = FoundForm();
	fListForm = FoundForm();
	// Both forms are marked before any step can fail, so an early error leaves the subform without
	// forms instead of bringing back the description's.
	fDetailForm.fLookedUp = fListForm.fLookedUp = true;
	fDetailForm.fSet = fListForm.fSet = true;
	FormsChanged();
	VDBQzTableProxy* table = GetOwnFormTable();
	if (inTable != 0) {
		VQzDatabase* database = GetDatabase();
		table = database ? database->GetTableProxy(inTable) : nullptr;
		if (!table)
			return kErrorTableExpected;
	}
	// A failure here leaves the list form unset; a failure of the list form keeps the detail form
	// already set.
	if (const int32_t code = SetForm(fDetailForm, table, inDetail); code != 0)
		return code;
	return SetForm(fListForm, table, inList);
}

const VFormInfo* VFormObject_Subform::GetDetailFormInfo() { return LookUpForm(fDetailForm, GetDetailFormName()); }

const VFormInfo* VFormObject_Subform::GetListFormInfo() { return LookUpForm(fListForm, GetListFormName()); }

void VFormObject_Subform::DrawFrame(VGraphicContext& inContext, sLONG inFlags)
{
	// A painter's border may fill the area the subform then draws in.
	VIObj object = MakeWidgetPaintObject();
	if (object.fBorderStyle != 0) {
		(void)object.Draw(inContext, inFlags, nullptr);
		return;
	}
	inContext.SaveState();
	inContext.SetLineColor(VColor::FromRGB(0x808080));
	inContext.SetLineWidth(1);
	inContext.FrameRect(object.GetRect().Inset(0.5, 0.5));
	inContext.RestoreState();
}

// --- Changes

namespace {

constexpr int32_t kSubformBoundVariableEvent = 54;

} // namespace

int32_t VFormObject_Subform::CheckBoundVariableChange(bool& outRan)
{
	outRan = false;
	VFormContext* inner = GetInnerFormContext();
	if (!inner)
		return 0;
	int32_t answer = inner->CheckBoundVariableChanges(outRan);
	// A method ran further inside: fSeenBoundStamp is not updated, so this subform's own change is
	// still pending at the next check.
	if (outRan)
		return answer;
	const uint32_t stamp = fSource ? fSource->GetStamp() : 0;
	const FormHeaderRecord* form = GetFormHeader(inner->GetFormRecord());
	if (stamp == fSeenBoundStamp || !form || !IsEventInSet(form->fEvents, kSubformBoundVariableEvent))
		return answer;
	answer = inner->ExecuteFormMethod(kSubformBoundVariableEvent);
	// This is the stamp read before the method ran. If the method moves it from 7 to 8, 7 is
	// recorded and the next check sees another change.
	fSeenBoundStamp = stamp;
	outRan = true;
	if (fContext)
		(void)fContext->NotifyEnclosingSubforms(this);
	return answer;
}

void VFormObject_Subform::NoteDataStamp() { fNotedDataStamp = fSource ? fSource->GetStamp() : 0; }

int32_t VFormObject_Subform::CheckDataChange(bool& outRan)
{
	outRan = false;
	const uint32_t stamp = fSource ? fSource->GetStamp() : 0;
	if (stamp == fNotedDataStamp)
		return 0;
	// Recorded before the event test, so a change is used up even when the object does not have
	// the event.
	fNotedDataStamp = stamp;
	if (!HasEvent(kFormEventDataChange))
		return 0;
	outRan = true;
	return ExecuteObjectMethod(kFormEventDataChange);
}

void VFormObject_Subform::Activate()
{
	VFormObject::Activate();
	// Cleared before the test: a refused position, such as 12 in a list of 10 records, is not
	// tried again at the next activation.
	const int32_t position = std::exchange(fPendingPosition, 0);
	if (position != 0 && AcceptsPosition(position))
		GotoPosition(position);
}
