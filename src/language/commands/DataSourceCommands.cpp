// Any value by the text of its expression (a field, a variable, an array element, an
// expression): its value read ("_Qz Get datasource value"), written ("_Qz SET DATASOURCE VALUE")
// or its change stamp ("_Qz Get datasource stamp"). A text that does not parse raises the
// parser's error: nothing is read or written.

#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"
#include "values/tokens/TokenFormat.h"

#include "platform/base/VRefCountable.h"

using namespace ulmo;

namespace {

// The data sources' write mode of a value given by the language.
constexpr int32_t kWriteFromLanguage = 12;

// Whether the tokens make a whole expression: the tokenizer takes an unfinished one ("1+",
// "$a:=", "f(1;") as well.
bool IsWholeExpression(MemHandle inFormula)
{
	if (GetFormulaCheckMessageIndex(inFormula, false) != 0)
		return false;
	uBYTE last = TokenEnd;
	bool readable = VisitFormulaTokens(inFormula, [&last](const TokenRecord& inToken) {
		last = inToken.Kind();
		return true;
	});
	switch (last) {
		case TokenEnd:
		case TokenOperator:
		case TokenOpenParen:
		case TokenSemicolon:
		case TokenAssign: return false;
		default: return readable;
	}
}

// The source parameter 1 designates, retained; null (the error raised) when the text does not
// parse or designates nothing.
VDataSource* DataSourceFromExpressionText(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || HasPendingLanguageError(ioBlock))
		return nullptr;
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
	VDBQzTableProxy* table = database ? database->GetTableProxy(context->GetDefaultTableNumber()) : nullptr;
	MemHandle formula = ParseFormulaText(table, text, database, false, 0);
	if (!formula || !IsWholeExpression(formula)) {
		if (formula)
			DisposeMemHandle(formula);
		ThrowSyntaxError(context, kErrorInvalidExpression, 0);
		return nullptr;
	}
	VDataSource* source = MakeDataSourceFromFormula(context, formula, 0, ioBlock.frame);
	DisposeMemHandle(formula);
	if (!source)
		ThrowSyntaxError(context, kErrorInvalidExpression, 0);
	return source;
}

void GetDataSourceStamp(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> source(DataSourceFromExpressionText(ioBlock), false);
	SetResultLong(ioBlock, source ? int32_t(source->GetVariableInfo()) : 0);
}

void GetDataSourceValue(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> source(DataSourceFromExpressionText(ioBlock), false);
	if (!source)
		return;
	LanguageValue cell;
	cell.fKind = lkUndefined;
	cell.fMode = 0;
	int32_t result = source->GetValue(cell);
	if (result != 0) {
		ClearLanguageValue(cell);
		(void)ReportDataSourceError(ioBlock.frame, result, source->GetKind(nullptr));
		return;
	}
	ClearLanguageValue(*ioBlock.result);
	CopyLanguageValue(cell, *ioBlock.result);
}

void SetDataSourceValue(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> source(DataSourceFromExpressionText(ioBlock), false);
	if (!source)
		return;
	LanguageValue cell;
	cell.fKind = lkUndefined;
	cell.fMode = 0;
	GetParamValue(ioBlock, 2, cell);
	int32_t result = source->SetValue(cell, kWriteFromLanguage);
	ClearLanguageValue(cell);
	if (result != 0)
		(void)ReportDataSourceError(ioBlock.frame, result, source->GetKind(nullptr));
}

const CommandRow kDataSourceRows[] = {
	{ 1484, &SetDataSourceValue, 0 },
	{ 1485, &GetDataSourceValue, 0 },
	{ 1487, &GetDataSourceStamp, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(DataSourceCommands, kDataSourceRows);
