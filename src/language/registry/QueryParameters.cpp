/*
 * Turns the parameters of a command into values that no longer depend on the calling method.
 * Operator parameters become query operators, by token code first and by text otherwise.
 * FreezeFormulaValues walks a formula token by token, reads each variable or method parameter into
 * a new cell and writes a numbered parameter token in its place; CopyCommandParamsToCells fills
 * cells from the command's own parameters. Both gather cells in a CollectedCells and hand them to
 * the output list only once every read has succeeded, so an early return frees what was read so
 * far.
 */
#include "language/registry/QueryParameters.h"

#include "database/access/VQueryLines.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/interpreter/calcblock.h"
#include "values/VQzPointer.h"
#include "language/registry/ParameterGetters.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "language/context/VDBLanguageContext.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"

#include <new>
#include <vector>

using namespace ulmo;

namespace {

// Errors of these helpers are raised as failed reads of a value of any kind.
constexpr uint8_t kAnyKind = 12;

// Parameters are numbered from 1 and the array from 0, so parameter 1 is params[0]. Null stands
// for a number outside 1 to count, and callers must test for it.
const LanguageValue* ParamCell(const CommandCallBlock& inBlock, int32_t inNumber)
{
	if (inNumber < 1 || inNumber > inBlock.count || !inBlock.params)
		return nullptr;
	return inBlock.params[inNumber - 1];
}

uint8_t QueryOperatorOfCode(uint8_t inCode)
{
	switch (inCode) {
		case OpLess: return kQueryLess;
		case OpGreater: return kQueryGreater;
		case OpNotEqual: return kQueryNotEqual;
		case OpLessOrEqual: return kQueryLessOrEqual;
		case OpGreaterOrEqual: return kQueryGreaterOrEqual;
		case OpModulo: return kQueryKeyword;
		default: return kQueryEqual;
	}
}

// The whole text is compared, so ">=" never matches the ">" entry and the order of the table does
// not matter. A text with a trailing space matches nothing and gives equal.
uint8_t QueryOperatorOfText(const VString& inText)
{
	struct Sign {
		const char16_t* fText;
		uint8_t fOperator;
	};
	static const Sign kSigns[] = { { u"#", kQueryNotEqual }, { u">=", kQueryGreaterOrEqual }, { u"<=", kQueryLessOrEqual },
		{ u">", kQueryGreater }, { u"<", kQueryLess }, { u"%", kQueryKeyword } };
	for (const Sign& sign : kSigns)
		if (inText.View() == sign.fText)
			return sign.fOperator;
	return kQueryEqual;
}

// Any kind other than local or interprocess counts as process, so callers pass variable tokens
// only.
uint8_t ScopeOfVariableToken(uint8_t inKind)
{
	return inKind == TokenLocalVariable       ? kPointerLocal
		: inKind == TokenInterprocessVariable ? kPointerInterprocess
											  : kPointerProcess;
}

// Value cells being collected; what they hold is freed unless handed over.
class CollectedCells {
public:
	CollectedCells() = default;
	// The destructor clears what the cells hold, so two collections must never share the same
	// cells.
	CollectedCells(const CollectedCells&) = delete;
	CollectedCells& operator=(const CollectedCells&) = delete;
	~CollectedCells()
	{
		for (LanguageValue& cell : fCells)
			ClearLanguageValue(cell);
	}

	// An undefined cell at the end; null when memory ran out.
	LanguageValue* Add()
	{
		try {
			fCells.emplace_back();
		} catch (const std::bad_alloc&) {
			return nullptr;
		}
		// The kind is set at once, so the destructor can clear the cell even when the read meant
		// to fill it fails.
		fCells.back().fKind = lkUndefined;
		fCells.back().fMode = 0;
		// The address holds only until the next Add, which may move the vector's storage; fill the
		// cell before adding another.
		return &fCells.back();
	}

	int32_t Count() const { return int32_t(fCells.size()); }

