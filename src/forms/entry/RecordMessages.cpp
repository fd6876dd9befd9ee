// The record-in-use message, the linked-record question and the unique value check, with
// the dialogs of the shipped dialog forms they show.

#include "forms/entry/RecordMessages.h"

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/FormWindowServices.h"
#include "language/datasources/VDataSource_field.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/context/VFormContext.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VFolder.h"
#include "platform/base/VCollator.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProcess.h"
#include "platform/engine/CDBQzField.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kModalDialogWindowType = 1;
constexpr sLONG kCentredHorizontally = 0x10000;
constexpr sLONG kCentredVertically = 0x40000;

enum class MessageDialogOutcome { kNotShown, kCancelled, kAccepted };

// The shipped dialog form run modally with its texts (in the language context, else the
// current process's).
MessageDialogOutcome RunMessageDialog(VDBLanguageContext* inContext, const VString& inFormName, const std::vector<std::pair<const char*, VString>>& inTexts)
{
	std::unique_ptr<DialQzRec> dialog(CreateDialogRecordForForm(inContext, inFormName));
	if (!dialog)
		return MessageDialogOutcome::kNotShown;
	for (const auto& [name, text] : inTexts)
		dialog->GetVariables()->SetPropertyAsString(VString(name), text);
	DialogOpening opening;
	opening.fType = kModalDialogWindowType;
	opening.fHorizontal = kCentredHorizontally;
	opening.fVertical = kCentredVertically;
	opening.fDoNotShow = true; // shown as the form first draws
	if (!OpenDialogRecord(*dialog, VString(), VString(), opening))
		return MessageDialogOutcome::kNotShown;
	(void)dialog->Run();
	FinishAndCloseDialogWindow(dialog.get());
	return dialog->IsCancelled() ? MessageDialogOutcome::kCancelled : MessageDialogOutcome::kAccepted;
}

// A field with a relation that a control shows, and its table's context in the process.
struct RelatedControlField {
	VDataSource_field* fSource = nullptr;
	VFormContext* fForm = nullptr;
	VDBQzTableProxy* fProxy = nullptr;
	VDBTableContext* fTable = nullptr; // borrowed
	sWORD fField = 0;
};

bool FindRelatedControlField(VFormObject* inControl, RelatedControlField& outField)
{
	auto* source = inControl ? dynamic_cast<VDataSource_field*>(inControl->GetDataSource()) : nullptr;
	VFormContext* form = inControl ? inControl->GetContext() : nullptr;
	if (!source || !form)
		return false;
	VDBQzTableProxy* proxy = source->GetTableProxy() ? source->GetTableProxy() : form->GetTable();
	VDBQzTableProxy* relatedProxy = nullptr;
	sWORD relatedField = 0;
	if (!proxy || !GetRelatedField(proxy, source->GetFieldNumber(), &relatedProxy, &relatedField))
		return false;
	VDBLanguageContext* language = form->GetLanguageContext();
	VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
	VDBTableContext* table = proxy == form->GetTable() ? form->GetTableContext() : base ? base->GetTableContext(proxy, true) : nullptr;
	if (!table || !table->HasCurrentRecord())
		return false;
	outField = { source, form, proxy, table, source->GetFieldNumber() };
	return true;
}

bool IsTextFieldKind(uBYTE inKind)
{
	return inKind == 0 || inKind == 2; // alpha, text
}

// An event of the entry runs while the entry waits for the step.
class StEntryEventDepth {
public:
	explicit StEntryEventDepth(saisierec* inEntry)
		: fEntry(inEntry)
	{
		if (fEntry)
			fEntry->EnterEventDepth();
	}
	~StEntryEventDepth()
	{
		if (fEntry)
			fEntry->LeaveEventDepth();
	}
	StEntryEventDepth(const StEntryEventDepth&) = delete;
	StEntryEventDepth& operator=(const StEntryEventDepth&) = delete;

private:
	saisierec* fEntry;
};

} // namespace

// --- Messages

const VString& GetRecordInUseFormName(bool inRemote)
{
	static const VString sName(inRemote ? "messdejaoccupe" : "messdejaoccupe2");
	return sName;
}

