// Query formulas to engine queries: clauses of the simple shape field, operator, operand
// become field criteria (or joins), everything else an expression criterion evaluated per
// record. Sort lines to sorting criteria.

#include "database/access/EngineQueryBuilding.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/FormulaExpressions.h"
#include "platform/engine/DBQzLanguageExpression.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VQueryLines.h"
#include "database/access/VSortLines.h"
#include "database/application/DatabaseLanguage.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzSortingCriteria.h"
#include "platform/engine/CDBQzTable.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// Commands whose result does not depend on the record: an operand made of them is
// evaluated once before the query runs.
constexpr int16_t kRecordIndependentCommands[] = { 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 33, 34, 90, 91, 94, 95, 98, 99, 102, 114, 179, 180, 182, 187, 188, 214, 215, 230 };

bool IsRecordIndependent(const TokenRecord& inToken)
{
	uBYTE kind = inToken.Kind();
	if (kind == TokenCommand)
		return std::find(std::begin(kRecordIndependentCommands), std::end(kRecordIndependentCommands), inToken.Int16At2()) != std::end(kRecordIndependentCommands);
	switch (kind) {
		case TokenOperator:
		case TokenLiteral:
		case TokenOpenParen:
		case TokenCloseParen:
		case TokenSemicolon:
		case TokenProcessVariable:
		case TokenParameter:
		case TokenOpenBrace:
		case TokenCloseBrace:
		case TokenLocalVariable:
		case TokenOpenCharIndex:
		case TokenCloseCharIndex:
		case TokenInterprocessVariable:
		case TokenConstant:
			return true;
		default:
			return false;
	}
}

bool IsVariableKind(uBYTE inKind)
{
	return inKind == TokenProcessVariable || inKind == TokenLocalVariable || inKind == TokenInterprocessVariable;
}

uBYTE ScopeOfVariableKind(uBYTE inKind)
{
	return inKind == TokenLocalVariable       ? 0
		: inKind == TokenInterprocessVariable ? 2
											  : 1;
}

// The tokens of a formula up to its end token; false for a formula the readers refuse.
bool ReadFormulaTokens(MemHandle inFormula, std::vector<TokenRecord>& outTokens)
{
	if (GetCheckedTokensLength(inFormula) < 0)
		return false;
	int16_t offset = 0;
	for (;;) {
		TokenRecord token;
		if (ReadNextToken(inFormula, token, offset) != 0)
			return false;
		if (token.Kind() == TokenEnd)
			return true;
		outTokens.push_back(token);
	}
}

// A toolkit value for a cell, null for kinds without one.
std::unique_ptr<VValueSingle> ValueOfCell(const LanguageValue& inCell)
{
	VValueSingle* value = nullptr;
	MakeVValueFromLanguageValue(inCell, &value);
	return std::unique_ptr<VValueSingle>(value);
}

class FormulaCompiler {
public:
	FormulaCompiler(CDBQzQuery& ioQuery, VDBLanguageContext* inContext, const std::vector<TokenRecord>& inTokens, int32_t inCount, LanguageValue** inCells, VDBQzTableProxy* inQueryTable)
		: fQuery(ioQuery)
		, fContext(inContext)
		, fTokens(inTokens)
		, fCount(inCells ? inCount : 0)
		, fCells(inCells)
		, fQueryTable(inQueryTable)
	{
		VDBBaseContext* database = inContext ? GetDatabaseLanguage().GetBaseContext(inContext) : nullptr;
		fUsesJoins = database && database->UsesJoinsForQueryByFormula();
	}

	// Shapes the engine would read otherwise than the language: a doubled "=" or "#" (which
	// the language refuses) and "^|" (an exclusive or, never a conjunction: refused between
	// booleans). The formula then goes to the language whole.
	bool LanguageReadsOtherwise() const
	{
		for (size_t i = 0; i < fTokens.size(); ++i) {
			if (fTokens[i].Kind() != TokenOperator)
				continue;
			uBYTE code = fTokens[i].OperatorCodeOf();
			if (code == OpCaretBar)
				return true;
			if ((code == OpEqual || code == OpNotEqual) && i + 1 < fTokens.size() && fTokens[i + 1].Kind() == TokenOperator && fTokens[i + 1].OperatorCodeOf() == code)
				return true;
		}
		return false;
	}