	// The cells become cells 1 to Count() of the list; false (list empty) when it cannot be made.
	bool HandOver(VLanguageParameterList& outList)
	{
		// One cell more than collected, because cell 0 stays unused: three values make a list of
		// four, filled at 1 to 3.
		VLanguageParameterList list(Count() + 1, lkUndefined);
		if (list.GetCount() != Count() + 1)
			return false;
		for (int32_t i = 0; i < Count(); ++i) {
			list.SetValue(i + 1, fCells[size_t(i)]);
			// The list now holds the content. Marking the cell undefined, without clearing it,
			// keeps the destructor from freeing that content a second time.
			fCells[size_t(i)].fKind = lkUndefined;
		}
		fCells.clear();
		outList.Swap(list);
		return true;
	}

private:
	std::vector<LanguageValue> fCells;
};

// The value of method parameter N, copied into an undefined cell: 0, or -1 outside the
// calling method's parameters.
int32_t ReadParameterValue(CommandCallBlock& ioBlock, int32_t inNumber, LanguageValue& outCell)
{
	calcblock* frame = ioBlock.frame;
	LanguageValue** cells = frame ? frame->GetParameters() : nullptr;
	// Index 0 is accepted and the count itself is the last valid index: with two parameters, 0, 1
	// and 2 are read and 3 gives kDsNoValue. A null frame leaves cells null, so the count is not
	// asked of it.
	if (!cells || inNumber < 0 || inNumber > frame->GetParameterCount())
		return kDsNoValue;
	return AssignLanguageValue((*cells)[inNumber], outCell) ? kDsOK : kDsNoMemory;
}

// The value a variable token designates, read now into an undefined cell: 0 or the
// data-source error.
int32_t ReadVariableValue(CommandCallBlock& ioBlock, const TokenRecord& inToken, LanguageValue& outCell)
{
	VDBLanguageContext* context = ioBlock.frame ? ioBlock.frame->GetLanguageContext() : nullptr;
	if (!context)
		return kDsNoValue;
	VRefPtr<VDataSource_variable> variable(new VDataSource_variable(context, ScopeOfVariableToken(inToken.Kind()), inToken.PascalAt(2), 0), false);
	return variable->GetValue(outCell);
}

// The number of an indirect parameter "${expression}": the tokens after the parameter token
// up to the matching brace, evaluated now in the calling frame. ioOffset moves past the
// brace. False when the expression is missing or malformed (*outCode -5), fails (*outCode
// the language error it gave) or is no number (*outCode -2).
bool EvaluateIndirectParameter(CommandCallBlock& ioBlock, MemHandle inFormula, int16_t& ioOffset, int32_t* outNumber, int32_t* outCode)
{
	*outCode = kDsBadArgument;
	TokenRecord token;
	if (ReadNextToken(inFormula, token, ioOffset) != 0 || token.Kind() != TokenOpenBrace)
		return false;
	VQzFormulaBuilder builder;
	// The opening brace is already consumed, so depth counts only the braces nested inside. In
	// "${a{1}}" the inner opening brace raises depth to 1, its closing brace brings it back to 0
	// and is copied, and the next closing brace ends the expression without being copied.
	for (int depth = 0;;) {
		if (ReadNextToken(inFormula, token, ioOffset) != 0 || token.Kind() == TokenEnd)
			return false;
		if (token.Kind() == TokenCloseBrace && depth-- == 0)
			break;
		if (token.Kind() == TokenOpenBrace)
			++depth;
		if (!builder.AppendToken(token)) {
			*outCode = kDsNoMemory;
			return false;
		}
	}
	calcblock* frame = ioBlock.frame;
	VDBLanguageContext* context = frame ? frame->GetLanguageContext() : nullptr;
	// An empty expression "${}" gives no handle and fails with the bad-argument code set at the
	// start.
	MemHandle expression = builder.GetLength() > 0 ? builder.MakeFormulaHandle() : nullptr;
	if (!context || !expression) {
		DisposeMemHandle(expression);
		return false;
	}
	StLanguageValue value;
	// The calling frame's parameters are passed on, so a $1 inside the braces means the calling
	// method's first parameter.
	int16_t error = context->ExecuteInFrame(expression, frame->GetDefaultTable(), nullptr, 0, &*value, frame->GetParameterCount(), frame->GetParameters());
	DisposeMemHandle(expression);
	if (error != 0) {
		*outCode = error;
		return false;
	}
	*outCode = kDsWrongKind;
	// The kind is tested before the conversion, so a value of a non-numeric kind is refused
	// without being converted.
	return IsNumericKind(value->fKind) && LanguageValueToLong(*value, outNumber, false);
}

} // namespace

