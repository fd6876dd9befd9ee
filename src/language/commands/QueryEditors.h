#pragma once

// The query, formula and sort editors as the query and sort commands open them when they are
// given no criteria. The forms area installs its dialogs for runs someone can answer; headless, no
// editor opens and the query declines.

#include "runtime/ServiceSlot.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VTypes.h"

class VDBQzTableProxy;
class VQuerySettings;
class VSortLines;

// The formula editor's purposes: 0 a strict check, 1 a formula applied to records, 3 a value
// formula (queries, sort lines).
constexpr ulmo::sLONG kFormulaPurposeStrict = 0;
constexpr ulmo::sLONG kFormulaPurposeApply = 1;
constexpr ulmo::sLONG kFormulaPurposeQuery = 3;

// Option bit of the editors: table and field names as the application publishes them.
constexpr ulmo::sLONG kEditorVirtualStructure = 8;

class IQueryEditors {
public:
	// The user's query of the table as a formula (null when cancelled or not parsed); the
	// destination chosen goes into the settings. True when accepted.
	virtual bool RunQueryEditor(VDBQzTableProxy* inTable, MemHandle* outFormula, VQuerySettings* ioSettings, bool inRestrictToSelection) = 0;
	// A formula of the table edited in place (*ioFormula null: a new one); true when accepted.
	virtual bool EditFormula(VDBQzTableProxy* inTable, MemHandle* ioFormula, ulmo::sLONG inPurpose) = 0;
	// The sort order of the table edited in place (option bits as the sort editor takes them);
	// true when accepted, the lines unchanged otherwise.
	virtual bool EditSortOrder(VDBQzTableProxy* inTable, VSortLines& ioLines, ulmo::sLONG inFlags) = 0;

protected:
	~IQueryEditors() = default;
};

// No one to ask: nothing opens.
class VHeadlessQueryEditors : public IQueryEditors {
public:
	bool RunQueryEditor(VDBQzTableProxy* inTable, MemHandle* outFormula, VQuerySettings* ioSettings, bool inRestrictToSelection) override;
	bool EditFormula(VDBQzTableProxy* inTable, MemHandle* ioFormula, ulmo::sLONG inPurpose) override;
	bool EditSortOrder(VDBQzTableProxy* inTable, VSortLines& ioLines, ulmo::sLONG inFlags) override;
};

ulmo::VServiceSlot<IQueryEditors>& QueryEditorsSlot();
