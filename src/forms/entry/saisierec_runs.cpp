// Record input: a new or the current record of the form's table entered until the run ends;
// an accepted run validates and saves, a cancelled one lets the record go. The mandatory
// fields of the record are checked before an accept.

#include "forms/entry/saisierec.h"

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/objects/VFormObject.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/panes/VIMEManager.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;


bool saisierec::RunForm(bool inModeless)
{
	VDBTableContext* table = fContext ? fContext->GetTableContext() : nullptr;
	VCurrentForm reference(fContext ? fContext->GetTable() : nullptr);
	const sLONG id = table ? (fContext->IsList() ? table->GetOutputFormID() : table->GetInputFormID()) : 0;
	// A form of a file has a designation of its own.
	VString path;
	VFormInfo form;
	if (fContext && fContext->GetDatabase() && GetFormFileOfDesignation(id, path) && fContext->GetDatabase()->FindFormInfo(fContext->GetTable(), path, form))
		return LoadAndRunForm(form, VString(), inModeless);
	if (id != 0)
		reference.SetForm(&id, nullptr);
	return RunFormReference(reference, inModeless);
}

bool saisierec::RunFormReference(const VCurrentForm& inReference, bool inModeless)
{
	VFormInfo* form = inReference.IsDefined() ? inReference.GetFormInfo() : nullptr;
	if (!form) {
		VString text;
		(void)GetListStringOrId(160, 1, text);
		if (fAlert)
			fAlert(text);
		SetEndFlags(kEndFlagsCancelled);
		return false;
	}
	const bool ran = LoadAndRunForm(*form, inReference.GetFormName(), inModeless);
	form->Release();
	return ran;
}

bool saisierec::LoadAndRunForm(const VFormInfo& inForm, const VString& inVariant, bool inModeless)
{
	if (!fContext)
		return false;
	VString text;
	if (!inForm.CheckAccess()) {
		VString second;
		(void)GetListStringOrId(56, 5, text);
		(void)GetListStringOrId(56, 6, second);
		text.AppendString(second);
	} else if (fContext->LoadForm(inForm, inVariant, true, true, 0)) {
		return RunSession(inModeless);
	} else {
		(void)GetListStringOrId(91, 14, text);
		(void)ThrowGenericError(fContext->GetLanguageContext(), kErrorFormNotLoaded);
	}
	if (fAlert)
		fAlert(text);
	SetEndFlags(kEndFlagsCancelled);
	return false;
}

bool saisierec::RunSession(bool inModeless)
{
	BeginAction(false);
	const bool shown = BeginFormDisplay(inModeless);
	EndAction(true);
	return shown;
}

bool saisierec::BeginFormDisplay(bool inModeless)
{
	if (!fContext)
		return false;
	fModeless = inModeless;
	if (fDisplayPreparer)
		fDisplayPreparer();
	StartEntry();
	// onLoad may have moved objects: the area and the bars follow the form once more.
	if (fWindow) {
		const VRect content = fWindow->GetContentRect();
		FitFormArea(int32_t(content.GetWidth()), int32_t(content.GetHeight()));
	}
	return !fContext->GetCurrentObjects().empty();
}

bool saisierec::BeginRecordInput(bool inNew)
{
	VDBTableContext* table = fContext ? fContext->GetTableContext() : nullptr;
	if (!table)
		return false;
	fNewRecord = inNew;
	if (inNew)
		return table->CreateRecord(0);
	return table->HasCurrentRecord();
}

bool saisierec::RunUntilEnd(const std::function<bool()>& inNextEvent)
{
	while (!fEndRequested) {
		if (!inNextEvent()) {
			// No more events (the process is dying or the application quits): a cancel.
			fEndingAction = VString("cancel");
			fEndRequested = true;
			fEndIsCancel = true;
			break;
		}
	}
	return !fEndIsCancel;
}

bool saisierec::FinishRecordInput()
{
	VDBTableContext* table = fContext ? fContext->GetTableContext() : nullptr;
	bool saved = false;
	if (table && fEndRequested && !fEndIsCancel && (!fCurrent || fCurrent->OnFocusLost()))
		saved = SaveInputRecord(false);
	CloseForm();
	if (table && !saved && fNewRecord)
		(void)table->UnloadCurrentRecord(false);
	return saved;
}

bool saisierec::FindMandatoryViolationInRecord()
{
	VDBTableContext* table = fContext ? fContext->GetTableContext() : nullptr;
	VDBQzTableProxy* proxy = table ? table->GetTableProxy() : nullptr;
	if (!proxy || !table->GetCurrentRecord())
		return false;
	for (sWORD field = 1, count = proxy->GetFieldCount(); field <= count; ++field)
		if (AlertMissingField(table, field))
			return true;
	return false;
}

bool saisierec::AlertMissingField(VDBTableContext* inTable, int16_t inField)
{
	VDBQzTableProxy* proxy = inTable ? inTable->GetTableProxy() : nullptr;
	VDBRecord* record = inTable ? inTable->GetCurrentRecord() : nullptr;
	if (!proxy || !record || inField < 1 || inField > proxy->GetFieldCount())
		return false;
	if (!IsFieldMandatory(proxy, inField) || !record->IsFieldEmpty(inField))
		return false;
	// "The field " name " of " then "the subtable " name, or "the table " [Table], " is mandatory."
	VString fieldName, text, tail, tableText;
	GetFieldName(proxy, inField, fieldName);
	(void)GetListStringOrId(146, 1, text);
	text.AppendString(fieldName);
	(void)GetListStringOrId(146, 2, tail);
	text.AppendString(tail);
	if (inTable->IsSubTable()) {
		(void)GetListStringOrId(146, 3, tail);
		GetTableName(proxy, tableText);
	} else {
		(void)GetListStringOrId(146, 4, tail);
		GetTableReferenceText(proxy, tableText);
	}
	text.AppendString(tail);
	text.AppendString(tableText);
	(void)GetListStringOrId(146, 5, tail);
	text.AppendString(tail);
	if (fAlert)
		fAlert(text);
	return true;
}

void saisierec::Suspend()
{
	if (fSuspended)
		return;
	// The input method leaves the form's input: what a later form composes goes nowhere here.
	fSuspendedIMEClient = fCurrent ? VIMEManager::Get().GetClient() : nullptr;
	if (fSuspendedIMEClient)
		VIMEManager::Get().RemoveClient(fSuspendedIMEClient);
	fWindowWasActive = !fWindow || GetActiveManagedWindow() == fWindow;
	// The mouse tracking is lost: a button held down is let go without its click.
	if (fTracked)
		fTracked->EndMouseTracking();
	fTracked = nullptr;
	fHovered = nullptr;
	LeavePageObjects(0);
	DisposeContentView();
	fSuspendedWindow = fWindow;
	if (fWindow)
		fSavedWindowFrame = fWindow->GetFrame();
	fWindow = nullptr;
	if (fContext)
		fContext->SetScroller(nullptr);
	fPrevious = fCurrent;
	fSuspended = true;
}