	// Whether a part of the formula could not be split without changing its meaning: the
	// formula then goes to the language whole.
	bool MetAnUnsplitPart() const { return fMetUnsplitPart; }

	bool CompileFormulaRange(size_t inFirst, size_t inEnd)
	{
		if (inFirst >= inEnd)
			return false;
		if (!SplitKeepsMeaning(inFirst, inEnd)) {
			// A part evaluated only for the records the other clauses leave would raise the
			// language's error for some queries and not others: the walk raises it at once.
			if (inFirst == 0 && inEnd == fTokens.size())
				return AddExpressionCriterion(inFirst, inEnd);
			fMetUnsplitPart = true;
			return false;
		}
		int depth = 0;
		size_t start = inFirst;
		for (size_t i = inFirst; i < inEnd; ++i) {
			const TokenRecord& token = fTokens[i];
			if (token.Kind() == TokenOpenParen) {
				++depth;
			} else if (token.Kind() == TokenCloseParen) {
				if (--depth < 0)
					return false;
			} else if (depth == 0 && token.Kind() == TokenOperator) {
				sLONG conjunction = ConjunctionOf(token.OperatorCodeOf());
				if (conjunction == 0)
					continue;
				if (fQuery.OpenParenthesis() != VE_OK || !CompileFormulaRange(start, i) || fQuery.CloseParenthesis() != VE_OK || fQuery.AddConjunction(conjunction) != VE_OK)
					return false;
				start = i + 1;
			}
		}
		if (depth != 0 || start >= inEnd)
			return false;
		if (fTokens[start].Kind() == TokenOpenParen && MatchingClose(start) == inEnd - 1)
			return fQuery.OpenParenthesis() == VE_OK && CompileFormulaRange(start + 1, inEnd - 1) && fQuery.CloseParenthesis() == VE_OK;
		return CompileFormulaClause(start, inEnd);
	}

private:
	static sLONG ConjunctionOf(uBYTE inCode)
	{
		switch (inCode) {
			case OpAnd: return DBQ_AND;
			case OpOr: return DBQ_OR;
			default: return 0;
		}
	}

	// The language reads a formula strictly left to right: "A=1 | B=2" is ((A=1) | B) = 2.
	// Splitting at the conjunctions means the same only while every clause after one is a
	// single operand; otherwise the range goes to the language whole, which answers the same
	// records or the same error as the walk.
	// Malformed ranges (unbalanced parentheses, an empty clause) are left to the split,
	// which refuses them.
	bool SplitKeepsMeaning(size_t inFirst, size_t inEnd) const
	{
		int depth = 0;
		bool afterConjunction = false;
		bool clauseEmpty = true;
		bool keeps = true;
		for (size_t i = inFirst; i < inEnd; ++i) {
			const TokenRecord& token = fTokens[i];
			bool isOperator = depth == 0 && token.Kind() == TokenOperator;
			if (isOperator && ConjunctionOf(token.OperatorCodeOf()) != 0) {
				if (clauseEmpty)
					return true;
				afterConjunction = true;
				clauseEmpty = true;
				continue;
			}
			clauseEmpty = false;
			if (token.Kind() == TokenOpenParen)
				++depth;
			else if (token.Kind() == TokenCloseParen && --depth < 0)
				return true;
			else if (isOperator && afterConjunction)
				keeps = false;
		}
		return keeps || depth != 0 || clauseEmpty;
	}

	size_t MatchingClose(size_t inOpen) const
	{
		int depth = 0;
		for (size_t i = inOpen; i < fTokens.size(); ++i) {
			if (fTokens[i].Kind() == TokenOpenParen)
				++depth;
			else if (fTokens[i].Kind() == TokenCloseParen && --depth == 0)
				return i;
		}
		return fTokens.size();
	}

	// The field a field token names (retained), null for a missing or deleted field.
	CDBQzField* RetainFieldOfToken(const TokenRecord& inToken) const
	{
		sWORD tableNumber = inToken.Get<int16_t>(4);
		VDBQzTableProxy* proxy = tableNumber == 0 ? fQueryTable : GetTableProxyOfDatabase(fQueryTable->GetDatabase(), tableNumber);
		sWORD field = inToken.Int16At2();
		sWORD steps = inToken.Get<int16_t>(6);
		for (sWORD i = 0; proxy && i < steps && i < 5; ++i) {
			proxy = GetSubtableProxy(proxy, field);
			field = inToken.Get<int16_t>(8 + 2 * i);
		}
		if (!proxy || steps > 5 || !FieldExists(proxy, field))
			return nullptr;
		CDBQzField* result = RetainFieldOfTable(proxy, field);
		if (result && !result->GetTable()) {
			result->Release();
			return nullptr;
		}
		return result;
	}

