/*
 * Turns tokenized expressions into data sources and evaluates those that designate no storage.
 * MakeDataSourceFromFormula tries MakeExpressionSource, which lists the tokens and lets
 * ExpressionWalk::Build take them from the last one, calling itself for the part before a property
 * name, dereference or index. Where no reference fits, Evaluated copies the token range into a
 * VDataSource_expression. That source runs its formula on the first read and serves copies of
 * fCell while fEvaluated holds; NotifyChanged and SetExecutionFrame clear that flag without
 * evaluating anything themselves.
 */
#include "language/datasources/VDataSource_expression.h"

#include "language/datasources/VDataSource_element.h"

#include "language/datasources/VDataSource_ds.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_parameter.h"
#include "language/datasources/VDataSource_pointer.h"
#include "language/datasources/VDataSource_variable.h"

#include "database/access/StructureAccess.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/VariablePrefix.h"

#include <cmath>
#include <vector>

using namespace ulmo;

namespace {

// "Error " before the number of a failed evaluation shown as text.
constexpr sLONG kExpressionErrorList = 852;
constexpr sLONG kExpressionErrorIndex = 2;

} // namespace

// The context and frame are kept as plain pointers without a reference, so both have to stay valid
// while the source can still evaluate.
VDataSource_expression::VDataSource_expression(VDBLanguageContext* inContext, calcblock* inFrame, MemHandle inTokens, uint32_t inFlags)
	: VDataSource(inFlags)
	, fContext(inContext)
	, fFrame(inFrame)
	, fTokens(inTokens)
{
	fCell.fKind = lkUndefined;
	fCell.fMode = 0;
}

VDataSource_expression::~VDataSource_expression()
{
	ClearLanguageValue(fCell);
	DisposeMemHandleAndClear(&fTokens);
}

int32_t VDataSource_expression::GetValue(LanguageValue& outCell)
{
	// The old content is dropped without being freed, so the caller passes a cell that owns
	// nothing.
	outCell.fKind = lkUndefined;
	// Evaluated once until told of a change.
	if (!fEvaluated)
		Evaluate();
	if (!AssignLanguageValue(fCell, outCell))
		return kDsNoMemory;
	outCell.fMode = 0;
	return kDsOK;
}

void VDataSource_expression::Evaluate()
{
	ClearLanguageValue(fCell);
	fCell.fKind = lkUndefined;
	VDBQzTableProxy* table = fFrame ? fFrame->GetDefaultTable() : nullptr;
	fLastError = EvaluateFormulaQuietly(fContext, fFrame, table, nullptr, fTokens, &fCell);
	if (fLastError != 0) {
		// A failed evaluation reads as undefined, or as the error's text.
		ClearLanguageValue(fCell);
		fCell.fKind = lkUndefined;
		// fLastError is already set at this point, which GetErrorText relies on to build the text.
		if (fErrorAsText) {
			VString text;
			(void)GetErrorText(&text);
			SetLanguageValueFromString(text, fCell);
		}
	}
	// Failed runs count as well, so the stamp moves with each evaluation, though not at
	// NotifyChanged itself.
	++fEvaluationCount;
	// Set after a failure too, so a failing formula is not run again at each read.
	fEvaluated = true;
}

// The result says whether a second token follows, not whether there is a first: for a formula of
// one token outToken is filled and the result is false. For an empty formula outToken stays
// TokenEnd.
bool VDataSource_expression::GetFirstToken(TokenRecord& outToken) const
{
	outToken = TokenRecord(TokenEnd);
	if (!fTokens || GetCheckedTokensLength(fTokens) <= 0)
		return false;
	int16_t offset = 0;
	if (ReadNextToken(fTokens, outToken, offset) != 0 || outToken.Kind() == TokenEnd)
		return false;
	TokenRecord next;
	return ReadNextToken(fTokens, next, offset) == 0 && next.Kind() != TokenEnd;
}

int16_t VDataSource_expression::GetErrorText(VString* outText) const
{
	if (outText) {
		outText->Clear();
		if (fLastError != 0) {
			GetListStringOrId(kExpressionErrorList, kExpressionErrorIndex, *outText);
			outText->AppendLong(fLastError);
		}
	}
	return fLastError;
}

void VDataSource_expression::NotifyChanged()
{
	fEvaluated = false;
}

