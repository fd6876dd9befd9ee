/*
 * Runs the "query" dialog and turns its answer into a parsed formula and a query destination. The
 * delegate's constructor puts the starting values in its variables object, and RunQueryEditor
 * reads the same object back once the dialog is accepted. The VQueryEditorsService methods forward
 * to the free functions with no parent window.
 */
#include "forms/editors/QueryEditor.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/access/VQuerySettings.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/editors/FormulaEditor.h"
#include "forms/editors/SortEditor.h"
#include "language/context/FormulaEntryPoints.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

using namespace ulmo;

// Shown destinations count from 1, so a stored 0 shows as 1. StoredQueryDestination makes the way
// back, and the two must be changed together.
sLONG ShownQueryDestination(uBYTE inStored) { return sLONG(inStored) + 1; }

std::optional<uBYTE> StoredQueryDestination(double inShown)
{
	if (inShown == 1)
		return kQueryToSelection;
	if (inShown == 2)
		return kQueryToSet;
	if (inShown == 3)
		return kQueryToVariable;
	if (inShown == 4)
		return kQueryToNamedSelection;
	// Any other number, such as 0, 2.5 or 5, gives none, and RunQueryEditor then leaves the stored
	// destination alone.
	return std::nullopt;
}

VQueryDialogDelegate::VQueryDialogDelegate(VDBQzTableProxy* inTable, const VQuerySettings* inSettings, bool inRestrictToSelection, sLONG inFlags)
	: VStandardDialogDelegate(VString("query"), nullptr)
	, fTable(inTable)
	, fFlags(inFlags)
{
	VJSONObject* values = GetVariables();
	values->SetPropertyAsString(VString("C_QueryString"), VString());
	// Without settings the dialog starts on the current selection as destination.
	values->SetProperty(VString("C_QueryDestination"), VJSONValue(Real(ShownQueryDestination(inSettings ? inSettings->GetDestination(nullptr, nullptr) : uBYTE(kQueryToSelection)))));
	values->SetPropertyAsBool(VString("C_RestrictToCurrentSelection"), inRestrictToSelection);
}

void VQueryDialogDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	inDialog->SetBoolVariable("C_UseVirtualStructure", (fFlags & kEditorVirtualStructure) != 0);
	inDialog->SetLongVariable("C_tableID", fTable ? sLONG(fTable->GetNumber()) : 0);
}

bool RunQueryEditor(VDBQzTableProxy* inTable, MemHandle* outFormula, VQuerySettings* ioSettings, bool inRestrictToSelection, sLONG inFlags, VWindow* inParent)
{
	// Cleared before the dialog runs, so a cancel leaves the caller a null handle.
	if (outFormula)
		*outFormula = nullptr;
	VQueryDialogDelegate delegate(inTable, ioSettings, inRestrictToSelection, inFlags);
	if (!RunStandardDialog(delegate, inParent))
		return false;
	const VJSONObject* values = delegate.GetVariables();
	const VString text = values->GetProperty(VString("C_QueryString")).GetString();
	const VJSONValue shown = values->GetProperty(VString("C_QueryDestination"));
	// A text that does not parse gives null, yet the function still returns true: callers have to
	// test the handle as well as the result.
	MemHandle formula = inTable ? ParseFormulaText(inTable, text, inTable->GetDatabase(), false, 0) : nullptr;
	// The destination changes only along with a usable formula.
	if (formula && ioSettings && shown.IsNumber())
		if (const std::optional<uBYTE> stored = StoredQueryDestination(shown.GetNumber()))
			ioSettings->SetDestinationCode(*stored);
	// The handle passes to the caller, who must dispose of it; when none is asked for, it is
	// disposed of here.
	if (outFormula)
		*outFormula = formula;
	else if (formula)
		(void)DisposeMemHandle(formula);
	return true;
}

// The leading "::" is needed: inside the class the plain name finds this method, not the free
// function with five parameters.
bool VQueryEditorsService::EditFormula(VDBQzTableProxy* inTable, MemHandle* ioFormula, sLONG inPurpose) { return ::EditFormula(inTable, ioFormula, inPurpose, 0, nullptr); }

bool VQueryEditorsService::RunQueryEditor(VDBQzTableProxy* inTable, MemHandle* outFormula, VQuerySettings* ioSettings, bool inRestrictToSelection)
{
	return ::RunQueryEditor(inTable, outFormula, ioSettings, inRestrictToSelection, 0, nullptr);
}

bool VQueryEditorsService::EditSortOrder(VDBQzTableProxy* inTable, VSortLines& ioLines, sLONG inFlags) { return ::EditSortOrder(inTable, ioLines, inFlags, nullptr); }