void ShowRecordInUseMessage(VDBTableContext* inTableContext, VWindow* inWindow)
{
	if (!inTableContext)
		return;
	sLONG process = 0;
	sLONG user = 0;
	VString userName, hostName, processName;
	const sLONG status = inTableContext->HasCurrentRecord() ? inTableContext->GetLockInfo(&process, &user, &userName, &hostName, &processName) : 6;
	if (status == 0) {
		if (inTableContext->IsCurrentRecordLocked())
			ShowAlertFromList(inWindow, 176, 2);
		return;
	}
	if (status == 5 || status == 6) {
		ShowAlertFromList(inWindow, 176, 4);
		return;
	}
	VDBLanguageContext* language = GetRuntimeLanguage().GetCurrentDatabaseContext();
	VQzDatabase* database = language ? language->GetDatabase() : nullptr;
	VString message;
	(void)GetListStringOrId(176, 3, message);
	const std::vector<std::pair<const char*, VString>> texts = { { "mess0", message }, { "mess1", userName }, { "mess2", hostName }, { "mess3", processName } };
	if (RunMessageDialog(language, GetRecordInUseFormName(database && database->IsApplicationRemote()), texts) != MessageDialogOutcome::kNotShown)
		return;
	// No dialog to show it in (no process, no form): the same texts as a plain alert, one a
	// line.
	VString alert;
	for (const auto& [name, text] : texts) {
		if (text.IsEmpty())
			continue;
		if (!alert.IsEmpty())
			alert.AppendString(VString("\n"));
		alert.AppendString(text);
	}
	ShowPlainAlert(alert, inWindow);
}

bool AskCreateLinkedRecord(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, VWindow*)
{
	VString name;
	if (inTable)
		GetTableName(inTable, name);
	return RunMessageDialog(inContext, VString("CreateLinkedRecord"), { { "mess0", name } }) == MessageDialogOutcome::kAccepted;
}

bool CheckUniqueValue(VFormObject* inControl, const VString& inValue, sLONG inRecordNumber)
{
	auto* source = inControl ? dynamic_cast<VDataSource_field*>(inControl->GetDataSource()) : nullptr;
	VFormContext* form = inControl ? inControl->GetContext() : nullptr;
	VDBQzTableProxy* proxy = form ? form->GetTable() : nullptr;
	VDBTableContext* table = form ? form->GetTableContext() : nullptr;
	// A field of another table than the form's is not this check's.
	if (!source || !proxy || !table || inValue.IsEmpty() || (source->GetTableProxy() && source->GetTableProxy() != proxy))
		return true;
	VRefPtr<CDBQzField> field(RetainFieldOfTable(proxy, source->GetFieldNumber()), false);
	if (!field || !field->IsUnique())
		return true;
	sLONG found = -1;
	if (!table->FindInField(source->GetFieldNumber(), inValue, false, nullptr, &found) || found < 0 || found == inRecordNumber)
		return true;
	VString name;
	GetFieldName(proxy, source->GetFieldNumber(), name);
	VString duplicate;
	(void)GetListStringOrId(24, 4, duplicate);
	std::string text = duplicate.ToUTF8();
	const size_t mark = text.find('^');
	if (mark != std::string::npos)
		text = text.substr(0, mark) + name.ToUTF8() + text.substr(mark + 1);
	ShowPlainAlert(VString(text.c_str()));
	// Checked before the value is written: the control shows the field's value again.
	inControl->DataSourceChanged();
	return false;
}

// --- Related fields

