// The data-entry list context and the selection input run over it.

#include "forms/entry/saisierec_list.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/RecordMessages.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/windows/VWindowStack.h"

using namespace ulmo;

saisierec_list::saisierec_list(VQzDatabase* inDatabase, VDBLanguageContext* inLanguageContext, VDBQzTableProxy* inTable)
	: VFormContext(inDatabase, inLanguageContext, inTable, true)
	, VFormListContext(inDatabase, inLanguageContext, inTable)
	, saisierec(static_cast<VFormContext*>(this))
{
	SetListContext(this);
}

saisierec_list::~saisierec_list() { SetListContext(nullptr); }

bool saisierec_list::LoadRowRecord(int32_t inRow, bool inModifiable, bool inNotify)
{
	VDBTableContext* table = VFormListContext::GetTableContext();
	if (!table)
		return false;
	const sLONG mode = inModifiable ? 3 : 7;
	bool loaded = table->GoToSelectedRecord(inRow, mode);
	GetRuntimeLanguage().HandleTaskErrors(GetLanguageContext());
	const sLONG number = table->GetCurrentRecordNumber();
	if (inNotify)
		(void)NotifyOpenDetail();
	if (table->GetCurrentRecordNumber() != number) {
		loaded = table->GoToSelectedRecord(inRow, mode);
		GetRuntimeLanguage().HandleTaskErrors(GetLanguageContext());
	}
	return loaded;
}

bool saisierec_list::CreateRecord(bool inNotify)
{
	VDBTableContext* table = VFormListContext::GetTableContext();
	if (!table || !table->CreateRecord(3))
		return false;
	if (inNotify)
		(void)NotifyOpenDetail();
	if (!table->IsCurrentRecordNew())
		(void)table->CreateRecord(3);
	return true;
}

bool RunSelectionInput(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, bool inModify, bool inAlwaysList, bool inScrollBars, int32_t inSelectionMode, uint8_t inOption)
{
	if (!inContext || !inTable)
		return false;
	VDBBaseContext* base = inContext->GetBaseContext();
	VDBTableContext* table = base ? base->RetainTableContext(inTable) : nullptr;
	if (!table)
		return false;
	const sLONG count = table->CountRecordsInSelection();
	if (!inAlwaysList && count == 1) {
		bool modify = inModify;
		if (table->GoToSelectedRecord(0, 3) && modify && table->IsCurrentRecordLocked()) {
			// Another process holds it: the message, then the record read-only.
			if (!table->IsReadOnly()) {
				VWindowStack* stack = inContext->GetWindowStack();
				ShowRecordInUseMessage(table, stack ? stack->GetFrontWindow() : nullptr);
			}
			modify = false;
		}
		const sLONG number = table->GetCurrentRecordNumber();
		ReleaseRefCountable(&table);
		return RunRecordInput(inContext, inTable, number, modify, false, inScrollBars);
	}
	ReleaseRefCountable(&table);
	VWindowStack* stack = inContext->GetWindowStack();
	if (!stack || !stack->GetFrontWindow()) {
		(void)ThrowGenericError(inContext, kErrorNoWindowForInput);
		return false;
	}
	saisierec_list list(inContext->GetDatabase(), inContext, inTable);
	list.SetHighlightMode(inSelectionMode);
	list.SetDoubleClickActions(VString(inModify ? "editSubrecord" : "displaySubrecord"), VString());
	// The command's option lets the rows be edited in place; the keys delete nothing.
	list.SetEnterableInList(inOption != 0);
	list.SetDeleteByKey(false);
	list.SetModify(inModify);
	list.SetOpenEditable(inModify);
	// The list's own window always shows its bars.
	list.SetScrollBars(true);
	// Accepting a list checks no record: each was checked when it was entered.
	list.SetSkipRecordChecks(true);
	// The rows take the clicks: nothing of the detail holds the focus.
	return RunListFormInput(inContext, list, list, [&list]() { (void)list.GotoObject(nullptr); });
}
