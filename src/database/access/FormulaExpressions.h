#pragma once

// The engine's language expressions that the database's queries and sorts make of formulas.
// The language evaluates them and installs their maker when the library loads; without one no
// formula becomes an expression and the query or sort that needs one is refused.

#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>

class DBQzLanguageExpression;
class VDBLanguageContext;
class VDBQzTableProxy;
struct LanguageValue;

class IFormulaExpressions {
public:
	// A new expression (one reference) that owns inFormula, shown as inText; inCells[1..inCount]
	// are the caller's parameter cells, borrowed: they must outlive the expression (null or a
	// count of 0: no parameters). Null, with the formula disposed, when none can be made.
	virtual DBQzLanguageExpression* NewFormulaExpression(const ulmo::VString& inText, MemHandle inFormula, int32_t inCount, LanguageValue** inCells) = 0;
	// Compiled code rather than tokens: nothing to take apart, the whole formula is one
	// expression.
	virtual bool IsCompiledFormula(MemHandle inFormula) = 0;
	// The formula's text as the context renders it; empty without a context.
	virtual void GetFormulaText(VDBLanguageContext* inContext, MemHandle inFormula, ulmo::VString& outText) = 0;
	// Runs the formula in the context's frame over inTable's current record (inMode the value
	// the frame's caller gives), its value into outResult when there is one; with inCount -1,
	// no parameters. 0, or the language error of the run.
	[[nodiscard]] virtual int16_t ExecuteFormula(VDBLanguageContext* inContext, MemHandle inFormula, VDBQzTableProxy* inTable, int32_t inMode, LanguageValue* outResult, int32_t inCount, LanguageValue** inCells) = 0;

protected:
	~IFormulaExpressions() = default;
};

class VNoFormulaExpressions : public IFormulaExpressions {
public:
	DBQzLanguageExpression* NewFormulaExpression(const ulmo::VString&, MemHandle inFormula, int32_t, LanguageValue**) override;
	bool IsCompiledFormula(MemHandle) override { return false; }
	void GetFormulaText(VDBLanguageContext*, MemHandle, ulmo::VString& outText) override { outText.Clear(); }
	// No language runs it: invalid expression.
	int16_t ExecuteFormula(VDBLanguageContext*, MemHandle, VDBQzTableProxy*, int32_t, LanguageValue*, int32_t, LanguageValue**) override;
};

VServiceSlot<IFormulaExpressions>& FormulaExpressionsSlot();
