#pragma once

// The query editor: the internal dialog "query", in which the user writes a query of one
// table as a formula text and picks where the found records go. Its named values are
// "C_QueryString" (the text), "C_QueryDestination" (the destination shown, 1 to 4) and
// "C_RestrictToCurrentSelection"; the delegate also gives it "C_UseVirtualStructure" and
// "C_tableID".

#include "forms/dialogs/AlertDialogs.h"
#include "language/commands/QueryEditors.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VTypes.h"

#include <optional>

namespace ulmo {
class VWindow;
}
class VDBQzTableProxy;
class VQuerySettings;

// The destination as the dialog shows it (stored 0 to 3 shown 1 to 4) and back: shown 3
// stores 3 and 4 stores 2 (the form numbers its last two choices the other way); none for a
// value outside 1 to 4.
ulmo::sLONG ShownQueryDestination(ulmo::uBYTE inStored);
std::optional<ulmo::uBYTE> StoredQueryDestination(double inShown);

class VQueryDialogDelegate : public VStandardDialogDelegate {
public:
	VQueryDialogDelegate(VDBQzTableProxy* inTable, const VQuerySettings* inSettings, bool inRestrictToSelection, ulmo::sLONG inFlags);
	void OnDialogCreated(VQzDialog* inDialog) override;

private:
	VDBQzTableProxy* fTable;
	ulmo::sLONG fFlags;
};

// The dialog run over the parent window (null: the default parent). Accepted, the text is
// parsed as a formula of the table: outFormula (when given, else disposed) takes it, null when
// it does not parse; a formula stores the chosen destination into the settings.
bool RunQueryEditor(VDBQzTableProxy* inTable, MemHandle* outFormula, VQuerySettings* ioSettings, bool inRestrictToSelection, ulmo::sLONG inFlags, ulmo::VWindow* inParent);

// What the query and sort commands open, for runs someone can answer: the query, formula and
// sort editors.
class VQueryEditorsService : public IQueryEditors {
public:
	bool RunQueryEditor(VDBQzTableProxy* inTable, MemHandle* outFormula, VQuerySettings* ioSettings, bool inRestrictToSelection) override;
	bool EditFormula(VDBQzTableProxy* inTable, MemHandle* ioFormula, ulmo::sLONG inPurpose) override;
	bool EditSortOrder(VDBQzTableProxy* inTable, VSortLines& ioLines, ulmo::sLONG inFlags) override;
};