	// The comparison of the operator at inIndex; 0 for none.
	static sLONG ComparisonAt(const std::vector<TokenRecord>& inTokens, size_t inIndex, size_t inEnd, const CDBQzField& inField)
	{
		if (inIndex >= inEnd || inTokens[inIndex].Kind() != TokenOperator)
			return 0;
		switch (inTokens[inIndex].OperatorCodeOf()) {
			case OpEqual: return DBQ_LIKE_EQUAL;
			case OpNotEqual: return DBQ_LIKE_NOT_EQUAL;
			case OpGreater: return DBQ_GREATER;
			case OpGreaterOrEqual: return DBQ_GREATER_OR_EQUAL;
			case OpLess: return DBQ_LESS;
			case OpLessOrEqual: return DBQ_LESS_OR_EQUAL;
			case OpModulo: {
				sLONG kind = inField.GetKind();
				return kind == DBK_STRING || kind == DBK_PICTURE || kind == DBK_TEXT ? DBQ_KEYWORD : 0;
			}
			default: return 0;
		}
	}

	std::unique_ptr<VValueSingle> LiteralValue(const TokenRecord& inToken) const
	{
		switch (inToken.LiteralType()) {
			case kLiteralText:
			case kLiteralMemoryText: {
				auto text = std::make_unique<VString>();
				ConvertFromPascalUTF8(inToken.PascalAt(inToken.LiteralType() == kLiteralText ? 4 : 6), *text);
				return text;
			}
			case kLiteralReal: return std::make_unique<VReal>(inToken.Get<double>(4));
			case kLiteralDate: {
				auto time = std::make_unique<VTime>();
				time->FromUTCTime(inToken.Get<int16_t>(8), inToken.Get<int16_t>(6), inToken.Get<int16_t>(4));
				return time;
			}
			case kLiteralLong: return std::make_unique<VLong>(inToken.Get<int32_t>(4));
			case kLiteralTime: return std::make_unique<VDuration>(sLONG8(inToken.Get<int32_t>(4)) * 1000);
			case kLiteralLong8: return std::make_unique<VLong8>(inToken.Get<int64_t>(4));
			default: return nullptr;
		}
	}

	std::unique_ptr<VValueSingle> VariableOrParameterValue(const TokenRecord& inToken) const
	{
		if (inToken.Kind() == TokenParameter) {
			int16_t number = inToken.Int16At2();
			if (!fCells || number < 0 || number > fCount)
				return nullptr;
			return ValueOfCell((*fCells)[number]);
		}
		const uBYTE* name = inToken.PascalAt(2);
		if (!fContext || name[0] == 0)
			return nullptr;
		StLanguageValue cell;
		if (GetDatabaseLanguage().CopyVariableValue(fContext, ScopeOfVariableKind(inToken.Kind()), name, *cell) != 0)
			return nullptr;
		return ValueOfCell(*cell);
	}

	// The rest of a clause evaluated once. Null when it cannot be (*outFailed when it ran and
	// failed: the run leaves no error behind; the query is not built and the caller, which
	// walks the records with the formula instead, meets the error there).
	std::unique_ptr<VValueSingle> EvaluateOnce(size_t inFirst, size_t inEnd, bool* outFailed) const
	{
		*outFailed = false;
		if (!fContext)
			return nullptr;
		VQzFormulaBuilder builder;
		for (size_t i = inFirst; i < inEnd; ++i)
			if (!builder.AppendToken(fTokens[i]))
				return nullptr;
		MemHandle formula = builder.MakeFormulaHandle();
		if (!formula)
			return nullptr;
		StLanguageValue cell;
		int16_t code = FormulaExpressionsSlot().Get().ExecuteFormula(fContext, formula, fQueryTable, 0, &*cell, fCells ? fCount : -1, fCells);
		DisposeMemHandle(formula);
		if (code != 0) {
			*outFailed = true;
			return nullptr;
		}
		return ValueOfCell(*cell);
	}

