// The search filters of the users, processes and console lists: they never remove rows, they
// write the list's hidden-row array from the search text and the page's options.

#include "monitor/window/VQzMonitorDialog.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VQzServerDataController.h"

using namespace ulmo;

namespace {

// These names are shared by the filter table and the option passes below: the passes only add to
// the hidden flags that FilterRows has written, so both must name the same array.
constexpr const char* kProcessIDs = "_Moni_PS_Process_ID";
constexpr const char* kProcessHidden = "_Moni_PS_Process_Hidden";
constexpr const char* kConsoleHidden = "_Moni_CO_Console_Hidden";

// One searchable list. The arrays it names run in parallel: row n of fHidden and row n of each
// array in fSearched belong to the same object.
struct ListFilter {
	sLONG fList;
	const char* fHidden;
	std::vector<const char*> fSearched;
	const char* fSearchVariable;
};

// The table is static, so the returned pointer outlives the call. A list without an entry gives
// null, which both callers test for.
const ListFilter* FilterOfList(sLONG inList)
{
	static const ListFilter kFilters[] = {
		{ VQzMonitorDialog::kListUsers, "_Moni_US_User_Hidden", { "_Moni_US_User_MachineName", "_Moni_US_User_Name", "_Moni_US_User_SessionName" }, "Moni_Users_SearchValue" },
		{ VQzMonitorDialog::kListProcesses, kProcessHidden, { "_Moni_PS_Process_Name", "_Moni_PS_Process_SessionName" }, "Moni_Process_SearchValue" },
		{ VQzMonitorDialog::kListConsole, kConsoleHidden, { "_Moni_CO_Console_Message" }, "Moni_Console_SearchValue" },
	};
	for (const ListFilter& filter : kFilters)
		if (filter.fList == inList)
			return &filter;
	return nullptr;
}

bool IsBlank(UniChar inChar) { return inChar == ' ' || inChar == '\t' || inChar == '\r' || inChar == '\n' || inChar == 0xA0; }

} // namespace

// Cuts the text at each semicolon, trims the pieces and drops the empty ones. For "ab; c" the
// first piece is positions 1 to 2, "ab"; the next starts at 4, finds no semicolon, ends at 5 and
// is trimmed to "c". Empty text gives no terms.
std::vector<VString> SplitSearchTerms(const VString& inText)
{
	std::vector<VString> terms;
	const VIndex length = inText.GetLength();
	VIndex start = 1;
	while (start <= length + 1) {
		VIndex end = inText.FindUniChar(';', start);
		if (end <= 0)
			end = length + 1;
		VIndex first = start, last = end - 1;
		// Positions count from 1 but operator[] from 0, hence the - 1. A piece made only of blanks
		// ends with first past last and is skipped.
		while (first <= last && IsBlank(inText[first - 1]))
			++first;
		while (last >= first && IsBlank(inText[last - 1]))
			--last;
		if (first <= last) {
			VString term;
			inText.GetSubString(first, last - first + 1, term);
			terms.push_back(term);
		}
		start = end + 1;
	}
	return terms;
}

void VQzMonitorDialog::ReapplyListFilter(sLONG inList, bool inForce)
{
	const ListFilter* filter = FilterOfList(inList);
	if (filter && fPage)
		ApplyListFilter(fPage->GetTextVariable(filter->fSearchVariable), inList, inForce);
}

void VQzMonitorDialog::ApplyListFilter(const VString& inText, sLONG inList, bool inForce)
{
	// Only the list and the text are compared here, so a caller whose rows or page options have
	// changed must pass inForce to get the flags rewritten.
	if (!inForce && inList == fFilterKind && inText == fFilterText)
		return;
	fFilterText = inText;
	fFilterKind = inList;
	const ListFilter* filter = FilterOfList(inList);
	if (!filter || !fPage)
		return;
	// FilterRows has to run first: it sets each flag to true or false, while the two option passes
	// can only hide more rows.
	FilterRows(filter->fHidden, inText, filter->fSearched, inList);
	if (inList == kListProcesses)
		ApplyProcessOptions();
	else if (inList == kListConsole)
		ApplyConsoleSource();
	fPage->MarkVariablesChanged();
}