void VDataSource_expression::SetExecutionFrame(calcblock* inFrame)
{
	// A null frame is ignored and leaves both the present frame and the cached result in place.
	if (!inFrame)
		return;
	fFrame = inFrame;
	fEvaluated = false;
}

// Goes through GetValue, so merely asking for the kind may run the formula.
uBYTE VDataSource_expression::GetKind(int16_t* outLength)
{
	StLanguageValue scratch;
	if (GetValue(scratch.Get()) != kDsOK) {
		if (outLength)
			*outLength = 0;
		return lkUndefined;
	}
	return GetCellKindAndLength(scratch.Get(), outLength);
}

// The copy gets its own tokens, because each source disposes the handle it holds. The cached
// result, error and count are not passed on, so the copy's first read runs the formula again.
VDataSource* VDataSource_expression::Clone() const
{
	MemHandle tokens = nullptr;
	if (fTokens && !CopyMemHandle(fTokens, &tokens))
		return nullptr;
	auto* copy = new VDataSource_expression(fContext, fFrame, tokens, GetOptionFlags());
	copy->fErrorAsText = fErrorAsText;
	return copy;
}

MemHandle VDataSource_expression::MakeFormula()
{
	MemHandle tokens = nullptr;
	if (fTokens && !CopyMemHandle(fTokens, &tokens))
		return nullptr;
	return tokens;
}

namespace {

// fTokens refers to the list that MakeExpressionSource holds on its stack, so a walk must not
// outlive that call.
struct ExpressionWalk {
	VDBLanguageContext* fContext;
	calcblock* fFrame;
	uint32_t fFlags;
	const std::vector<TokenRecord>& fTokens;

	static bool IsVariableToken(uBYTE inKind) { return inKind == TokenLocalVariable || inKind == TokenProcessVariable || inKind == TokenInterprocessVariable; }

	static bool IsCallToken(uBYTE inKind) { return inKind == TokenCommand || inKind == TokenMethodCall || inKind == TokenPluginCommand; }

	// Nested (the part before a property name or a dereference): only references and calls
	// give a source; anything else gives null, and the whole expression is evaluated.
	VDataSource* Build(size_t inFirst, size_t inEnd, bool inNested) const
	{
		if (inFirst >= inEnd)
			return nullptr;
		// The last token decides, as it applies to what comes before it: a.b.c ends in the name c,
		// whose parent is built from a.b, whose own parent is the variable a.
		const TokenRecord& last = fTokens[inEnd - 1];
		bool alone = inEnd - inFirst == 1;
		VDataSource* source = nullptr;
		switch (last.Kind()) {
			case TokenMember: {
				// For x + a.b the parent range x + a ends in a variable that is not alone, so this
				// gives null and the whole expression is evaluated instead.
				VRefPtr<VDataSource> parent(Build(inFirst, inEnd - 1, true), false);
				if (parent) {
					VString name;
					ConvertFromPascalUTF8(last.PascalAt(2), name);
					source = new VDataSource_ds(parent.Get(), name, fFlags);
				}
				break;
			}
			case TokenDereference: {
				VRefPtr<VDataSource> holder(Build(inFirst, inEnd - 1, true), false);
				// A pointer source gets the context's mode flags on top of fFlags; the other
				// sources get fFlags alone.
				if (holder)
					source = new VDataSource_pointer(holder.Get(), fFrame, fFlags | fContext->GetDataSourceModeFlags());
				break;
			}
			case TokenFieldRef:
				if (alone)
					source = Field(last);
				break;
			case TokenParameter:
				if (alone)
					source = Parameter(last);
				break;
			case TokenCloseBrace:
				source = Element(inFirst, inEnd, TokenOpenBrace, TokenCloseBrace);
				break;
			case TokenCloseBracket:
				source = Element(inFirst, inEnd, TokenOpenBracket, TokenCloseBracket);
				break;
			// The matching parenthesis must come right after the range's first token: f(x) can be
			// a parent, while in a+f(x) it is the fourth token and the result is null.
			case TokenCloseParen:
				// A call with its parameters.
				if (inNested && MatchingOpenParen(inFirst, inEnd - 1) == inFirst + 1 && IsCallToken(fTokens[inFirst].Kind()))
					return Evaluated(inFirst, inEnd);
				break;
			// The variable's scope goes in as 0 for local, 1 for process and 2 for interprocess.
			default:
				if (alone && IsVariableToken(last.Kind()))
					source = new VDataSource_variable(fContext, last.Kind() == TokenLocalVariable ? 0 : last.Kind() == TokenInterprocessVariable ? 2 : 1, last.PascalAt(2), fFlags);
				else if (alone && IsCallToken(last.Kind()))
					return Evaluated(inFirst, inEnd);
				break;
		}
		// Null from a nested range makes the caller drop its own reference too; only the outermost
		// call falls back to evaluating the full range.
		if (source || inNested)
			return source;
		return Evaluated(inFirst, inEnd);
	}