	// A table storing the records of one of the query table's subtables.
	bool IsSubtableStorageOfQueryTable(const CDBQzTable* inTable) const
	{
		sWORD count = CountFields(fQueryTable);
		for (sWORD field = 1; field <= count; ++field) {
			if (!IsSubtableField(fQueryTable, field))
				continue;
			VDBQzTableProxy* subtable = GetSubtableProxy(fQueryTable, field);
			if (subtable && subtable->GetEngineTable() == inTable)
				return true;
		}
		return false;
	}

	bool CompileFormulaClause(size_t inFirst, size_t inEnd)
	{
		CDBQzTable* queryTable = fQuery.GetTable();
		if (fTokens[inFirst].Kind() == TokenFieldRef) {
			VRefPtr<CDBQzField> field(RetainFieldOfToken(fTokens[inFirst]), false);
			sLONG comparison = field ? ComparisonAt(fTokens, inFirst + 1, inEnd, *field) : 0;
			size_t operand = inFirst + 2;
			if (comparison != 0 && operand < inEnd) {
				const TokenRecord& token = fTokens[operand];
				bool alone = operand + 1 == inEnd;
				CDBQzTable* fieldTable = field->GetTable();
				if (alone && token.Kind() == TokenFieldRef) {
					VRefPtr<CDBQzField> other(RetainFieldOfToken(token), false);
					CDBQzTable* otherTable = other ? other->GetTable() : nullptr;
					if (other && fUsesJoins && ((fieldTable != otherTable && fieldTable == queryTable) || fieldTable == otherTable))
						return fQuery.AddJoin(field.Get(), comparison, other.Get()) == VE_OK;
				} else {
					std::unique_ptr<VValueSingle> value;
					bool failed = false;
					if (alone && token.Kind() == TokenLiteral)
						value = LiteralValue(token);
					else if (alone && (token.Kind() == TokenParameter || IsVariableKind(token.Kind())))
						value = VariableOrParameterValue(token);
					else if (std::all_of(fTokens.begin() + std::ptrdiff_t(operand), fTokens.begin() + std::ptrdiff_t(inEnd), IsRecordIndependent))
						value = EvaluateOnce(operand, inEnd, &failed);
					if (failed)
						return false;
					if (value && (fieldTable == queryTable || IsSubtableStorageOfQueryTable(fieldTable)))
						return fQuery.AddCriterion(field.Get(), comparison, *value) == VE_OK;
				}
			}
		}
		return AddExpressionCriterion(inFirst, inEnd);
	}

public:
	bool AddExpressionCriterion(size_t inFirst, size_t inEnd)
	{
		VQzFormulaBuilder builder;
		sLONG otherTable = 0;
		sWORD queryNumber = fQueryTable->GetNumber();
		for (size_t i = inFirst; i < inEnd; ++i) {
			const TokenRecord& token = fTokens[i];
			if (!builder.AppendToken(token))
				return false;
			if (fUsesJoins && otherTable == 0 && token.Kind() == TokenFieldRef) {
				sWORD number = token.Get<int16_t>(4);
				if (number != 0 && number != queryNumber)
					otherTable = number;
			}
		}
		MemHandle formula = builder.MakeFormulaHandle();
		if (!formula)
			return false;
		VString text;
		FormulaExpressionsSlot().Get().GetFormulaText(fContext, formula, text);
		DBQzLanguageExpression* expression = FormulaExpressionsSlot().Get().NewFormulaExpression(text, formula, fCount, fCells);
		if (!expression)
			return false;
		VError err = fQuery.AddExpression(expression, otherTable);
		expression->Release();
		return err == VE_OK;
	}

private:
	CDBQzQuery& fQuery;
	VDBLanguageContext* fContext;
	const std::vector<TokenRecord>& fTokens;
	int32_t fCount;
	LanguageValue** fCells;
	VDBQzTableProxy* fQueryTable;
	bool fUsesJoins = false;
	bool fMetUnsplitPart = false;
};

} // namespace