int32_t ReadQueryOperatorParam(CommandCallBlock& ioBlock, int32_t inNumber, uint8_t* outOperator)
{
	uint8_t code = 0;
	if (GetParamOperatorToken(ioBlock, inNumber, &code)) {
		*outOperator = QueryOperatorOfCode(code);
	} else {
		VString text;
		GetParamString(ioBlock, inNumber, text);
		*outOperator = QueryOperatorOfText(text);
	}
	return inNumber + 1;
}

bool GetParamOperatorToken(const CommandCallBlock& ioBlock, int32_t inNumber, uint8_t* outCode)
{
	// This test also covers the range, so the cell read below cannot be null.
	if (!IsParamReferenceOfKind(ioBlock, inNumber, kOperatorReference))
		return false;
	*outCode = CellBytes(*ParamCell(ioBlock, inNumber))[kOperatorCodeOffset];
	return true;
}

bool IsParamReferenceOfKind(const CommandCallBlock& ioBlock, int32_t inNumber, uint8_t inKind)
{
	const LanguageValue* cell = ParamCell(ioBlock, inNumber);
	return cell && IsReferenceCell(*cell) && cell->fKind == inKind;
}

bool FreezeFormulaValues(CommandCallBlock& ioBlock, MemHandle inFormula, MemHandle* outFormula, VLanguageParameterList& outCells, int32_t* outCount)
{
	*outFormula = nullptr;
	*outCount = 0;
	// The outputs are emptied before the first check, so a failure at any point leaves nothing
	// from an earlier call.
	outCells.Clear();
	if (!inFormula || GetCheckedTokensLength(inFormula) < 0)
		return ReportDataSourceError(ioBlock.frame, kDsBadArgument, kAnyKind);
	VQzFormulaBuilder builder;
	CollectedCells cells;
	int16_t offset = 0;
	for (;;) {
		TokenRecord token;
		if (ReadNextToken(inFormula, token, offset) != 0)
			return ReportDataSourceError(ioBlock.frame, kDsBadArgument, kAnyKind);
		uBYTE kind = token.Kind();
		if (kind == TokenEnd)
			break;
		// Each appearance gets its own cell, even for the same name: "v + $3 + v" becomes "$1 + $2
		// + $3", with cell 2 holding the calling method's third parameter.
		bool frozen = kind == TokenParameter || kind == TokenProcessVariable || kind == TokenLocalVariable || kind == TokenInterprocessVariable;
		if (!frozen) {
			if (!builder.AppendToken(token))
				return ReportDataSourceError(ioBlock.frame, kDsNoMemory, kAnyKind);
			continue;
		}
		LanguageValue* cell = cells.Add();
		if (!cell)
			return ReportDataSourceError(ioBlock.frame, kDsNoMemory, kAnyKind);
		int32_t result = kDsOK;
		if (kind != TokenParameter) {
			result = ReadVariableValue(ioBlock, token, *cell);
		} else {
			int32_t number = token.Int16At2();
			// A stored number of -1 marks the indirect form. The call replaces it with the
			// computed number and moves offset past the closing brace, so the loop resumes after
			// the expression.
			if (number == -1 && !EvaluateIndirectParameter(ioBlock, inFormula, offset, &number, &result)) {
				// The sign tells the two families of codes apart: data-source codes are negative,
				// while a positive one is the language error of the expression.
				if (result <= 0)
					return ReportDataSourceError(ioBlock.frame, result, kAnyKind);
				RaiseCommandError(result, ioBlock); // the nested run has cleared its own
				return false;
			}
			result = ReadParameterValue(ioBlock, number, *cell);
		}
		if (result != kDsOK)
			return ReportDataSourceError(ioBlock.frame, result, kAnyKind);
		// The new cell is already counted, so Count() is its own number. The token stores 16 bits,
		// which limits a formula to 32767 cells.
		if (cells.Count() > INT16_MAX || !builder.AppendParameterToken(int16_t(cells.Count())))
			return ReportDataSourceError(ioBlock.frame, kDsNoMemory, kAnyKind);
	}
	MemHandle formula = builder.MakeFormulaHandle();
	if (!formula)
		return ReportDataSourceError(ioBlock.frame, kDsNoMemory, kAnyKind);
	// Taken before HandOver, which empties the collection and would leave a count of 0.
	int32_t count = cells.Count();
	if (!cells.HandOver(outCells)) {
		// The formula is of no use without its cells, and the caller has not received it yet, so
		// it is disposed here.
		DisposeMemHandle(formula);
		return ReportDataSourceError(ioBlock.frame, kDsNoMemory, kAnyKind);
	}
	*outFormula = formula;
	*outCount = count;
	return true;
}

