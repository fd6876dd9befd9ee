/*
 * Turns what the user enters in a form in query mode into query lines. RunQueryByForm finds the
 * form and runs it with two hooks: one switches on query mode while the form loads, the other
 * commits the current entry and calls BuildQueryLinesFromForm while the form's objects still
 * exist. That walk splits each entry into comparison and value, converts the value to the field's
 * type and appends a line directly to the caller's lines, which may therefore have grown even when
 * the result is false.
 */
#include "forms/editors/QueryByForm.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VQueryLines.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/EnteredText.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/records/FormRecords.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_field_qbe.h"
#include "values/LanguageConversions.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

QueryEntryCriterion SplitQueryEntry(const VString& inEntry)
{
	// The longer prefixes first: "<=" before "<".
	static constexpr struct {
		const char* fPrefix;
		uBYTE fOperator;
	} kPrefixes[] = { { "<=", kQueryLessOrEqual }, { ">=", kQueryGreaterOrEqual }, { "#", kQueryNotEqual }, { "<", kQueryLess }, { ">", kQueryGreater }, { "=", kQueryEqual } };
	const std::u16string_view text = inEntry.View();
	for (const auto& prefix : kPrefixes) {
		const size_t length = std::strlen(prefix.fPrefix);
		// Positions in GetSubString count from 1, hence length + 1. "<=10" gives less-or-equal and
		// "10"; were "<" tried first, the value would be "=10". Spaces are kept, so "> 5" leaves "
		// 5".
		if (text.size() >= length && std::equal(prefix.fPrefix, prefix.fPrefix + length, text.begin()))
			return { prefix.fOperator, inEntry.GetSubString(VIndex(length + 1), VIndex(text.size() - length)) };
	}
	return { kQueryEqual, inEntry };
}

namespace {

// The conjunction of the next line: none before the first.
uBYTE NextConjunction(const VQueryLines& inLines) { return inLines.IsEmpty() ? uBYTE(kQueryNone) : uBYTE(kQueryAnd); }

} // namespace

bool BuildQueryLinesFromForm(saisierec& inEntry, VQueryLines& ioLines)
{
	VFormContext* form = inEntry.GetFormContext();
	VDBQzTableProxy* table = form ? form->GetTable() : nullptr;
	if (!table)
		return false;
	for (VFormObjectIterator it(form, nullptr); it.Current(); it.NextFormObject()) {
		auto* control = dynamic_cast<VFormObject_Control*>(it.CurrentObject());
		auto* criterion = control ? dynamic_cast<VDataSource_field_qbe*>(control->GetDataSource()) : nullptr;
		// Objects that are not controls, or whose data source is not a query criterion, add
		// nothing.
		if (!criterion)
			continue;
		const sWORD field = criterion->GetFieldNumber();
		if (criterion->GetFieldType() == lkBoolean) {
			const int32_t value = control->GetLongValue();
			// Only the value 2 means no criterion; an unchecked box, 0, does add a line that looks
			// for false.
			if (value == 2)
				continue;
			LanguageValue cell;
			// Cleared whole, so that only the kind and the first payload byte differ from zero.
			std::memset(&cell, 0, sizeof(cell));
			cell.fKind = lkBoolean;
			cell.fPayload[0] = value != 0 ? 1 : 0;
			ioLines.AddLine(table, field, kQueryEqual, NextConjunction(ioLines), cell, nullptr);
			continue;
		}
		VString entered;
		(void)criterion->GetString(entered);
		if (entered.IsEmpty())
			continue;
		const QueryEntryCriterion split = SplitQueryEntry(entered);
		EntryChecks checks;
		checks.fWindow = inEntry.GetWindow();
		StLanguageValue value;
		// Only the part after the comparison is converted, against the type and length of the
		// field itself.
		if (!ConvertEnteredText(split.fValue, GetFieldTypeAndLength(table, field, nullptr, true), value.Get(), false, checks))
			return false;
		ioLines.AddLine(table, field, split.fOperator, NextConjunction(ioLines), value.Get(), nullptr);
	}
	return true;
}

namespace {

// The form of that number, else the table's input form.
bool FindQueryForm(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, sLONG inFormID, VFormInfo& outForm)
{
	VQzDatabase* database = inContext->GetDatabase();
	sLONG id = inFormID;
	if (id == 0) {
		VDBBaseContext* base = inContext->GetBaseContext();
		VDBTableContext* table = base ? base->RetainTableContext(inTable) : nullptr;
		id = table ? table->GetInputFormID() : 0;
		// Balances RetainTableContext; the form ID has been copied out before the reference is
		// given up.
		ReleaseRefCountable(&table);
	}
	VString path;
	// The ID is first tried as the designation of a form file, and only otherwise looked up as a
	// form number. A table without an input form arrives here with 0, which the lookup below
	// refuses.
	if (database && GetFormFileOfDesignation(id, path))
		return database->FindFormInfo(inTable, path, outForm);
	sWORD tableNumber = 0;
	return database && id != 0 && database->GetFormInfoByID(id, outForm, &tableNumber);
}

} // namespace

bool RunQueryByForm(VDBLanguageContext* inContext, sWORD inTable, VQueryLines& ioLines, sLONG inFormID)
{
	VDBQzTableProxy* table = inContext ? GetTableProxyOfDatabase(inContext->GetDatabase(), inTable) : nullptr;
	VFormInfo form;
	if (!table || !FindQueryForm(inContext, table, inFormID, form))
		return false;
	// The end hook captures this and ioLines by reference; both outlive the run because
	// RunFormDialogWithHooks is called from this same scope.
	bool built = false;
	FormDialogHooks hooks;
	hooks.fLoading = [](saisierec& ioEntry) { ioEntry.GetFormContext()->SetQueryMode(true); };
	// Accepted, the entry being typed is taken too; an entry that does not convert ends the
	// run all the same (its alert shown), with nothing to run.
	hooks.fMayEnd = [&built, &ioLines](saisierec& ioEntry) {
		// Cancel is tested before the commit, so a half-typed entry cannot hold the form open;
		// built stays false and no line is added.
		if (ioEntry.IsEndCancel())
			return true;
		// An entry that cannot be committed keeps the form running.
		if (!ioEntry.CommitCurrentObject(1))
			return false;
		built = BuildQueryLinesFromForm(ioEntry, ioLines);
		return true;
	};
	// Both are needed: the form may end normally although an entry did not convert.
	return RunFormDialogWithHooks(inContext, table, form, nullptr, hooks) && built;
}