CDBQzQuery* BuildEngineQueryFromFormula(VDBLanguageContext* inContext, MemHandle inFormula, int32_t inCount, LanguageValue** inCells, CDBQzTable* inTable)
{
	if (!inTable || !inFormula || !inContext)
		return nullptr;
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(GetDatabaseLanguage().GetDatabase(inContext), inTable->GetNumber());
	if (!proxy || proxy->GetEngineTable() != inTable)
		return nullptr;
	VRefPtr<CDBQzQuery> query(new CDBQzQuery(inTable), false);
	if (FormulaExpressionsSlot().Get().IsCompiledFormula(inFormula)) {
		// Compiled code has no tokens to take apart: the whole formula is one expression.
		MemHandle copy = nullptr;
		if (DuplicateMemHandle(inFormula, &copy) != 0 || !copy)
			return nullptr;
		DBQzLanguageExpression* expression = FormulaExpressionsSlot().Get().NewFormulaExpression(VString(), copy, inCount, inCells);
		if (!expression)
			return nullptr;
		VError err = query->AddExpression(expression, 0);
		expression->Release();
		return err == VE_OK ? query.Forget() : nullptr;
	}
	std::vector<TokenRecord> tokens;
	if (!ReadFormulaTokens(inFormula, tokens))
		return nullptr;
	FormulaCompiler compiler(*query, inContext, tokens, inCount, inCells, proxy);
	bool whole = compiler.LanguageReadsOtherwise();
	if (!whole && !compiler.CompileFormulaRange(0, tokens.size())) {
		if (!compiler.MetAnUnsplitPart())
			return nullptr;
		whole = true;
	}
	if (whole) {
		// One expression: the language answers for every candidate as the walk does.
		query = VRefPtr<CDBQzQuery>(new CDBQzQuery(inTable), false);
		FormulaCompiler language(*query, inContext, tokens, inCount, inCells, proxy);
		if (tokens.empty() || !language.AddExpressionCriterion(0, tokens.size()))
			return nullptr;
	}
	return query.Forget();
}

CDBQzQuery* BuildEngineQueryFromQueryLines(VDBLanguageContext* inContext, const VQueryLines& inLines, CDBQzTable* inTable)
{
	if (inLines.GetFormula())
		return BuildEngineQueryFromFormula(inContext, inLines.GetFormula(), 0, nullptr, inTable);
	sLONG dateMode = inContext ? GetDatabaseLanguage().GetDateConversionMode(inContext) : kDateStorageLocal;
	return BuildEngineQueryFromQueryLines(inLines, inTable, dateMode);
}

CDBQzSortingCriteria* BuildEngineSortFromSortLines(const VSortLines& inLines, VDBQzTableProxy* inTable, bool* outAllSimple)
{
	bool simple = true;
	if (outAllSimple)
		*outAllSimple = simple;
	CDBQzTable* table = inTable ? inTable->GetEngineTable() : nullptr;
	if (!table)
		return nullptr;
	VRefPtr<CDBQzSortingCriteria> criteria(new CDBQzSortingCriteria(table), false);
	for (sLONG position = 1; position <= inLines.CountLines(); ++position) {
		VDBQzTableProxy* lineTable = nullptr;
		sWORD fieldNumber = 0;
		MemHandle lineFormula = nullptr;
		uBYTE direction = 1;
		VString databaseName, title;
		if (!inLines.GetLine(position, &lineTable, &fieldNumber, &lineFormula, &direction, &databaseName, &title))
			return nullptr;
		bool ascending = direction != 0;
		const VString* text = title.IsEmpty() ? nullptr : &title;
		VError err = VE_OK;
		if (lineFormula || lineTable != inTable) {
			VQzDatabase* database = nullptr;
			MemHandle formula = nullptr;
			if (!inLines.GetFormula(position, &database, &formula) || !formula)
				return nullptr;
			simple = !FormulaExpressionsSlot().Get().IsCompiledFormula(formula); // the last formula line decides
			VString formulaText;
			FormulaExpressionsSlot().Get().GetFormulaText(GetDatabaseLanguage().GetTaskContext(), formula, formulaText);
			DBQzLanguageExpression* expression = FormulaExpressionsSlot().Get().NewFormulaExpression(formulaText, formula, 0, nullptr);
			if (!expression)
				return nullptr;
			err = criteria->AddExpression(expression, text, ascending);
			expression->Release();
		} else {
			VRefPtr<CDBQzField> field(inTable->RetainField(fieldNumber), false);
			if (!field)
				return nullptr;
			// The line's text is an attribute path only for an object field.
			err = criteria->AddField(field.Get(), field->GetKind() == DBK_OBJECT ? text : nullptr, ascending);
		}
		if (err != VE_OK)
			return nullptr;
	}
	if (outAllSimple)
		*outAllSimple = simple;
	return criteria.Forget();
}