void VQzMonitorDialog::FilterRows(const char* inHidden, const VString& inText, const std::vector<const char*>& inSearched, sLONG inList)
{
	DialQzRec* record = Record();
	if (!IsDialogArray(record, inHidden))
		return;
	// All arrays are checked before the first write, so a missing one leaves the old flags whole
	// instead of half rewritten.
	for (const char* searched : inSearched)
		if (!IsDialogArray(record, searched))
			return;
	const sLONG count = CountDialogArrayElements(record, inHidden);
	if (count == 0)
		return;
	// Grouped children show inside their group's row, never as rows of their own.
	std::vector<bool> grouped(size_t(count), false);
	VQzServerDataController* data = GetDataController();
	if (inList == kListProcesses && data) {
		for (sLONG row = 1; row <= count; ++row) {
			const sLONG id = GetDialogArrayLong(record, kProcessIDs, row);
			if (id == 0)
				continue;
			VRefPtr<VObjectController> process(data->FindObjectRetained(id), false);
			grouped[size_t(row - 1)] = process && process->IsGroupedChild();
		}
	}
	const std::vector<VString> terms = SplitSearchTerms(inText);
	for (sLONG row = 1; row <= count; ++row) {
		// A grouped child stays hidden whatever the search says. For other rows one term found in
		// one searched cell is enough: with "web; sql", a row named "sql worker" is shown. Without
		// terms they are all shown.
		bool hidden = grouped[size_t(row - 1)];
		if (!hidden && !terms.empty()) {
			hidden = true;
			for (const char* searched : inSearched) {
				VString cell;
				GetDialogArrayElementString(record, searched, row, cell);
				for (const VString& term : terms)
					if (cell.Find(term, 1, false) > 0)
						hidden = false;
				if (!hidden)
					break;
			}
		}
		SetDialogBooleanArrayElement(record, inHidden, row, hidden);
	}
}

// Narrows the rows that the search left visible. Rows already hidden, rows with id 0 and rows
// whose process can't be found keep their flag.
void VQzMonitorDialog::ApplyProcessOptions()
{
	DialQzRec* record = Record();
	VQzServerDataController* data = GetDataController();
	const sLONG count = CountDialogArrayElements(record, kProcessHidden);
	if (count == 0 || !data)
		return;
	const bool users = fPage->GetLongVariable("Moni_UIAction_ProcessSearch11") > 0;
	const bool server = fPage->GetLongVariable("Moni_UIAction_ProcessSearch12") > 0;
	const bool spare = fPage->GetLongVariable("Moni_UIAction_ProcessSearch13") > 0;
	for (sLONG row = 1; row <= count; ++row) {
		const sLONG id = GetDialogArrayLong(record, kProcessIDs, row);
		if (GetDialogArrayBoolean(record, kProcessHidden, row) || id == 0)
			continue;
		VRefPtr<VObjectController> object(data->FindObjectRetained(id), false);
		auto* process = dynamic_cast<VObjectController_Process*>(object.Get());
		if (!process)
			continue;
		const sLONG type = process->GetProcessType();
		// The spare test comes first, so a spare process follows the spare option alone, even if
		// its type would also pass as user or server.
		const bool shown = VObjectController_Process::IsSpareProcess(type)
			? spare
			: (users && VObjectController_Process::IsUserProcess(type)) || (server && VObjectController_Process::IsServerProcess(type));
		if (!shown)
			SetDialogBooleanArrayElement(record, kProcessHidden, row, true);
	}
}

void VQzMonitorDialog::ApplyConsoleSource()
{
	DialQzRec* record = Record();
	const sLONG count = CountDialogArrayElements(record, kConsoleHidden);
	// A non-zero first option means no source is filtered out.
	if (count == 0 || fPage->GetLongVariable("Moni_UIAction_ConsoleSearch1") != 0)
		return;
	// The first positive option wins: with ConsoleSearch2 and ConsoleSearch4 both on, source is 1.
	// With none on, source stays 0 and the search result stands.
	sLONG source = 0;
	if (fPage->GetLongVariable("Moni_UIAction_ConsoleSearch2") > 0)
		source = 1;
	else if (fPage->GetLongVariable("Moni_UIAction_ConsoleSearch3") > 0)
		source = 2;
	else if (fPage->GetLongVariable("Moni_UIAction_ConsoleSearch4") > 0)
		source = 3;
	if (source == 0)
		return;
	for (sLONG row = 1; row <= count; ++row)
		if (GetDialogArrayLong(record, "_Moni_CO_Console_Source_L", row) != source)
			SetDialogBooleanArrayElement(record, kConsoleHidden, row, true);
}
