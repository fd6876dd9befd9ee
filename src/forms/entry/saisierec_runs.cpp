// Record input: a new or the current record of the form's table entered until the run ends;
// an accepted run validates and saves, a cancelled one lets the record go. The mandatory
// fields of the record are checked before an accept.

#include "forms/entry/saisierec.h"

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "forms/context/VFormContext.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/panes/VIMEManager.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

// Items of string list 146, the alert of an empty mandatory field.
struct MandatoryAlertTexts {
	VString f1, f2, f4, f5;
	MandatoryAlertTexts()
	{
		(void)GetListStringOrId(146, 1, f1);
		(void)GetListStringOrId(146, 2, f2);
		(void)GetListStringOrId(146, 4, f4);
		(void)GetListStringOrId(146, 5, f5);
	}
};

} // namespace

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
	if (table && fEndRequested && !fEndIsCancel && ValidateForAccept())
		saved = table->SaveCurrentRecord(0);
	CloseForm();
	if (table && !saved && fNewRecord)
		(void)table->UnloadCurrentRecord(false);
	return saved;
}

bool saisierec::FindMandatoryViolationInRecord()
{
	VDBTableContext* table = fContext ? fContext->GetTableContext() : nullptr;
	VDBQzTableProxy* proxy = fContext ? fContext->GetTable() : nullptr;
	VDBRecord* record = table ? table->GetCurrentRecord() : nullptr;
	if (!proxy || !record)
		return false;
	for (sWORD field = 1, count = proxy->GetFieldCount(); field <= count; ++field) {
		if (!IsFieldMandatory(proxy, field) || !record->IsFieldEmpty(field))
			continue;
		// "The field " name " of " "the table " [Table] " is mandatory."
		VString fieldName, tableText;
		GetFieldName(proxy, field, fieldName);
		GetTableReferenceText(proxy, tableText);
		const MandatoryAlertTexts items;
		VString text = items.f1;
		text.AppendString(fieldName);
		text.AppendString(items.f2);
		text.AppendString(items.f4);
		text.AppendString(tableText);
		text.AppendString(items.f5);
		if (fAlert)
			fAlert(text);
		return true;
	}
	return false;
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
