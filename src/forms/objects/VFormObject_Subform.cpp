#include "forms/objects/VFormObject_Subform.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/datasources/VDataSource.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/painters/GCVI_Handler.h"

#include "platform/paint/VGraphicContext.h"

using namespace ulmo;

VString VFormObject_Subform::GetDetailFormName() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->fDetailForm : VString();
}

VString VFormObject_Subform::GetListFormName() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->fListForm : VString();
}

const VFormInfo* VFormObject_Subform::LookUpForm(FoundForm& ioFound, const VString& inName)
{
	if (!ioFound.fLookedUp) {
		ioFound.fLookedUp = true;
		ObjectDescriptionRecord* record = GetRecord();
		VQzDatabase* database = GetDatabase();
		VDBQzTableProxy* table = nullptr;
		if (record && database && record->fTable < 0)
			table = database->GetTableProxy(sWORD(-record->fTable));
		else if (GetContext() && record && record->fTable > 0 && GetContext()->GetTable())
			table = GetSubtableProxy(GetContext()->GetTable(), sWORD(record->fTable));
		else if (GetContext())
			table = GetContext()->GetTable();
		ioFound.fFound = database && !inName.IsEmpty() && database->FindFormInfo(table, inName, ioFound.fForm);
	}
	return ioFound.fFound ? &ioFound.fForm : nullptr;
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
	if (outRan)
		return answer;
	const uint32_t stamp = fSource ? fSource->GetStamp() : 0;
	const FormHeaderRecord* form = GetFormHeader(inner->GetFormRecord());
	if (stamp == fSeenBoundStamp || !form || !IsEventInSet(form->fEvents, kSubformBoundVariableEvent))
		return answer;
	answer = inner->ExecuteFormMethod(kSubformBoundVariableEvent);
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
	fNotedDataStamp = stamp;
	if (!HasEvent(kFormEventDataChange))
		return 0;
	outRan = true;
	return ExecuteObjectMethod(kFormEventDataChange);
}
