/*
 * Stands in while no language is installed: it makes no expression and runs no formula, but still
 * disposes the formula handed to it.
 */
#include "database/access/FormulaExpressions.h"

#include "runtime/errors/LanguageErrors.h"

QZ_DEFINE_SERVICE_SLOT(IFormulaExpressions, VNoFormulaExpressions, FormulaExpressionsSlot);

DBQzLanguageExpression* VNoFormulaExpressions::NewFormulaExpression(const ulmo::VString&, MemHandle inFormula, int32_t, LanguageValue**)
{
	// Ownership passes in even when no expression results, so returning without this would leak
	// the handle.
	DisposeMemHandle(inFormula);
	return nullptr;
}

int16_t VNoFormulaExpressions::ExecuteFormula(VDBLanguageContext*, MemHandle, VDBQzTableProxy*, int32_t, LanguageValue*, int32_t, LanguageValue**)
{
	return kErrorInvalidExpression;
}
