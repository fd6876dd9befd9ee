// Record input: a new or the current record of the form's table entered until the run ends;
// an accepted run validates and saves, a cancelled one lets the record go. The mandatory
// fields of the record are checked before an accept.

#include "forms/entry/saisierec.h"

#include "database/access/FieldProperties.h"
#include "database/access/NamedSets.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VNamedSet.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/application/FormGeometryFile.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/FormWindowGeometry.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "language/datasources/VDataSource_field.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/lists/VFormListContext.h"
#include "forms/objects/VFormObject_Control.h"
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
	CreateContentView();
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
	if (inNew) {
		fRecordNumber = kNewInputRecord;
		return table->CreateRecord(0);
	}
	fRecordNumber = table->GetCurrentRecordNumber();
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

bool saisierec::FindMandatoryViolation()
{
	if (!fContext)
		return false;
	VDBTableContext* formTable = fContext->GetTableContext();
	VDBBaseContext* base = fContext->GetDatabaseContext();
	for (VFormObject* object : fContext->GetAllObjects()) {
		auto* source = dynamic_cast<VDataSource_field*>(object->GetDataSource());
		if (!source || !dynamic_cast<VFormObject_Control*>(object))
			continue;
		VDBQzTableProxy* proxy = source->GetTableProxy();
		if (!proxy)
			continue;
		VDBTableContext* table = nullptr;
		if (formTable && formTable->GetTableProxy() == proxy)
			table = RetainRefCountable(formTable);
		else if (base)
			table = base->RetainTableContext(proxy);
		const bool missing = table && AlertMissingField(table, source->GetFieldNumber());
		ReleaseRefCountable(&table);
		if (missing)
			return true;
	}
	return false;
}

bool saisierec::RecordHasChanges() const
{
	if (!fContext || !fContext->GetDatabase())
		return false;
	if (VDBTableContext* table = fContext->GetTableContext(); table && table->IsCurrentRecordModified(false))
		return true;
	return fCurrent && GetCurrentSubformContext();
}

int16_t saisierec::KeepHighlightAsUserSet()
{
	VFormListContext* list = fContext ? fContext->AsListContext() : nullptr;
	if (!list || !fContext->GetTableContext())
		return 0;
	VUserSet* highlighted = list->GetHighlightSet();
	if (!highlighted)
		return 0;
	return CopyNamedSetToName(fContext->GetLanguageContext(), highlighted, VString("UserSet"));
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

void saisierec::StoreWindowBounds(bool inForceObjects)
{
	if (!fWindow || !fContext || !VWindowMgr::Get().IsWindow(fWindow) || fContext->GetCurrentObjects().empty())
		return;
	VString name;
	fContext->GetFormInfo().GetName(name);
	const sWORD table = fContext->GetTable() ? fContext->GetTable()->GetNumber() : 0;
	VRefPtr<VFile> file(GetFormGeometryFile(fContext->GetDatabase(), table, name), false);
	SaveFormGeometry(*fContext, fWindow, inForceObjects, file.Get());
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
	DetachWindow();
	if (fContext)
		fContext->SetScroller(nullptr);
	fPrevious = fCurrent;
	fSuspended = true;
}
