#pragma once

// The print-form chooser ("ChooseFormatPrint"): the listed forms of a table in "lfield", each
// marked when it is the table's current input or output form; accepted, the chosen form becomes
// the table's current output form, the one its records print with.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <functional>
#include <vector>

class VQzDatabase;
class VTree;

struct PrintFormChoice {
	ulmo::VString fName;
	ulmo::sLONG fID = 0;
	// One character: both forms, the input form or the output form; empty for none.
	ulmo::VString fMarker;
};

// The table's listed forms in the list's order. The markers are the first characters of the
// localized strings (list 19: 17 both, 2 input, 1 output).
std::vector<PrintFormChoice> ListPrintForms(VQzDatabase* inDatabase, ulmo::sWORD inTable, ulmo::sLONG inInputForm, ulmo::sLONG inOutputForm, const std::function<ulmo::VString(ulmo::sLONG)>& inMarkerText);

// One item a form: the marker and the name as its text, the form's identifier as its
// reference.
void FillFormList(VTree& ioList, const std::vector<PrintFormChoice>& inForms);

// Shows "ChooseFormatPrint" for the current process's table; true when a form was chosen, now
// the table's output form.
bool ChoosePrintForm(ulmo::sWORD inTable);