bool AutoRelateWithWildcard(VFormObject* inControl)
{
	RelatedControlField field;
	if (!FindRelatedControlField(inControl, field))
		return true;
	VDBTableContext* table = field.fTable;
	const bool oneAutomatic = table->IsRelationOneAutomatic(field.fField);
	if (!oneAutomatic && !table->HasAutomaticManyRelation(field.fField))
		return true;
	(void)table->GetRelatedTableContext(field.fField, nullptr);
	VDBLanguageContext* language = field.fForm->GetLanguageContext();
	VCollator* collator = language ? language->GetCollator() : nullptr;
	const UniChar wild = collator ? collator->GetWildChar() : u'@';
	bool changed = false;
	if (oneAutomatic && IsFieldIndexed(field.fProxy, field.fField) && IsTextFieldKind(GetFieldTypeAndLength(field.fProxy, field.fField, nullptr, false))) {
		VString text;
		(void)field.fSource->GetString(text);
		std::u16string pattern(text.View());
		if (pattern.empty() || pattern.back() != wild) {
			pattern.push_back(wild);
			changed = field.fSource->SetString(VString(pattern)) == 0;
		}
	}
	bool related = false;
	{
		StEntryEventDepth depth(inControl->GetSaisierec());
		related = table->RelateOneAndAssign(false, field.fField, 0, 0, false, 0);
	}
	if (changed && !related) {
		VString text;
		(void)field.fSource->GetString(text);
		std::u16string pattern(text.View());
		if (!pattern.empty() && pattern.back() == wild) {
			pattern.pop_back();
			(void)field.fSource->SetString(VString(pattern));
		}
	}
	// The field and the related record's fields show what the relation left.
	field.fForm->UpdateObjects();
	return related;
}

bool OfferLinkedRecordCreation(VFormObject* inControl, const VString& inTypedText)
{
	RelatedControlField field;
	if (!FindRelatedControlField(inControl, field))
		return true;
	VDBTableContext* table = field.fTable;
	sWORD endField = 0;
	VDBTableContext* related = table->GetRelatedTableContext(field.fField, &endField);
	if (!related || endField == 0 || related == table || related == field.fForm->GetTableContext() || related->IsSubTable())
		return true;
	if (!IsFieldMandatory(field.fProxy, field.fField) && (!table->IsRelationOneAutomatic(field.fField) || inTypedText.IsEmpty()))
		return true;
	VValueSingle* entered = nullptr;
	bool owned = false;
	if (table->GetCurrentRecord()->GetFieldVValue(field.fField, 0, &entered, &owned) != VE_OK || !entered)
		return true;
	std::unique_ptr<VValueSingle> value(owned ? entered : entered->CloneSingle());
	sLONG found = -1;
	if (related->FindInField(endField, *value, false, nullptr, &found) && found >= 0)
		return true;
	saisierec* entry = inControl->GetSaisierec();
	VDBLanguageContext* language = field.fForm->GetLanguageContext();
	VDBQzTableProxy* relatedProxy = related->GetTableProxy();
	bool create = false;
	{
		StEntryEventDepth depth(entry);
		create = AskCreateLinkedRecord(language, relatedProxy, entry ? entry->GetWindow() : nullptr);
	}
	if (!create)
		return false;
	// The many side's record is kept through the related table's input.
	VRefPtr<VDBRecord> kept(table->GetCurrentRecord());
	(void)related->UnloadCurrentRecord(false);
	bool accepted = false;
	if (related->CreateRecord(0)) {
		if (GetFieldTypeAndLength(relatedProxy, endField, nullptr, false) == GetFieldTypeAndLength(field.fProxy, field.fField, nullptr, false))
			(void)related->GetCurrentRecord()->SetFieldVValue(endField, value.release(), kRecordTakeValue);
		VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
		const size_t level = stack ? stack->GetCount() : 0;
		if (entry)
			entry->Suspend();
		// The record made above is the input's current record (a new one, not saved yet).
		accepted = RunRecordInput(language, relatedProxy, -1, true, true, entry ? entry->HasScrollBars() : true);
		if (accepted && (!related->HasCurrentRecord() || related->IsCurrentRecordNew() || related->IsCurrentRecordModified(false)))
			accepted = false;
		if (stack && stack->GetCount() > level)
			stack->CloseWindowsDownTo(level, true);
	}
	if (accepted)
		(void)related->SelectCurrentRecordOnly();
	else
		(void)related->UnloadCurrentRecord(false);
	if (kept && table->GetCurrentRecord() != kept.Get())
		table->SetCurrentRecord(kept.Get());
	if (entry) {
		entry->Resume();
		entry->ActivateForm();
	}
	field.fForm->UpdateObjects();
	return accepted;
}