// With inFirst 2 and inCount 3, parameters 2, 3 and 4 go to cells 1, 2 and 3. A count of 0
// succeeds with only the empty cell 0.
bool CopyCommandParamsToCells(CommandCallBlock& ioBlock, int32_t inFirst, int32_t inCount, VLanguageParameterList& outCells)
{
	outCells.Clear();
	CollectedCells cells;
	for (int32_t i = 0; i < inCount; ++i) {
		LanguageValue* cell = cells.Add();
		if (!cell)
			return ReportDataSourceError(ioBlock.frame, kDsNoMemory, kAnyKind);
		VDataSource* source = GetParamDataSource(ioBlock, inFirst + i, true);
		int32_t result = source ? source->GetValue(*cell) : kDsNoValue;
		// Released before the result is tested, so that the error return does not leak the source.
		if (source)
			source->Release();
		if (result != kDsOK)
			return ReportDataSourceError(ioBlock.frame, result, kAnyKind);
	}
	if (!cells.HandOver(outCells))
		return ReportDataSourceError(ioBlock.frame, kDsNoMemory, kAnyKind);
	return true;
}

bool IsParamPointerOrObject(CommandCallBlock& ioBlock, int32_t inNumber)
{
	uint8_t kind = GetParamKind(ioBlock, inNumber);
	return kind == lkPointerRecord || kind == lkPointer;
}

bool ParamsReferToRecords(int32_t inCount, LanguageValue** inCells)
{
	if (!inCells)
		return false;
	// Cell 0 is skipped, so the array must hold inCount + 1 cells.
	for (int32_t i = 1; i <= inCount; ++i) {
		const LanguageValue& cell = (*inCells)[i];
		if (cell.fKind == lkPointer && GetCellReference(cell))
			return true;
		if (cell.fKind == lkPointerRecord) {
			MemHandle record = GetCellHandle(cell, kReferenceOffset);
			// The size is checked before the record is read through its handle; a shorter one
			// counts as designating nothing.
			if (record && GetMemHandleSize(record) >= kPointerRecordSize) {
				// The pointer object is built only to learn whether the record designates
				// something, and is dropped at the end of the block.
				VRefPtr<VQzPointer> pointer(MakePointerToVariable(*record), false);
				if (pointer)
					return true;
			}
		}
	}
	return false;
}
