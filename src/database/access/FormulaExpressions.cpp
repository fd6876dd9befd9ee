#include "database/access/FormulaExpressions.h"

QZ_DEFINE_SERVICE_SLOT(IFormulaExpressions, VNoFormulaExpressions, FormulaExpressionsSlot);

DBQzLanguageExpression* VNoFormulaExpressions::NewFormulaExpression(const ulmo::VString&, MemHandle inFormula, int32_t, LanguageValue**)
{
	DisposeMemHandle(inFormula);
	return nullptr;
}