	// A number literal's value rounded to an integer; false for any other token.
	static bool LiteralIndex(const TokenRecord& inToken, int32_t& outIndex)
	{
		if (inToken.Kind() != TokenLiteral)
			return false;
		if (inToken.LiteralType() == kLiteralLong) {
			outIndex = inToken.Get<int32_t>(4);
			return true;
		}
		const double value = inToken.Get<double>(4);
		// NaN, infinities and magnitudes from 2147483647 up are refused before rounding, as the
		// result has to fit 32 bits. Element then treats such an index as an expression.
		if (inToken.LiteralType() != kLiteralReal || !std::isfinite(value) || std::fabs(value) >= 2147483647.0)
			return false;
		outIndex = RoundRealToLong(&value);
		return true;
	}

	static bool SameVariable(const TokenRecord& inA, const TokenRecord& inB)
	{
		// Kinds must match as well as names, so a local and a process variable of the same name
		// differ.
		if (inA.Kind() != inB.Kind() || !IsVariableToken(inA.Kind()))
			return false;
		VString a, b;
		ConvertFromPascalUTF8(inA.PascalAt(2), a);
		ConvertFromPascalUTF8(inB.PascalAt(2), b);
		return a.EqualToString(b);
	}

	// An element of the array (or collection, with brackets) the tokens before the opening
	// bracket designate: a number between the brackets is a fixed index, the array's own
	// variable between braces its current element, anything else an index evaluated at each
	// access. Null when the brackets do not match or the container designates nothing.
	VDataSource* Element(size_t inFirst, size_t inEnd, uBYTE inOpen, uBYTE inClose) const
	{
		const size_t close = inEnd - 1;
		const bool brackets = inOpen == TokenOpenBracket;
		// Short way for a single index token: in a{3} the tokens sit at 0 to 3, so close is 3, the
		// brace is at 1 and the container is the token at 0.
		if (close >= inFirst + 2 && fTokens[close - 2].Kind() == inOpen) {
			const TokenRecord& index = fTokens[close - 1];
			int32_t number = 0;
			if (LiteralIndex(index, number)) {
				VRefPtr<VDataSource> container(Build(inFirst, close - 2, true), false);
				return container ? new VDataSource_element(container.Get(), VDataSource_element::kModeIndex, number, nullptr, brackets, fFlags) : nullptr;
			}
			if (!brackets && close - 3 == inFirst && SameVariable(index, fTokens[inFirst])) {
				VRefPtr<VDataSource> container(Build(inFirst, close - 2, true), false);
				return container ? new VDataSource_element(container.Get(), VDataSource_element::kModeCurrentElement, 0, nullptr, false, fFlags) : nullptr;
			}
		}
		int depth = 0;
		size_t open = close;
		// Walks back from the closing bracket, which itself raises depth to 1. In a{b{1}}, tokens
		// 0 to 6, depth becomes 2 at 5, 1 at 3 and 0 at 1, so the index is b{1}.
		for (size_t i = close + 1; i-- > inFirst;) {
			if (fTokens[i].Kind() == inClose)
				++depth;
			else if (fTokens[i].Kind() == inOpen && --depth == 0) {
				open = i;
				break;
			}
		}
		// Refused in turn: no matching bracket, no container before it, nothing between the
		// brackets.
		if (open == close || open == inFirst || open + 1 == close)
			return nullptr;
		VRefPtr<VDataSource> index(Evaluated(open + 1, close), false);
		VRefPtr<VDataSource> container(Build(inFirst, open, true), false);
		if (!index || !container)
			return nullptr;
		// The element retains both sources itself, so the two local references can go at return.
		return new VDataSource_element(container.Get(), VDataSource_element::kModeIndex, 0, index.Get(), brackets, fFlags);
	}

