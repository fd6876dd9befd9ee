/*
 * Answers each editor request as if it were cancelled, so a query without criteria fails instead
 * of waiting.
 */
#include "language/commands/QueryEditors.h"

bool VHeadlessQueryEditors::RunQueryEditor(VDBQzTableProxy*, MemHandle* outFormula, VQuerySettings*, bool)
{
	if (outFormula)
		*outFormula = nullptr;
	return false;
}

// The handle passed in stays untouched, and the caller still disposes it.
bool VHeadlessQueryEditors::EditFormula(VDBQzTableProxy*, MemHandle*, ulmo::sLONG) { return false; }

bool VHeadlessQueryEditors::EditSortOrder(VDBQzTableProxy*, VSortLines&, ulmo::sLONG) { return false; }

QZ_DEFINE_SERVICE_SLOT(IQueryEditors, VHeadlessQueryEditors, QueryEditorsSlot);