	// The index of the "(" that the ")" at inClose closes; inClose when there is none.
	size_t MatchingOpenParen(size_t inFirst, size_t inClose) const
	{
		int depth = 0;
		for (size_t i = inClose + 1; i-- > inFirst;) {
			if (fTokens[i].Kind() == TokenCloseParen)
				++depth;
			else if (fTokens[i].Kind() == TokenOpenParen && --depth == 0)
				return i;
		}
		return inClose;
	}

	VDataSource* Field(const TokenRecord& inToken) const
	{
		int16_t field = inToken.Int16At2();
		int16_t tableNumber = inToken.Get<int16_t>(4);
		// Table number 0 stands for the default table, taken from the frame or, without one, from
		// the context.
		VDBQzTableProxy* table = tableNumber != 0 ? GetTableProxy(tableNumber) : fFrame ? fFrame->GetDefaultTable() : GetTableProxy(fContext->GetDefaultTableNumber());
		VDBBaseContext* base = fFrame ? fFrame->GetDatabaseContext() : fContext->GetBaseContext();
		if (!table || field <= 0)
			return nullptr;
		// A subfield ([Table]Subtable'Field): the field of the subtable's current subrecord.
		if (inToken.Get<int16_t>(6) == 1 && IsSubtableField(table, field)) {
			table = GetSubtableProxy(table, field);
			field = inToken.Get<int16_t>(8);
			if (!table || field <= 0)
				return nullptr;
		}
		VRefPtr<VFieldRecordAccess> record(RetainFieldRecordAccess(base, table), false);
		return record ? new VDataSource_field(record.Get(), field, fFlags, table) : nullptr;
	}

	VDataSource* Parameter(const TokenRecord& inToken) const
	{
		int32_t number = inToken.Int16At2();
		// With two parameters the numbers 0, 1 and 2 are accepted and 3 gives null.
		if (!fFrame || number < 0 || number > fFrame->GetParameterCount())
			return nullptr;
		return new VDataSource_parameter(fFrame, number, fFlags);
	}

	VDataSource* Evaluated(size_t inFirst, size_t inEnd) const
	{
		// The range becomes a formula of its own, which the new source disposes; the handle given
		// to MakeExpressionSource is not touched.
		VQzFormulaBuilder builder;
		for (size_t i = inFirst; i < inEnd; ++i)
			if (!builder.AppendToken(fTokens[i]))
				return nullptr;
		MemHandle formula = builder.MakeFormulaHandle();
		return formula ? new VDataSource_expression(fContext, fFrame, formula, fFlags) : nullptr;
	}
};

} // namespace

VDataSource* MakeExpressionSource(VDBLanguageContext* inContext, MemHandle inTokens, int32_t inFirst, int32_t inEnd, uint32_t inFlags, calcblock* inFrame)
{
	if (!inContext || !inTokens || inFirst < 0)
		return nullptr;
	std::vector<TokenRecord> tokens;
	if (!VisitFormulaTokens(inTokens, [&](const TokenRecord& inToken) {
			tokens.push_back(inToken);
			return true;
		}))
		return nullptr;
	size_t end = inEnd < 0 ? tokens.size() : size_t(inEnd);
	if (end > tokens.size() || size_t(inFirst) >= end)
		return nullptr;
	ExpressionWalk walk{ inContext, inFrame ? inFrame : inContext->GetCurrentFrame(), inFlags, tokens };
	return walk.Build(size_t(inFirst), end, false);
}

VDataSource* MakeDataSourceFromFormula(VDBLanguageContext* inContext, MemHandle inFormula, uint32_t inFlags, calcblock* inFrame)
{
	if (!inContext || !inFormula)
		return nullptr;
	if (VDataSource* source = MakeExpressionSource(inContext, inFormula, 0, -1, inFlags, inFrame))
		return source;
	// An empty formula, for one, gets here. The new source disposes its tokens, so it receives a
	// copy, and the frame is passed as received, without falling back to the context's current
	// one.
	MemHandle copy = nullptr;
	return CopyMemHandle(inFormula, &copy) ? new VDataSource_expression(inContext, inFrame, copy, inFlags) : nullptr;
}
