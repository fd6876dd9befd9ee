// Index of this file (sections marked "// ---"):
//  - Cells of calls
//  - Matching arguments to syntax items
//  - Syntax providers and member finders
//  - Commands called from tokens
//  - Commands called with values already made
//  - Project methods called from tokens
//  - What a command does with its arguments
//  - Running command bodies
//  - Arguments of compiled calls
//  - Project methods called with values

#include "language/interpreter/CommandCalls.h"

#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/debuglog/DebugLogTexts.h"
#include "language/interpreter/CommandSyntax.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/OperatorKernels.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/objects/VQzVariables.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DirectBodies.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VString.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <optional>
#include <vector>

using namespace ulmo;

namespace {

constexpr int16_t kCommandRangeCheck = 1129;

// IsContextUnicode, inline where each call asks it.
[[gnu::always_inline]] inline bool IsUnicodeContext(VDBLanguageContext* inContext)
{
	const VDBLanguageRoot* root = inContext ? inContext->GetRoot() : nullptr;
	return root ? root->IsUnicodeMode() : true;
}

// --- Cells of calls

// Argument cells are reused: a command call in a loop does not allocate.
constexpr size_t kKeptCells = 20;
struct CellPool {
	std::vector<LanguageValue*> fCells;
	~CellPool()
	{
		for (LanguageValue* cell : fCells)
			delete cell;
	}
};
thread_local CellPool tPool;

// The parameter cells of project method calls (a handle of kCallCells cells, $0 first) are
// reused too: a recursive method takes one per level, each given back when its call ends.
constexpr int32_t kCallCells = 21;
constexpr size_t kPlainCellBytes = 16;
constexpr size_t kKeptCallHandles = 64;
struct CallCellPool;
// The pool is reached through a plain initial-exec pointer: a thread-local with a destructor
// needs a guard that only the general model (a __tls_get_addr call) reaches.
__attribute__((tls_model("initial-exec"))) thread_local CallCellPool* tCallPool = nullptr;
struct CallCellPool {
	std::vector<MemHandle> fHandles;
	~CallCellPool()
	{
		tCallPool = nullptr;
		for (MemHandle handle : fHandles)
			DisposeMemHandle(handle);
	}
};

// The thread's pool; null once it is gone (in other thread-locals' destructors).
CallCellPool* CallPool()
{
	if (CallCellPool* pool = tCallPool)
		return pool;
	static __attribute__((tls_model("initial-exec"))) thread_local bool tMade = false;
	if (tMade)
		return nullptr;
	tMade = true;
	static thread_local CallCellPool tHolder;
	tCallPool = &tHolder;
	return &tHolder;
}

// Cells undefined and unmarked, as a call expects them.
MemHandle TakeCallCells()
{
	MemHandle cells;
	if (CallCellPool* pool = CallPool(); pool && !pool->fHandles.empty()) {
		cells = pool->fHandles.back();
		pool->fHandles.pop_back();
		return cells;
	}
	cells = NewMemHandle(kCallCells * int32_t(sizeof(LanguageValue)));
	if (cells) {
		auto* cell = reinterpret_cast<LanguageValue*>(*cells);
		for (int32_t i = 0; i < kCallCells; ++i) {
			cell[i].fKind = lkUndefined;
			cell[i].fMode = 0;
		}
	}
	return cells;
}

// Clears what the call left in the cells (all but $0, which its caller took) and keeps the
// handle when it still has its size. A call with N arguments writes no cell past N (a method
// ignores parameters it was not passed).
void GiveBackCallCells(MemHandle inCells, int32_t inArguments)
{
	int32_t count = std::min(GetMemHandleSize(inCells) / int32_t(sizeof(LanguageValue)), inArguments + 1);
	auto* cell = reinterpret_cast<LanguageValue*>(*inCells);
	for (int32_t i = 0; i < count; ++i) {
		if (cell[i].fKind != lkUndefined)
			ClearLanguageValue(cell[i]);
		cell[i].fMode = 0;
	}
	CallCellPool* pool = CallPool();
	if (pool && GetMemHandleSize(inCells) == kCallCells * int32_t(sizeof(LanguageValue)) && pool->fHandles.size() < kKeptCallHandles)
		pool->fHandles.push_back(inCells);
	else
		DisposeMemHandle(inCells);
}

// Method names as the runner takes them, converted once per thread from the name tokens'
// bytes. Entries are never replaced, so a name handed to a running call stays valid.
constexpr size_t kKeptMethodNames = 64;
struct MethodNameCache {
	struct Entry {
		std::vector<uBYTE> fPascal;
		VString fName;
	};
	std::vector<std::unique_ptr<Entry>> fEntries;
};
thread_local MethodNameCache tMethodNames;

// The name of a Pascal name token's bytes: a kept one, else converted into ioScratch.
const VString& MethodNameOf(const uBYTE* inPascal, VString& ioScratch)
{
	for (const auto& entry : tMethodNames.fEntries)
		if (entry->fPascal[0] == inPascal[0] && std::memcmp(entry->fPascal.data() + 1, inPascal + 1, inPascal[0]) == 0)
			return entry->fName;
	ConvertFromPascalUTF8(inPascal, ioScratch);
	if (tMethodNames.fEntries.size() >= kKeptMethodNames)
		return ioScratch;
	auto entry = std::make_unique<MethodNameCache::Entry>();
	entry->fPascal.assign(inPascal, inPascal + inPascal[0] + 1);
	entry->fName = ioScratch;
	tMethodNames.fEntries.push_back(std::move(entry));
	return tMethodNames.fEntries.back()->fName;
}

LanguageValue* TakeCell()
{
	LanguageValue* cell;
	if (!tPool.fCells.empty()) {
		cell = tPool.fCells.back();
		tPool.fCells.pop_back();
	} else {
		cell = new LanguageValue;
	}
	cell->fKind = lkUndefined;
	cell->fMode = 0;
	return cell;
}

// A reference cell owns nothing: ReleaseParameterCell only clears values.
void GiveBackCell(LanguageValue* inCell)
{
	ReleaseParameterCell(*inCell);
	if (tPool.fCells.size() < kKeptCells)
		tPool.fCells.push_back(inCell);
	else
		delete inCell;
}

struct CallState {
	int16_t fCommand;
	calcblock& fFrame;
	calculLink& fCursor;
	VDBLanguageContext* fContext;
	const uBYTE* fSyntax = nullptr;
	int32_t fNodeCount = 0;
	// The lists grow in the state's own bytes, as far as they go: a call allocates nothing.
	alignas(std::max_align_t) std::byte fArena[320];
	std::pmr::monotonic_buffer_resource fArenaPool{ fArena, sizeof fArena };
	std::pmr::vector<LanguageValue*> fArguments{ &fArenaPool }; // value cells (mode 0) and reference cells (mode 1)
	std::pmr::vector<uBYTE> fTried{ &fArenaPool };
	// The pending expression: evaluated once, kept while several nodes are tried against it.
	LanguageValue* fPending = nullptr;
	bool fPendingEndedOnOperand = false;
	uint16_t fPendingStart = 0; // where the pending argument's tokens start
	bool fEnded = false;
	bool fHadParenthesis = false;

	CallState(int16_t inCommand, calcblock& inFrame, calculLink& inCursor)
		: fCommand(inCommand)
		, fFrame(inFrame)
		, fCursor(inCursor)
		, fContext(inCursor.GetContext())
	{}
	~CallState()
	{
		if (fPending)
			GiveBackCell(fPending);
		for (LanguageValue* argument : fArguments)
			GiveBackCell(argument);
	}
	bool Failed() const { return fContext && fContext->GetLanguageErrorCode() != 0; }

	command_syntax::SyntaxNode Node(int32_t inNumber) const { return command_syntax::ReadSyntaxNode(fSyntax, inNumber); }
	int32_t Normalize(int32_t inLink) const { return inLink < 1 || inLink > fNodeCount ? -1 : inLink; }

	// Whether no argument is left: past a ")" that closed the call, or at a ")" or the end.
	bool ArgumentsEnded()
	{
		if (fEnded)
			return true;
		if (fPending)
			return false;
		uBYTE next = fCursor.PeekToken()[0];
		if (next == TokenCloseParen) {
			fCursor.NextToken();
			fEnded = true;
		} else if (next == TokenEnd) {
			fEnded = true;
		}
		return fEnded;
	}

	// The next argument evaluated once; null when the arguments have ended.
	LanguageValue* Pending()
	{
		if (fPending)
			return fPending;
		if (ArgumentsEnded())
			return nullptr;
		fPending = TakeCell();
		fPendingStart = fCursor.GetReadOffset();
		fCursor.fOperatorArgument = true;
		EvaluateExpression(*fPending, fCursor, false, &fPendingEndedOnOperand);
		return fPending;
	}

	// A pending argument that is a lone operator ("*") was evaluated for a value item that did
	// not take it: it is read again as the operator an alternative may match.
	void ReturnPendingOperator()
	{
		if (!fPending)
			return;
		uint16_t evaluatedTo = fCursor.GetReadOffset();
		fCursor.SetReadOffset(fPendingStart);
		bool lone = fCursor.NextToken()[0] == TokenOperator;
		uBYTE after = fCursor.PeekToken()[0];
		fCursor.SetReadOffset(fPendingStart);
		if (!lone || (after != TokenSemicolon && after != TokenCloseParen && after != TokenEnd)) {
			fCursor.SetReadOffset(evaluatedTo);
			return;
		}
		GiveBackCell(fPending);
		fPending = nullptr;
	}

	// After an argument was taken: a ")" closes the call, a ";" opens the next argument.
	void ArgumentTaken(bool inStoppedAtClose, bool inStoppedAtSeparator)
	{
		if (!inStoppedAtSeparator || inStoppedAtClose)
			fEnded = true;
	}

	void AddValue(LanguageValue* inCell)
	{
		inCell->fMode = kPassLiteral;
		fArguments.push_back(inCell);
	}
	// A reference cell from the pool, for the maker to fill.
	LanguageValue& AddReference()
	{
		LanguageValue* cell = TakeCell();
		fArguments.push_back(cell);
		return *cell;
	}

	bool TakePendingAsValue()
	{
		LanguageValue* cell = fPending;
		fPending = nullptr;
		bool close = fCursor.fStoppedAtClose;
		bool separator = fCursor.fStoppedAtSeparator;
		AddValue(cell);
		ArgumentTaken(close, separator);
		return true;
	}

	// The token after a reference or operator argument must end it.
	bool EndOfArgument()
	{
		uBYTE next = fCursor.PeekToken()[0];
		if (next == TokenSemicolon) {
			fCursor.NextToken();
			return true;
		}
		if (next == TokenCloseParen) {
			fCursor.NextToken();
			fEnded = true;
			return true;
		}
		if (next == TokenEnd) {
			fEnded = true;
			return true;
		}
		return false;
	}
};

// --- Matching arguments to syntax items

// A parameter reference cell holds 16 bits; a number beyond them designates no parameter.
int16_t ParameterNumber(int32_t inNumber)
{
	return inNumber >= -32767 && inNumber <= 32767 ? int16_t(inNumber) : int16_t(32767);
}

// A reference argument: a variable, a field, a $n or a pointer expression followed by "->".
// An argument already evaluated for a value item of an alternative ("a | v" given an array
// variable) is read again from its start when it starts with a variable, field or $n (so no
// call in it runs twice); taken as a reference, its value is dropped.
bool MatchReference(uBYTE inItem, CallState& ioState)
{
	if (ioState.ArgumentsEnded())
		return false;
	calculLink& cursor = ioState.fCursor;
	const uint16_t resume = cursor.GetReadOffset();
	if (ioState.fPending) {
		cursor.SetReadOffset(ioState.fPendingStart);
		uBYTE first = cursor.PeekToken()[0];
		if (first != TokenFieldRef && first != TokenParameter && !IsVariableToken(first)) {
			cursor.SetReadOffset(resume);
			return false;
		}
	}
	const uint16_t start = cursor.GetReadOffset();
	auto taken = [&ioState]() -> LanguageValue& {
		if (ioState.fPending) {
			GiveBackCell(ioState.fPending);
			ioState.fPending = nullptr;
		}
		return ioState.AddReference();
	};
	uBYTE kind = cursor.PeekToken()[0];
	if (inItem == 19) {
		int32_t number = 0;
		if (kind != TokenParameter || !ReadParameterReference(ioState.fCommand, cursor, number) || !ioState.EndOfArgument()) {
			cursor.SetReadOffset(resume);
			return false;
		}
		MakeParameterReferenceCell(taken(), ParameterNumber(number));
		return true;
	}
	auto reference = std::make_unique<LanguageReference>();
	int32_t element = -1;
	int32_t element2 = -1;
	int32_t fieldElement = -1;
	bool read = ReadReference(*reference, cursor, element, element2, fieldElement);
	if (ioState.Failed())
		return false;
	bool fits = false;
	if (read) {
		bool isVariable = reference->fKind == 9;
		bool isField = reference->fKind == 3;
		bool noElement = fieldElement < 0;
		switch (inItem) {
			case 14:
			case 22: fits = isVariable; break;
			case 15: fits = isField && reference->fField != 0 && noElement; break;
			case 16:
			case 21: fits = isVariable || (isField && reference->fField != 0); break;
			case 17: fits = isField && reference->fTable != 0 && noElement; break;
			case 18: fits = isField && reference->fTable != 0 && reference->fField == 0 && noElement; break;
			case 20: fits = isField && noElement; break;
			default: break;
		}
	}
	if (fits && ioState.EndOfArgument()) {
		LanguageValue& cell = taken();
		if (reference->fKind == 3)
			MakeFieldReferenceCell(cell, reference->fTable, reference->fField, reference->fStepCount, reference->fSteps);
		else
			MakeVariableReferenceCell(cell, reference->fScope, reference->fOwnerID, reference->fName, element, element2);
		return true;
	}
	cursor.SetReadOffset(start);
	// "y" and "v" take a $n that ends the argument when no variable or field is there.
	if ((inItem == 21 || inItem == 22) && kind == TokenParameter) {
		int32_t number = 0;
		if (ReadParameterReference(ioState.fCommand, cursor, number)) {
			uBYTE next = cursor.PeekToken()[0];
			if ((next == TokenSemicolon || next == TokenCloseParen) && ioState.EndOfArgument()) {
				MakeParameterReferenceCell(taken(), ParameterNumber(number));
				return true;
			}
		}
	}
	cursor.SetReadOffset(resume);
	return false;
}

// A lone array variable given for "e" is passed as the variable: evaluated, it would be its
// current element, and the type commands answer the kind of the array.
bool MatchArrayVariable(CallState& ioState)
{
	if (ioState.fPending || ioState.ArgumentsEnded() || !ioState.fContext)
		return false;
	calculLink& cursor = ioState.fCursor;
	uint16_t start = cursor.GetReadOffset();
	// Only a variable alone ("$a", "$p->") can be one: anything else is left unread here, so
	// that the calls in it are made once, when it is evaluated.
	{
		auto isEnd = [](uBYTE inKind) { return inKind == TokenSemicolon || inKind == TokenCloseParen || inKind == TokenEnd; };
		const uBYTE first = cursor.NextToken()[0];
		uBYTE next = cursor.NextToken()[0];
		if (next == TokenDereference)
			next = cursor.NextToken()[0];
		cursor.SetReadOffset(start);
		if ((first != TokenLocalVariable && first != TokenProcessVariable && first != TokenInterprocessVariable) || !isEnd(next))
			return false;
	}
	auto reference = std::make_unique<LanguageReference>();
	int32_t element = -1, element2 = -1, fieldElement = -1;
	bool lone = ReadReference(*reference, cursor, element, element2, fieldElement) && !ioState.Failed() && reference->fKind == 9 && element < 0;
	uBYTE next = cursor.PeekToken()[0];
	lone = lone && (next == TokenSemicolon || next == TokenCloseParen || next == TokenEnd);
	if (lone) {
		// The kind is read where the context keeps the variable, when it does: no copy of the
		// array for each call.
		if (const LanguageValue* kept = ioState.fContext->GetVariableCellFor(reference->fScope, reference->fName, reference->fOwnerID)) {
			lone = IsArrayKind(kept->fKind);
		} else {
			StLanguageValue value;
			lone = ioState.fContext->CopyVariableValue(reference->fScope, reference->fName, reference->fOwnerID, *value) == 0 && IsArrayKind(value->fKind);
		}
	}
	if (!lone) {
		cursor.SetReadOffset(start);
		return false;
	}
	ioState.EndOfArgument();
	MakeVariableReferenceCell(ioState.AddReference(), reference->fScope, reference->fOwnerID, reference->fName, -1, -1);
	return true;
}

// Whether a value fits a value item of a command's syntax, converted to the kind the item
// takes (numbers to reals, texts to the context's text kind) when it does.
bool FitValueToItem(uBYTE inItem, LanguageValue& ioValue, bool inUnicode, bool inMember, bool inEndedOnOperand)
{
	LanguageValue* value = &ioValue;
	const uBYTE kind = value->fKind;
	auto convertTo = [&](uBYTE inKind) {
		LanguageValue converted;
		converted.fKind = lkUndefined;
		if (!ConvertLanguageValueToKind(*value, converted, inKind, 0, 0)) {
			ClearLanguageValue(converted);
			return false;
		}
		ClearLanguageValue(*value);
		CopyLanguageValue(converted, *value);
		return true;
	};
	bool fits = false;
	switch (inItem) {
		case 1:
			fits = kind == lkReal || kind == lkLongInteger || ((kind == lkTime || kind == lkInt64 || kind == lkInteger) && convertTo(lkReal));
			break;
		case 2:
			fits = kind == lkReal || ((kind == lkLongInteger || kind == lkTime || kind == lkInt64 || kind == lkInteger) && convertTo(lkReal));
			break;
		case 5: fits = kind == lkDate; break;
		case 6: fits = kind == lkBoolean; break;
		case 7: fits = kind == lkTime; break;
		case 8: fits = kind == lkObject || (inMember && kind == lkNull); break;
		case 9: fits = kind == lkPointerRecord || kind == lkPointer; break;
		case 10: fits = inEndedOnOperand; break;
		case 11: fits = kind != lkUndefined; break;
		case 12: fits = kind == lkCollection; break;
		case 13: fits = kind == lkPicture; break;
		case 3:
		case 4:
			if (inUnicode)
				fits = kind == lkUnicodeText || ((kind == lkTextHandle || kind == lkFixedPascalText || kind == lkPascalText) && convertTo(lkUnicodeText));
			else if (inItem == 3)
				fits = kind == lkFixedPascalText || kind == lkTextHandle || kind == lkPascalText || (kind == lkUnicodeText && convertTo(lkTextHandle));
			else
				fits = kind == lkTextHandle || ((kind == lkFixedPascalText || kind == lkPascalText || kind == lkUnicodeText) && convertTo(lkTextHandle));
			break;
		default:
			break;
	}
	return fits;
}

bool MatchValue(uBYTE inItem, CallState& ioState, bool inMember)
{
	if (inItem == 10 && MatchArrayVariable(ioState))
		return true;
	LanguageValue* value = ioState.Pending();
	if (!value || ioState.Failed())
		return false;
	// An argument that ends on an operator ("1 +") is no value, whatever came before it.
	if (!ioState.fPendingEndedOnOperand && value->fKind != lkUndefined)
		return false;
	if (FitValueToItem(inItem, *value, IsContextUnicode(ioState.fContext), inMember, ioState.fPendingEndedOnOperand)) {
		ioState.TakePendingAsValue();
		return true;
	}
	return false;
}

bool MatchOperator(uBYTE inItem, CallState& ioState)
{
	ioState.ReturnPendingOperator();
	if (ioState.fPending || ioState.ArgumentsEnded())
		return false;
	calculLink& cursor = ioState.fCursor;
	uint16_t start = cursor.GetReadOffset();
	const uBYTE* token = cursor.PeekToken();
	if (token[0] != TokenOperator)
		return false;
	uBYTE code = token[2];
	uBYTE wanted = command_syntax::OperatorForItem(inItem, code);
	if (code != wanted)
		return false;
	cursor.NextToken();
	if (!ioState.EndOfArgument()) {
		cursor.SetReadOffset(start);
		return false;
	}
	MakeOperatorReferenceCell(ioState.AddReference(), code);
	return true;
}

// The rest of the call's tokens, unevaluated, up to the ")" that closes the call.
bool MatchRawTokens(CallState& ioState)
{
	if (ioState.fPending)
		return false;
	calculLink& cursor = ioState.fCursor;
	MakeTokenRangeCell(ioState.AddReference(), cursor.GetTokens(), cursor.GetReadOffset());
	if (ioState.fEnded)
		return true;
	int32_t depth = 0;
	for (;;) {
		uBYTE kind = cursor.NextToken()[0];
		if (kind == TokenOpenParen) {
			++depth;
		} else if (kind == TokenCloseParen) {
			if (depth == 0)
				break;
			--depth;
		} else if (kind == TokenEnd) {
			if (ioState.fHadParenthesis || depth != 0)
				RaiseEvalError(kErrorInvalidExpression, &cursor);
			break;
		}
	}
	ioState.fEnded = true;
	return true;
}

bool MatchCommandParameter(uBYTE inItem, CallState& ioState, bool inMember)
{
	if (inItem == 0)
		return ioState.ArgumentsEnded();
	if (ioState.fArguments.size() >= size_t(kMaxCommandArguments))
		return false;
	if (inItem == 34)
		return MatchRawTokens(ioState);
	if (command_syntax::IsOperatorItem(inItem))
		return MatchOperator(inItem, ioState);
	if (inItem >= 14 && inItem <= 22)
		return MatchReference(inItem, ioState);
	return MatchValue(inItem, ioState, inMember);
}

void SkipRestOfLine(calculLink& ioCursor)
{
	while (ioCursor.NextToken()[0] != TokenEnd) {
	}
}

} // namespace

// --- Syntax providers and member finders

namespace {
// Every install of a syntax provider or a member finder moves the generation: what was kept
// under the one before (a member kept under CollectionMemberEpoch among them) is read as stale
// by the generation alone.
void SyntaxGenerationMoved()
{
	(void)NewCommandSyntaxGeneration();
}
} // namespace

VServiceSlot<ICommandSyntaxProvider>& CommandSyntaxProviderSlot()
{
	static VServiceSlotWith<ICommandSyntaxProvider, VNoCommandSyntax> slot("ICommandSyntaxProvider", &SyntaxGenerationMoved);
	return slot;
}
[[maybe_unused]] static const bool qzServiceSlotMade_CommandSyntaxProviderSlot = (CommandSyntaxProviderSlot(), true);

namespace command_memo {
constinit std::atomic<uint64_t> gLastSyntaxGeneration{ 0 };
} // namespace command_memo

uint64_t NewCommandSyntaxGeneration()
{
	const uint64_t generation = command_memo::gLastSyntaxGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
	MoveDirectRoadsEpoch();
	return generation;
}

uint64_t LastCommandSyntaxGeneration()
{
	return command_memo::gLastSyntaxGeneration.load(std::memory_order_acquire);
}
VServiceSlot<ICollectionMemberFinder>& CollectionMemberFinderSlot()
{
	static VServiceSlotWith<ICollectionMemberFinder, VNoCollectionMembers> slot("ICollectionMemberFinder", &SyntaxGenerationMoved);
	return slot;
}
[[maybe_unused]] static const bool qzServiceSlotMade_CollectionMemberFinderSlot = (CollectionMemberFinderSlot(), true);

QZ_DEFINE_SERVICE_SLOT(IProjectMethodRunner, VNoProjectMethods, ProjectMethodRunnerSlot);

int16_t VNoProjectMethods::RunProjectMethod(const ProjectMethodCall&)
{
	return kErrorNoMethod;
}

bool ReadParameterReference(int16_t inCommand, calculLink& ioCursor, int32_t& outNumber)
{
	(void)inCommand;
	uint16_t start = ioCursor.GetReadOffset();
	const uBYTE* token = ioCursor.PeekToken();
	if (token[0] != TokenParameter)
		return false;
	ioCursor.NextToken();
	int32_t number = CellGet<int16_t>(token, 2);
	if (number == -1) {
		if (!PeekKind(ioCursor, TokenOpenBrace)) {
			ioCursor.SetReadOffset(start);
			return false;
		}
		ioCursor.NextToken();
		StLanguageValue value;
		EvaluateExpression(*value, ioCursor, false);
		int32_t indirect = 0;
		if (GetCursorErrorCode(ioCursor) != 0)
			return false;
		if (!IsNumericValueKind(value->fKind) || !LanguageValueToLong(*value, &indirect, false)) {
			RaiseEvalError(kErrorNumberExpected, &ioCursor);
			return false;
		}
		outNumber = operators::Negated(indirect); // wraps: the smallest long names no parameter
		return true;
	}
	if (number >= 0 && number <= ioCursor.GetParameterCount() && ioCursor.GetParameters()) {
		outNumber = number;
		return true;
	}
	if (!ioCursor.CanUseParameters())
		RaiseEvalError(kErrorParametersRefused, &ioCursor);
	ioCursor.SetReadOffset(start);
	return false;
}

namespace {
bool TakeMadeCall(MethodExecState& ioOwner, LanguageValue& outResult, calculLink& ioCursor, bool inMember);
// The walk keeps the variables its bodies find for calls of at most so many arguments.
constexpr int32_t kWalkKeptVariables = 8;
}

// --- Commands called from tokens

int16_t CallCommandWithTokens(int16_t inCommand, LanguageValue& outResult, calcblock& ioFrame, calculLink& ioCursor, VQzMemberFunction* inMember, VJSONObject* inReceiver, VJSONArray* inReceiverArray)
{
	(void)inReceiver;
	VDBLanguageContext* context = ioCursor.GetContext();
	ClearLanguageValue(outResult);
	if (!context)
		return 0;
	// A compiled run made it already (see CallCommandWithValues): a command's call takes a
	// command's result, a member's a member's (a member call whose arguments' calls alone were
	// made is made here).
	if (MethodExecState* owner = ioCursor.GetOwner(); owner && owner->fMadeCallCount > 0 && TakeMadeCall(*owner, outResult, ioCursor, inMember != nullptr))
		return 0;
	if (inCommand == kCommandRangeCheck) {
		VDBLanguageContext* holder = context->GetWrapper() ? context->GetWrapper() : context;
		if (holder->GetRangeChecking() == 0) {
			SkipRestOfLine(ioCursor);
			return context->GetLanguageErrorCode();
		}
	}
	CallState state(inCommand, ioFrame, ioCursor);
	const uBYTE* syntax = nullptr;
	int32_t size = 0;
	bool available = true;
	bool known;
	if (inMember) {
		syntax = static_cast<const uBYTE*>(inMember->GetSyntaxBuffer().GetDataPtr());
		size = int32_t(inMember->GetSyntaxBuffer().GetDataSize());
		known = inMember->IsAnalysed();
	} else {
		known = CommandSyntaxProviderSlot().Get().GetCommandSyntax(inCommand, &syntax, &size, &available);
	}
	int32_t count = 0;
	if (known && syntax && size >= command_syntax::kSyntaxHeaderBytes) {
		count = CellGet<int16_t>(syntax, 0);
		if (count < 0 || command_syntax::kSyntaxHeaderBytes + command_syntax::kSyntaxNodeBytes * count > size)
			count = 0;
	}
	state.fSyntax = syntax;
	state.fNodeCount = count;
	uint16_t callStart = ioCursor.GetReadOffset();
	if (count == 0) {
		if (PeekKind(ioCursor, TokenOpenParen)) {
			ioCursor.NextToken();
			if (!PeekKind(ioCursor, TokenCloseParen)) {
				RaiseEvalError(known && available ? kErrorTooManyArguments : kErrorUnknownCommand, &ioCursor);
				return context->GetLanguageErrorCode();
			}
			ioCursor.NextToken();
		}
	} else {
		if (PeekKind(ioCursor, TokenOpenParen)) {
			ioCursor.NextToken();
			state.fHadParenthesis = true;
		} else {
			state.fEnded = true;
			if (state.Node(1).fItem != 0) {
				RaiseEvalError(kErrorParenthesisExpected, &ioCursor);
				return context->GetLanguageErrorCode();
			}
		}
		int32_t node = 1;
		int32_t steps = 0;
		while (!state.Failed() && node != -1 && node <= count) {
			// Links only lead through a finite syntax; a runaway walk is a malformed buffer.
			if (++steps > 100000) {
				RaiseParameterSyntaxError(&ioCursor, state.fTried.data(), int32_t(state.fTried.size()));
				break;
			}
			command_syntax::SyntaxNode current = state.Node(node);
			state.fTried.push_back(current.fItem);
			bool matched = MatchCommandParameter(current.fItem, state, inMember != nullptr);
			if (matched) {
				state.fTried.clear();
				if (current.fItem == 0) {
					node = -1;
					break;
				}
				if ((current.fPlace == 2 || current.fPlace == 3) && current.fLoop > 0)
					node = state.Normalize(current.fLoop);
				// A group's first item keeps its node when it has no loop, or when it is a whole
				// alternative of a repeated group ("{ v | > }": its next link is the group's exit).
				else if (!(current.fPlace == 1 && (current.fLoop < 0 || current.fNext < 1 || current.fNext == current.fLoop)))
					node = state.Normalize(current.fNext);
				continue;
			}
			if (state.Failed())
				break;
			// An optional item that finds the arguments ended is left out, its alternative link
			// notwithstanding: an item after others of the first alternative ("( L ; L ; *' ) | ...")
			// links to the next alternative, which cannot take the arguments already read.
			if (current.fAlt > 0 && !(current.fOptional && state.ArgumentsEnded())) {
				node = state.Normalize(current.fAlt);
				continue;
			}
			if (current.fOptional) {
				int32_t next;
				if (current.fPlace == 3)
					next = state.Normalize(node + 1);
				else if (current.fPlace == 2)
					next = state.Normalize(current.fLoop);
				else
					next = state.Normalize(current.fNext);
				if (next == -1) {
					if (!state.ArgumentsEnded())
						RaiseParameterSyntaxError(&ioCursor, state.fTried.data(), int32_t(state.fTried.size()));
					node = -1;
					break;
				}
				node = next;
				continue;
			}
			if (current.fPlace == 1 && current.fLoop > 0) {
				node = state.Normalize(current.fLoop);
			} else if (current.fPlace == 2) {
				node = state.Normalize(current.fNext);
			} else if (current.fPlace == 3) {
				node = state.Normalize(node + 1);
			} else if (state.fPending && state.fPending->fKind == lkUndefined && !state.fPendingEndedOnOperand) {
				// An empty argument stands for the value it omits.
				state.TakePendingAsValue();
				node = state.Normalize(current.fNext);
			} else {
				RaiseParameterSyntaxError(&ioCursor, state.fTried.data(), int32_t(state.fTried.size()));
				break;
			}
		}
		if (!state.Failed() && (state.fPending || !state.ArgumentsEnded()))
			RaiseEvalError(node == -1 || node > count ? kErrorTooManyArguments : kErrorArgumentLeftOver, &ioCursor);
	}
	if (state.Failed())
		return context->GetLanguageErrorCode();
	std::pmr::vector<LanguageValue*>& pointers = state.fArguments;
	CommandCallBlock block;
	block.result = &outResult;
	block.frame = &ioFrame;
	block.params = pointers.empty() ? nullptr : pointers.data();
	block.count = int32_t(pointers.size());
	block.commandNumber = inCommand;
	// Room for the variables the body finds by name, so that it finds each once.
	CommandParamVariable variables[kWalkKeptVariables];
	if (block.count > 0 && block.count <= kWalkKeptVariables) {
		for (int32_t i = 0; i < block.count; ++i)
			variables[i].fVariable = nullptr;
		block.variables = variables;
	}
	// The debug log shows no value read from a secret variable: it is told where each came from.
	const StToldArgumentOrigins told(context->GetRoot()->IsDebugLogOn(), block.params, ioCursor.GetTokens(), callStart, block.count);
	int16_t code;
	if (inMember && inMember->GetBody()) {
		block.commandNumber = -1;
		inMember->GetBody()(inReceiverArray, block);
		code = context->CheckErrorsAfterCommand(false);
	} else if (inMember && inMember->GetCommandNumber() > 0) {
		block.commandNumber = inMember->GetCommandNumber();
		code = context->CallCommand(block);
	} else if (inMember) {
		RaiseEvalError(kErrorUnknownCommand, &ioCursor);
		return context->GetLanguageErrorCode();
	} else {
		code = context->CallCommand(block);
	}
	if (code != 0)
		SetLanguageErrorCode(context, code);
	return context->GetLanguageErrorCode();
}

// --- Commands called with values already made

namespace {

// The walk of CallCommandWithTokens over arguments already evaluated: false, with no error
// raised, where the walk would raise one or would read the arguments' tokens.
bool MatchCommandValues(const uBYTE* inSyntax, int32_t inNodeCount, LanguageValue* ioValues, int32_t inCount, bool inUnicode, bool inMember = false)
{
	if (inNodeCount == 0)
		return inCount == 0;
	// "name()" of a member has no argument: its optional items are left out, as the walk
	// leaves them at ")"; a command's call without arguments is the walk's.
	if (inCount == 0 && !inMember && command_syntax::ReadSyntaxNode(inSyntax, 1).fItem != 0)
		return false;
	return command_syntax::WalkSyntaxNodes(inSyntax, inNodeCount, inCount, [&](const command_syntax::SyntaxNode& current, int32_t next) -> int {
		bool matched;
		if (current.fItem == 0)
			matched = next == inCount;
		else if (!command_syntax::IsValueOnlyItem(current.fItem) || next >= kMaxCommandArguments)
			return -1;
		else if (current.fItem == 10 && next < inCount && IsArrayKind(ioValues[next].fKind))
			return -1;
		else
			matched = next < inCount && FitValueToItem(current.fItem, ioValues[next], inUnicode, inMember, true);
		return matched ? 1 : 0;
	});
}

// Past CommandMatchMemo::kMemoArguments a key holds each kind in four bits, for up to
// kPackedArguments values of the kinds PackedKind knows (bit 62 tells such keys apart).
constexpr int32_t kPackedArguments = CommandMatchMemo::kPackedArguments;

constexpr uint64_t PackedKind(uBYTE inKind)
{
	switch (inKind) {
		case lkReal: return 1;
		case lkLongInteger: return 2;
		case lkBoolean: return 3;
		case lkUnicodeText: return 4;
		case lkObject: return 5;
		case lkCollection: return 6;
		case lkDate: return 7;
		case lkTime: return 8;
		default: return 0;
	}
}

[[gnu::noinline]] uint64_t PackedMatchMemoKey(const LanguageValue* inArguments, int32_t inCount, bool inUnicode)
{
	if (inCount > kPackedArguments)
		return 0;
	uint64_t key = uint64_t(1) << 62 | uint64_t(inCount) << 57 | uint64_t(inUnicode ? 1 : 0) << 56;
	for (int32_t i = 0; i < inCount; ++i) {
		const uint64_t packed = PackedKind(inArguments[i].fKind);
		if (packed == 0)
			return 0;
		key |= packed << (4 * i);
	}
	return key;
}

} // namespace

uint64_t PackedMatchMemoKeyOf(const LanguageValue* const* inArguments, int32_t inCount, bool inUnicode)
{
	// PackedKind of every kind, read without its switch.
	static constexpr auto kPacked = [] {
		std::array<uBYTE, 256> packed{};
		for (size_t kind = 0; kind < packed.size(); ++kind)
			packed[kind] = uBYTE(PackedKind(uBYTE(kind)));
		return packed;
	}();
	if (inCount > kPackedArguments)
		return 0;
	uint64_t key = uint64_t(1) << 62 | uint64_t(inCount) << 57 | uint64_t(inUnicode ? 1 : 0) << 56;
	for (int32_t i = 0; i < inCount; ++i) {
		const uint64_t packed = kPacked[inArguments[i]->fKind];
		if (packed == 0)
			return 0;
		key |= packed << (4 * i);
	}
	return key;
}

namespace {

// The kinds of the arguments, their count and the text kind of the context as one key; 0 when
// there are too many for a memo, or kinds a long list cannot tell.
[[gnu::always_inline]] inline uint64_t MatchMemoKey(const LanguageValue* inArguments, int32_t inCount, bool inUnicode)
{
	if (inCount > CommandMatchMemo::kMemoArguments) [[unlikely]]
		return PackedMatchMemoKey(inArguments, inCount, inUnicode);
	uint64_t key = MatchMemoKeyBase(inCount, inUnicode);
	for (int32_t i = 0; i < inCount; ++i)
		key |= uint64_t(inArguments[i].fKind) << (8 * i);
	return key;
}

// Keeps a match; left as it is while another thread writes it, and when the provider keeps no
// answers (its generation 0). It takes the entry of the same key, else one empty or kept under
// another stamp, else the two in turn.
void WriteMatchMemo(CommandMatchMemo& ioMemo, uint64_t inKey, const command_memo::SyntaxStamp& inStamp, uint32_t inReferences = 0)
{
	if (inStamp.fProvider->GetSyntaxGeneration() == 0)
		return;
	uint32_t sequence = ioMemo.fSequence.load(std::memory_order_relaxed);
	if ((sequence & 1) != 0 || !ioMemo.fSequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_relaxed))
		return;
	std::atomic_thread_fence(std::memory_order_release);
	int32_t taken = -1;
	for (int32_t i = 0; i < CommandMatchMemo::kEntries && taken < 0; ++i)
		if (ioMemo.fEntries[i].fKey.load(std::memory_order_relaxed) == inKey)
			taken = i;
	for (int32_t i = 0; i < CommandMatchMemo::kEntries && taken < 0; ++i) {
		const CommandMatchMemo::Entry& entry = ioMemo.fEntries[i];
		if (entry.fKey.load(std::memory_order_relaxed) == 0 || entry.fGeneration.load(std::memory_order_relaxed) != inStamp.fGeneration ||
			entry.fProvider.load(std::memory_order_relaxed) != inStamp.fProvider)
			taken = i;
	}
	if (taken < 0) {
		taken = int32_t(ioMemo.fReplaced.load(std::memory_order_relaxed) % CommandMatchMemo::kEntries);
		ioMemo.fReplaced.store(uint32_t(taken + 1) % CommandMatchMemo::kEntries, std::memory_order_relaxed);
	}
	CommandMatchMemo::Entry& entry = ioMemo.fEntries[taken];
	entry.fKey.store(inKey, std::memory_order_relaxed);
	entry.fGeneration.store(inStamp.fGeneration, std::memory_order_relaxed);
	entry.fProvider.store(inStamp.fProvider, std::memory_order_relaxed);
	entry.fReferences.store(inReferences, std::memory_order_relaxed);
	ioMemo.fSequence.store(sequence + 2, std::memory_order_release);
}

// --- Project methods called from tokens

// Runs the call in its cells ($0 first, then the arguments) and gives back the cells; $0 goes
// to outResult as it is.
// A compiled run's call (inDirect) to the interpreted context that runs it skips the runner.
int16_t RunCallCells(VDBLanguageContext* inContext, const VString& inName, MemHandle inCells, int32_t inCount, VDBQzTableProxy* inTable, int16_t inTableNumber,
	int32_t inCallerValue, calcblock& inFrame, LanguageValue& outResult, VDBLanguageContext_interpreted* inDirect = nullptr)
{
	ProjectMethodCall call{ inContext->GetHost() ? inContext->GetHost() : inContext, &inName, inTable, inTableNumber, inCallerValue, inFrame.GetHostData(), inCount,
		reinterpret_cast<LanguageValue**>(inCells) };
	IProjectMethodRunner& runner = ProjectMethodRunnerSlot().Get();
	int16_t code = inDirect && call.fContext == inDirect && &runner == &InterpretedMethodRunner() ? inDirect->RunCalledMethod(call) : runner.RunProjectMethod(call);
	if (code == 0) {
		code = inContext->CheckErrorsAfterCommand(false);
	} else if (VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext(); errors && !errors->IsEmpty()) {
		// A call refused before its method ran (no such method, no access ...) raised its error
		// here: it is recorded as a command's is, not left for the next check to take as its own.
		code = inContext->CheckErrorsAfterCommand(false);
	}
	LanguageValue& result = reinterpret_cast<LanguageValue*>(*inCells)[0];
	CopyLanguageValue(result, outResult);
	result.fKind = lkUndefined;
	GiveBackCallCells(inCells, inCount);
	return code;
}

// The call at the cursor, when a compiled run already made it: its argument tokens are passed
// over and its result taken; false, nothing taken, when the walk makes the call.
bool TakeMadeCall(MethodExecState& ioOwner, LanguageValue& outResult, calculLink& ioCursor, bool inMember)
{
	LanguageValue* made = nullptr;
	if (uint16_t* tags = ioOwner.fMadeTags) {
		// By the call's place among the line's calls: those in the arguments of a call taken are
		// passed over with them.
		const int32_t met = ioOwner.fMetCalls++;
		for (int32_t k = 0; k < ioOwner.fMadeCallCount && !made; ++k)
			if ((tags[k] & 0xFF) == met) {
				made = ioOwner.fMadeCalls + k;
				ioOwner.fMetCalls += tags[k] >> 8;
				tags[k] = kTakenMadeCall;
			}
		if (!made)
			return false;
	} else {
		if (inMember != ((ioOwner.fMadeMemberCalls & 1) != 0))
			return false;
		made = ioOwner.fMadeCalls;
		ioOwner.fMadeMemberCalls >>= 1;
		if (--ioOwner.fMadeCallCount > 0)
			++ioOwner.fMadeCalls;
		else
			ioOwner.fMadeCalls = nullptr;
	}
	if (PeekKind(ioCursor, TokenOpenParen)) {
		ioCursor.NextToken();
		for (int32_t depth = 1; depth > 0;) {
			uBYTE kind = ioCursor.NextToken()[0];
			if (kind == TokenEnd)
				break;
			if (kind == TokenOpenParen)
				++depth;
			else if (kind == TokenCloseParen)
				--depth;
		}
	}
	CopyLanguageValue(*made, outResult);
	made->fKind = lkUndefined;
	return true;
}

} // namespace

int16_t CallProjectMethodFromTokens(const uBYTE* inNameToken, LanguageValue& outResult, calculLink& ioCursor)
{
	ClearLanguageValue(outResult);
	VDBLanguageContext* context = ioCursor.GetContext();
	if (!context)
		return 0;
	if (MethodExecState* owner = ioCursor.GetOwner(); owner && owner->fMadeCallCount > 0 && TakeMadeCall(*owner, outResult, ioCursor, false))
		return 0;
	VString scratchName;
	const VString& name = MethodNameOf(inNameToken + 2, scratchName);
	int32_t capacity = kCallCells;
	MemHandle cells = TakeCallCells();
	if (!cells) {
		RaiseEvalError(kErrorMemoryFull, &ioCursor);
		return context->GetLanguageErrorCode();
	}
	auto cellAt = [&](int32_t inIndex) -> LanguageValue& { return reinterpret_cast<LanguageValue*>(*cells)[inIndex]; };
	int32_t count = 0;
	const uint16_t callStart = ioCursor.GetReadOffset();
	if (PeekKind(ioCursor, TokenOpenParen)) {
		ioCursor.NextToken();
		do {
			if (count + 1 >= capacity) {
				int32_t grown = capacity + 20;
				if (SetMemHandleSize(cells, grown * int32_t(sizeof(LanguageValue))) != 0) {
					RaiseEvalError(kErrorMemoryFull, &ioCursor);
					break;
				}
				for (int32_t i = capacity; i < grown; ++i) {
					cellAt(i).fKind = lkUndefined;
					cellAt(i).fMode = 0;
				}
				capacity = grown;
			}
			LanguageValue& argument = cellAt(count + 1);
			EvaluateExpression(argument, ioCursor, false);
			++count;
			if (argument.fKind == lkNull)
				RaiseEvalError(kErrorNoValue, &ioCursor);
		} while (ioCursor.fStoppedAtSeparator && context->GetLanguageErrorCode() == 0);
	}
	int16_t code = context->GetLanguageErrorCode();
	if (code == 0 && !ProjectMethodRunnerSlot().IsInstalled()) {
		RaiseEvalError(kErrorNoMethod, &ioCursor);
		code = context->GetLanguageErrorCode();
		if (code == 0)
			code = context->CheckErrorsAfterCommand(false);
	} else if (code == 0) {
		// The debug log shows no parameter read from a secret variable: it is told where each came from.
		const StToldArgumentOrigins told(context->GetRoot()->IsDebugLogOn(), reinterpret_cast<LanguageValue* const*>(cells), ioCursor.GetTokens(), callStart, count);
		return RunCallCells(context, name, cells, count, ioCursor.GetTableContext(), ioCursor.GetTableNumber(), ioCursor.GetCallerValue(), ioCursor.GetFrame(), outResult);
	}
	// $0 goes to the caller as it is; the other cells are cleared as the handle goes back.
	CopyLanguageValue(cellAt(0), outResult);
	cellAt(0).fKind = lkUndefined;
	GiveBackCallCells(cells, count);
	return code;
}

namespace {
constexpr int16_t kObjectCreate = 1471;
constexpr int16_t kCollectionCreate = 1472;
constexpr int16_t kSharedObjectCreate = 1526;
constexpr int16_t kSharedCollectionCreate = 1527;
} // namespace

// --- What a command does with its arguments

bool CommandChangesNothing(int16_t inCommand)
{
	// Beyond the formulas' list: commands that only make a new value of their arguments' values
	// (a text's insertion, deletion, replacement or overwriting, its split).
	return CommandRowHas(inCommand, kCommandSideEffectFree | kCommandMakesTextOnly | kCommandChangesNothing);
}

bool CommandMakesValueOnly(int16_t inCommand)
{
	return CommandMakesObjectOfPairs(inCommand) || inCommand == kCollectionCreate || inCommand == kSharedCollectionCreate;
}

bool CommandMakesObjectOfPairs(int16_t inCommand)
{
	return inCommand == kObjectCreate || inCommand == kSharedObjectCreate;
}

uBYTE CommandResultKind(int16_t inCommand)
{
	return CommandSyntaxProviderSlot().Get().GetCommandResultKind(inCommand);
}

bool CommandTakesValuesOnly(int16_t inCommand)
{
	const uBYTE* syntax = nullptr;
	int32_t count = 0;
	bool available = true;
	if (inCommand == kCommandRangeCheck || !(CommandChangesNothing(inCommand) || CommandMakesValueOnly(inCommand)) || !command_syntax::LookUpCommandSyntax(inCommand, &syntax, &count, &available) || !available)
		return false;
	for (int32_t node = 1; node <= count; ++node) {
		const uBYTE item = command_syntax::ReadSyntaxNode(syntax, node).fItem;
		if (item != 0 && !command_syntax::IsValueOnlyItem(item))
			return false;
	}
	return true;
}

// --- Running command bodies

namespace {

// Calls the command's body with the cells ready, the line being the frame's current one while
// it runs (as when the walk calls it); answers the language error code after it. With the
// task's innermost error context known (inTaskErrors) and no debug log, the errors are checked
// only when something was raised, as CallCommand would find them.
int16_t RunCommandBody(int16_t inCommand, LanguageValue** inPointers, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, CommandParamVariable* inVariables = nullptr,
	const VErrorContext* inTaskErrors = nullptr, uint32_t inLent = 0, const uBYTE* const* inOrigins = nullptr)
{
	VDBLanguageContext* context = ioRun.fContext;
	if (outResult.fKind != lkUndefined)
		ClearLanguageValue(outResult);
	CommandCallBlock block;
	block.result = &outResult;
	block.frame = ioRun.fFrame;
	block.params = inCount > 0 ? inPointers : nullptr;
	block.count = inCount;
	block.commandNumber = inCommand;
	block.variables = inCount > 0 ? inVariables : nullptr;
	block.lent = inLent;
	std::optional<StCommandArgumentOrigins> told;
	if (inOrigins) [[unlikely]]
		told.emplace(block.params, inOrigins);
	MemHandle previous = ioRun.fFrame->SwapCurrentTokens(ioRun.fTokens);
	int16_t code = 0;
	if (inTaskErrors && context->CanRunCommandBodyAlone()) {
		context->RunCommandBody(block);
		if (inTaskErrors->IsEmpty() && GetEffectiveLanguageContext(context)->PeekOwnErrorCode() == 0) [[likely]] {
			// Nothing raised and no code before: none after.
			ioRun.fFrame->SwapCurrentTokens(previous);
			return 0;
		}
		code = context->CheckErrorsAfterCommand(false);
	} else {
		code = context->CallCommand(block);
	}
	ioRun.fFrame->SwapCurrentTokens(previous);
	if (code != 0)
		SetLanguageErrorCode(context, code);
	return context->GetLanguageErrorCode();
}

} // namespace

namespace {

// The match read from the syntax, kept in the memo (when there is a key) if nothing was converted.
[[gnu::noinline]] bool MatchValuesFromSyntax(int16_t inCommand, LanguageValue* ioArguments, int32_t inCount, bool inUnicode, CommandMatchMemo* ioMemo, uint64_t inKey, command_memo::SyntaxStamp inStamp)
{
	const uBYTE* syntax = nullptr;
	int32_t count = 0;
	bool available = true;
	if (!command_syntax::LookUpCommandSyntax(inCommand, &syntax, &count, &available) || !available)
		return false;
	if (!MatchCommandValues(syntax, count, ioArguments, inCount, inUnicode))
		return false;
	// Kept when nothing was converted: the same kinds match the same way again.
	if (inKey != 0 && MatchMemoKey(ioArguments, inCount, inUnicode) == inKey)
		WriteMatchMemo(*ioMemo, inKey, inStamp);
	return true;
}

// The match CallCommandWithValues makes (or the call site's kept one): false when the values
// do not match as they stand.
bool MatchValuesForCommand(int16_t inCommand, LanguageValue* ioArguments, int32_t inCount, VDBLanguageContext* inContext, CommandMatchMemo* ioMemo)
{
	const bool unicode = IsUnicodeContext(inContext);
	const uint64_t key = ioMemo ? MatchMemoKey(ioArguments, inCount, unicode) : 0;
	// Read before the syntax is: a syntax changed after it is kept with the older generation.
	const uint64_t generation = key != 0 ? command_memo::ReadSyntaxGeneration() : 0;
	if (key != 0 && command_memo::ReadMatchMemo(*ioMemo, key, generation))
		return true;
	return MatchValuesFromSyntax(inCommand, ioArguments, inCount, unicode, ioMemo, key, key != 0 ? command_memo::StampAfter(generation) : command_memo::SyntaxStamp{ nullptr, 0 });
}

} // namespace

namespace {

// Evaluated arguments handed to a body as literals, through the pointers it reads.
void PassArgumentsAsLiterals(LanguageValue* ioArguments, int32_t inCount, LanguageValue** outPointers)
{
	for (int32_t i = 0; i < inCount; ++i) {
		ioArguments[i].fMode = kPassLiteral;
		outPointers[i] = &ioArguments[i];
	}
}

[[gnu::always_inline]] inline void ClearArguments(LanguageValue* ioArguments, int32_t inCount)
{
	for (int32_t i = 0; i < inCount; ++i) {
		if (IsValueInCellKind(ioArguments[i].fKind))
			ioArguments[i].fKind = lkUndefined;
		else
			ClearLanguageValue(ioArguments[i]);
	}
}

} // namespace

bool CallCommandWithValuesOnFrame(int16_t inCommand, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, calcblock& inFrame, MemHandle inTokens,
	void (*inMakeFrame)(void*), void* inMaker, int16_t& outCode, CommandMatchMemo* ioMemo, const VErrorContext* inTaskErrors)
{
	VDBLanguageContext* context = ioRun.fContext;
	if (!context || inCount <= 0 || inCount > kMaxCommandArguments || !(CommandMakesValueOnly(inCommand) || CommandChangesNothing(inCommand)) || !context->CanRunCommandBodyAlone())
		return false;
	if (!MatchValuesForCommand(inCommand, ioArguments, inCount, context, ioMemo))
		return false;
	LanguageValue* pointers[kMaxCommandArguments];
	PassArgumentsAsLiterals(ioArguments, inCount, pointers);
	if (outResult.fKind != lkUndefined)
		ClearLanguageValue(outResult);
	CommandCallBlock block;
	block.result = &outResult;
	block.frame = &inFrame;
	block.params = pointers;
	block.count = inCount;
	block.commandNumber = inCommand;
	// The line is the frame's current one while the body runs: what it raises names it.
	MemHandle previous = inFrame.SwapCurrentTokens(inTokens);
	context->RunCommandBody(block);
	inFrame.SwapCurrentTokens(previous);
	int16_t code = 0;
	const bool raised = inTaskErrors ? !inTaskErrors->IsEmpty() || GetEffectiveLanguageContext(context)->PeekOwnErrorCode() != 0 : context->HasErrorsAfterCommand();
	if (raised) {
		// The errors are reported from the run's own frame, made now.
		inMakeFrame(inMaker);
		code = context->CheckErrorsAfterCommand(false);
		if (code != 0)
			SetLanguageErrorCode(context, code);
	}
	// Nothing raised: no code either.
	outCode = raised ? context->GetLanguageErrorCode() : 0;
	ClearArguments(ioArguments, inCount);
	return true;
}

bool CallCommandWithValues(int16_t inCommand, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, int16_t& outCode,
	CommandMatchMemo* ioMemo, const VErrorContext* inTaskErrors)
{
	VDBLanguageContext* context = ioRun.fContext;
	// The debug log is told where each value came from, which the walk knows.
	if (!context || !ioRun.fFrame || inCount < 0 || inCount > kMaxCommandArguments || context->GetRoot()->IsDebugLogOn())
		return false;
	if (!MatchValuesForCommand(inCommand, ioArguments, inCount, context, ioMemo))
		return false;
	LanguageValue* pointers[kMaxCommandArguments];
	PassArgumentsAsLiterals(ioArguments, inCount, pointers);
	outCode = RunCommandBody(inCommand, pointers, inCount, outResult, ioRun, nullptr, inTaskErrors);
	ClearArguments(ioArguments, inCount);
	return true;
}

namespace {

// The member's syntax matched against the values as the walk matches a member call's tokens
// (ioMatched: the kinds last matched without a conversion, kept).
bool MatchMemberValues(VQzMemberFunction& inFunction, LanguageValue* ioArguments, int32_t inCount, bool inUnicode, uint64_t* ioMatched)
{
	const uint64_t key = ioMatched ? MatchMemoKey(ioArguments, inCount, inUnicode) : 0;
	if (key != 0 && key == *ioMatched)
		return true;
	const auto* syntax = static_cast<const uBYTE*>(inFunction.GetSyntaxBuffer().GetDataPtr());
	const int32_t size = int32_t(inFunction.GetSyntaxBuffer().GetDataSize());
	// A member without parameters has no nodes: it takes no argument, as in the walk.
	const int32_t count = syntax && size >= command_syntax::kSyntaxHeaderBytes ? CellGet<int16_t>(syntax, 0) : 0;
	if (count < 0 || command_syntax::kSyntaxHeaderBytes + command_syntax::kSyntaxNodeBytes * count > size)
		return false; // the walk's errors
	if (!MatchCommandValues(syntax, count, ioArguments, inCount, inUnicode, true))
		return false;
	// Kept when nothing was converted: the same kinds match the same way again.
	if (key != 0 && MatchMemoKey(ioArguments, inCount, inUnicode) == key)
		*ioMatched = key;
	return true;
}

// The member's values matched and passed as literals, its result emptied and the block laid
// out on inFrame; false, as MatchMemberValues leaves them, where the walk must call it.
bool StartMemberCall(VQzMemberFunction& inFunction, LanguageValue* ioArguments, int32_t inCount, bool inUnicode, uint64_t* ioMatched, LanguageValue** outPointers, LanguageValue& outResult,
	calcblock* inFrame, CommandCallBlock& outBlock)
{
	if (!MatchMemberValues(inFunction, ioArguments, inCount, inUnicode, ioMatched))
		return false;
	PassArgumentsAsLiterals(ioArguments, inCount, outPointers);
	if (outResult.fKind != lkUndefined)
		ClearLanguageValue(outResult);
	outBlock.result = &outResult;
	outBlock.frame = inFrame;
	outBlock.params = inCount > 0 ? outPointers : nullptr;
	outBlock.count = inCount;
	return true;
}

} // namespace

bool CallMemberWithValues(VQzMemberFunction& inFunction, VJSONArray* inReceiver, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, int16_t& outCode,
	uint64_t* ioMatched, const VErrorContext* inTaskErrors)
{
	VDBLanguageContext* context = ioRun.fContext;
	if (!context || !ioRun.fFrame || inCount < 0 || inCount > kMaxCommandArguments || !inFunction.IsAnalysed() || (!inFunction.GetBody() && inFunction.GetCommandNumber() <= 0))
		return false;
	LanguageValue* pointers[kMaxCommandArguments];
	CommandCallBlock block;
	if (!StartMemberCall(inFunction, ioArguments, inCount, IsUnicodeContext(context), ioMatched, pointers, outResult, ioRun.fFrame, block))
		return false;
	// The line is the frame's current one while the member runs, as when the walk calls it.
	MemHandle previous = ioRun.fFrame->SwapCurrentTokens(ioRun.fTokens);
	int16_t code = 0;
	if (inFunction.GetBody()) {
		block.commandNumber = -1;
		inFunction.GetBody()(inReceiver, block);
		if (!inTaskErrors || !inTaskErrors->IsEmpty() || GetEffectiveLanguageContext(context)->PeekOwnErrorCode() != 0) {
			code = context->CheckErrorsAfterCommand(false);
		} else {
			// Nothing raised and no code before: none after.
			ioRun.fFrame->SwapCurrentTokens(previous);
			outCode = 0;
			ClearArguments(ioArguments, inCount);
			return true;
		}
	} else {
		block.commandNumber = inFunction.GetCommandNumber();
		code = context->CallCommand(block);
	}
	ioRun.fFrame->SwapCurrentTokens(previous);
	if (code != 0)
		SetLanguageErrorCode(context, code);
	outCode = context->GetLanguageErrorCode();
	ClearArguments(ioArguments, inCount);
	return true;
}

bool CallMemberWithValuesOnFrame(VQzMemberFunction& inFunction, VJSONArray* inReceiver, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, VDBLanguageContext* inContext,
	calcblock& inFrame, MemHandle inTokens, void (*inMakeFrame)(void*), void* inMaker, int16_t& outCode, uint64_t* ioMatched, const VErrorContext* inTaskErrors)
{
	if (!inContext || inCount < 0 || inCount > kMaxCommandArguments || !inFunction.IsAnalysed() || !inFunction.GetBody())
		return false;
	LanguageValue* pointers[kMaxCommandArguments];
	CommandCallBlock block;
	if (!StartMemberCall(inFunction, ioArguments, inCount, IsUnicodeContext(inContext), ioMatched, pointers, outResult, &inFrame, block))
		return false;
	block.commandNumber = -1;
	// The line is the frame's current one while the member runs: what it raises names it.
	MemHandle previous = inFrame.SwapCurrentTokens(inTokens);
	inFunction.GetBody()(inReceiver, block);
	inFrame.SwapCurrentTokens(previous);
	ClearArguments(ioArguments, inCount);
	outCode = 0;
	if (inTaskErrors && inTaskErrors->IsEmpty() && GetEffectiveLanguageContext(inContext)->PeekOwnErrorCode() == 0)
		return true;
	// The errors are reported from the run's own frame, made now.
	inMakeFrame(inMaker);
	const int16_t code = inContext->CheckErrorsAfterCommand(false);
	if (code != 0)
		SetLanguageErrorCode(inContext, code);
	outCode = inContext->GetLanguageErrorCode();
	return true;
}

// --- Arguments of compiled calls

namespace {

// What a lone variable is read as for a value item: the kinds its evaluation gives as they are.
bool IsLoneValueKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkLongInteger || inKind == lkBoolean || inKind == lkUnicodeText;
}

// The walk of CallCommandWithTokens over evaluated arguments and lone variables: each argument
// is marked taken as the variable (outByReference) or as its value. False where the walk would
// do otherwise or fail.
bool MatchCommandArguments(const uBYTE* inSyntax, int32_t inNodeCount, CommandArgument* ioArguments, int32_t inCount, bool inUnicode, bool* outByReference)
{
	if (inNodeCount == 0 || inCount > kMaxCommandArguments)
		return false; // no syntax: the walk's own errors
	if (inCount == 0 && command_syntax::ReadSyntaxNode(inSyntax, 1).fItem != 0)
		return false;
	// A lone variable read for a value item, once: the walk evaluates an argument once.
	auto valueOf = [&](CommandArgument& ioArgument) -> LanguageValue* {
		if (!ioArgument.fName)
			return &ioArgument.fValue;
		if (ioArgument.fValue.fKind != lkUndefined)
			return &ioArgument.fValue;
		if (!ioArgument.fCell || !IsLoneValueKind(ioArgument.fCell->fKind))
			return nullptr;
		if (!AssignLanguageValue(*ioArgument.fCell, ioArgument.fValue))
			return nullptr;
		ioArgument.fValue.fMode = 0;
		return &ioArgument.fValue;
	};
	return command_syntax::WalkSyntaxNodes(inSyntax, inNodeCount, inCount, [&](const command_syntax::SyntaxNode& current, int32_t next) -> int {
		const uBYTE item = current.fItem;
		bool matched = false;
		if (item == 0) {
			matched = next == inCount;
		} else if (next >= inCount) {
			matched = false;
		} else if (ioArguments[next].fOperator != CommandArgument::kNoOperatorArgument) {
			// A lone operator matches an operator item as the walk's MatchOperator does, and no
			// variable or field item (the walk reads no reference from it); what the walk makes
			// of it for a value item ("*" as a value's star) is the walk's.
			if (command_syntax::IsOperatorItem(item))
				matched = command_syntax::OperatorForItem(item, ioArguments[next].fOperator) == ioArguments[next].fOperator;
			else if (item >= 14 && item <= 22)
				matched = false;
			else
				return -1;
			if (matched)
				outByReference[next] = false;
		} else if (item == 14 || item == 16 || item == 21 || item == 22) {
			// A variable: a lone one is taken as it; anything else the walk reads as a reference.
			if (!ioArguments[next].fName)
				return -1;
			matched = true;
			outByReference[next] = true;
		} else if (item == 15 || item == 17 || item == 18 || item == 19 || item == 20) {
			// Fields and $n: a lone variable is none of them; a value may be.
			if (!ioArguments[next].fName)
				return -1;
		} else if (item == 10) {
			CommandArgument& argument = ioArguments[next];
			if (argument.fName) {
				if (!argument.fCell)
					return -1;
				if (IsArrayKind(argument.fCell->fKind)) {
					matched = true;
					outByReference[next] = true;
				} else {
					LanguageValue* value = valueOf(argument);
					if (!value)
						return -1;
					matched = FitValueToItem(item, *value, inUnicode, false, true);
				}
			} else {
				if (IsArrayKind(argument.fValue.fKind))
					return -1;
				matched = FitValueToItem(item, argument.fValue, inUnicode, false, true);
			}
		} else if (command_syntax::IsValueOnlyItem(item)) {
			LanguageValue* value = valueOf(ioArguments[next]);
			if (!value)
				return -1;
			matched = FitValueToItem(item, *value, inUnicode, false, true);
			if (matched)
				outByReference[next] = false;
		} else if (command_syntax::IsOperatorItem(item)) {
			matched = false; // an evaluated argument or a variable is no operator
		} else {
			return -1; // raw tokens
		}
		return matched ? 1 : 0;
	});
}

} // namespace

bool CommandTakesArguments(int16_t inCommand)
{
	const uBYTE* syntax = nullptr;
	int32_t count = 0;
	bool available = true;
	if (inCommand == kCommandRangeCheck || !command_syntax::LookUpCommandSyntax(inCommand, &syntax, &count, &available) || !available || count == 0)
		return false;
	for (int32_t node = 1; node <= count; ++node) {
		const uBYTE item = command_syntax::ReadSyntaxNode(syntax, node).fItem;
		if (item != 0 && !command_syntax::IsValueOnlyItem(item) && !(item >= 14 && item <= 22) && !command_syntax::IsOperatorItem(item))
			return false;
	}
	return true;
}

bool CommandReadsArguments(int16_t inCommand)
{
	return CommandChangesNothing(inCommand) && CommandTakesArguments(inCommand);
}

bool CommandTakesNoVariables(int16_t inCommand)
{
	const uBYTE* syntax = nullptr;
	int32_t count = 0;
	bool available = true;
	if (inCommand == kCommandRangeCheck || !command_syntax::LookUpCommandSyntax(inCommand, &syntax, &count, &available) || !available)
		return false;
	for (int32_t node = 1; node <= count; ++node) {
		const uBYTE item = command_syntax::ReadSyntaxNode(syntax, node).fItem;
		if (item != 0 && !command_syntax::IsValueOnlyItem(item) && !command_syntax::IsOperatorItem(item))
			return false;
	}
	return true;
}

namespace {

// The shape of the arguments as one key: each a value's kind, a lone variable's kind where it
// is kept (with a flag) or a lone operator's code (with another), their count and the text kind
// of the context; 0 when there are too many for a memo or a variable not kept among them.
uint64_t ArgumentsMemoKey(const CommandArgument* inArguments, int32_t inCount, bool inUnicode)
{
	if (inCount > CommandMatchMemo::kMemoArguments)
		return 0;
	uint64_t key = ShapesMemoKeyBase(inCount, inUnicode);
	for (int32_t i = 0; i < inCount; ++i) {
		const CommandArgument& argument = inArguments[i];
		if (argument.fOperator != CommandArgument::kNoOperatorArgument) {
			if (argument.fOperator >= kMemoVariableShape)
				return 0;
			key |= uint64_t(kMemoOperatorShape | argument.fOperator) << (8 * i);
			continue;
		}
		if (argument.fName && !argument.fCell)
			return 0;
		if (argument.fLent && argument.fLent->fMode != kPassLiteral)
			return 0;
		const uBYTE kind = argument.fName ? argument.fCell->fKind : argument.fLent ? argument.fLent->fKind : argument.fValue.fKind;
		if (kind >= kMemoVariableShape)
			return 0;
		key |= uint64_t(argument.fName ? kMemoVariableShape | kind : kind) << (8 * i);
	}
	return key;
}

// A lone variable taken for its value, as MatchCommandArguments reads it.
bool ReadLoneValue(CommandArgument& ioArgument)
{
	if (ioArgument.fValue.fKind != lkUndefined)
		return true;
	const uBYTE kind = ioArgument.fCell->fKind;
	if (!IsLoneValueKind(kind))
		return false;
	// A number or a boolean is its first bytes: copying them is the whole copy.
	if (kind != lkUnicodeText)
		std::memcpy(&ioArgument.fValue, ioArgument.fCell, kValueOffset + sizeof(double));
	else if (!AssignLanguageValue(*ioArgument.fCell, ioArgument.fValue))
		return false;
	ioArgument.fValue.fMode = 0;
	return true;
}

// The match read from the command's syntax (outReferences the arguments taken as variables),
// kept in the memo (when there is a key) if nothing was converted. The lent values are copied
// first: matching may convert a value in place.
[[gnu::noinline]] bool MatchArgumentsFromSyntax(int16_t inCommand, CommandArgument* ioArguments, int32_t inCount, bool inUnicode, CommandMatchMemo* ioMemo, uint64_t inKey,
	command_memo::SyntaxStamp inStamp, bool* outByReference)
{
	const uBYTE* syntax = nullptr;
	int32_t count = 0;
	bool available = true;
	if (!command_syntax::LookUpCommandSyntax(inCommand, &syntax, &count, &available) || !available)
		return false;
	for (int32_t i = 0; i < inCount; ++i)
		if (CommandArgument& argument = ioArguments[i]; argument.fLent) {
			if (!AssignLanguageValue(*argument.fLent, argument.fValue))
				return false;
			argument.fValue.fMode = 0;
			argument.fLent = nullptr;
		}
	std::fill_n(outByReference, inCount, false);
	if (!MatchCommandArguments(syntax, count, ioArguments, inCount, inUnicode, outByReference))
		return false;
	// Kept when every value passed stands as it was: nothing was converted.
	bool kept = inKey != 0;
	uint32_t references = 0;
	for (int32_t i = 0; i < inCount && kept; ++i) {
		if (outByReference[i]) {
			references |= 1u << i;
			continue;
		}
		// An operator matched as its code: the same code matches the same way.
		if (ioArguments[i].fOperator != CommandArgument::kNoOperatorArgument)
			continue;
		const uBYTE before = uBYTE(inKey >> (8 * i) & 0x3F);
		kept = ioArguments[i].fValue.fKind == before;
	}
	if (kept)
		WriteMatchMemo(*ioMemo, inKey, inStamp, references);
	return true;
}

} // namespace

bool CallCommandWithArguments(int16_t inCommand, CommandArgument* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, int16_t& outCode,
	CommandMatchMemo* ioMemo, const VErrorContext* inTaskErrors)
{
	VDBLanguageContext* context = ioRun.fContext;
	if (!context || !ioRun.fFrame || inCount < 0 || inCount > kMaxCommandArguments)
		return false;
	const bool unicode = IsContextUnicode(context);
	// A shape with a lent value that is no literal has no key: such values are copied below.
	const uint64_t key = ioMemo ? ArgumentsMemoKey(ioArguments, inCount, unicode) : 0;
	const uint64_t generation = key != 0 ? command_memo::ReadSyntaxGeneration() : 0;
	// Each argument taken as the variable or as its value (only the passed ones are read).
	bool byReference[kMaxCommandArguments];
	uint32_t references = 0;
	if (key != 0 && command_memo::ReadMatchMemo(*ioMemo, key, generation, &references)) {
		// The same shapes match the same way: the variables taken as values are read.
		for (int32_t i = 0; i < inCount; ++i) {
			byReference[i] = (references >> i & 1u) != 0;
			if (ioArguments[i].fName && !byReference[i] && !ReadLoneValue(ioArguments[i]))
				return false;
		}
	} else if (!MatchArgumentsFromSyntax(inCommand, ioArguments, inCount, unicode, ioMemo, key, key != 0 ? command_memo::StampAfter(generation) : command_memo::SyntaxStamp{ nullptr, 0 }, byReference)) {
		return false;
	}
	LanguageValue* pointers[kMaxCommandArguments];
	// The variables passed are handed to the body where they are kept: it reads them there.
	CommandParamVariable variables[kMaxCommandArguments];
	uint32_t lent = 0;
	for (int32_t i = 0; i < inCount; ++i) {
		CommandArgument& argument = ioArguments[i];
		variables[i].fVariable = nullptr;
		if (argument.fLent) {
			// Matched as it stands (a literal of its kind): handed over where it is.
			lent |= 1u << i;
			pointers[i] = const_cast<LanguageValue*>(argument.fLent);
			continue;
		}
		if (argument.fOperator != CommandArgument::kNoOperatorArgument) {
			MakeOperatorReferenceCell(argument.fValue, argument.fOperator);
		} else if (byReference[i]) {
			if (argument.fValue.fKind != lkUndefined)
				ReleaseParameterCell(argument.fValue);
			MakeVariableReferenceCell(argument.fValue, argument.fScope, 0, argument.fName, -1, -1);
			if (argument.fVariable)
				variables[i] = { argument.fVariable, argument.fTable, argument.fTable->GetGeneration() };
		} else {
			argument.fValue.fMode = kPassLiteral;
		}
		pointers[i] = &argument.fValue;
	}
	// The lone variables taken as values, for the debug log.
	const uBYTE* origins[kMaxCommandArguments];
	const bool told = context->GetRoot()->IsDebugLogOn();
	for (int32_t i = 0; told && i < inCount; ++i)
		origins[i] = byReference[i] ? nullptr : ioArguments[i].fName;
	outCode = RunCommandBody(inCommand, pointers, inCount, outResult, ioRun, variables, inTaskErrors, lent, told ? origins : nullptr);
	for (int32_t i = 0; i < inCount; ++i) {
		LanguageValue& value = ioArguments[i].fValue;
		// Lent values stay their lender's; numbers hold nothing to release.
		if (!IsPlainKind(value.fKind) || value.fMode == kPassReference)
			ReleaseParameterCell(value);
		value.fKind = lkUndefined;
		value.fMode = 0;
	}
	return true;
}

int16_t RunMatchedCommand(int16_t inCommand, LanguageValue** inCells, int32_t inCount, uint32_t inLent, CommandParamVariable* inVariables, LanguageValue& outResult, MethodExecState& ioRun,
	const VErrorContext* inTaskErrors)
{
	return RunCommandBody(inCommand, inCells, inCount, outResult, ioRun, inVariables, inTaskErrors, inLent);
}

bool RunsMatchedCommandOnFrame(int16_t inCommand, VDBLanguageContext* inContext)
{
	return inContext && CommandChangesNothing(inCommand) && inContext->CanRunCommandBodyAlone();
}

int16_t RunMatchedCommandOnFrame(int16_t inCommand, LanguageValue** inCells, int32_t inCount, uint32_t inLent, LanguageValue& outResult, VDBLanguageContext* inContext, calcblock& inFrame,
	MemHandle inTokens, void (*inMakeFrame)(void*), void* inMaker, const VErrorContext* inTaskErrors)
{
	if (outResult.fKind != lkUndefined)
		ClearLanguageValue(outResult);
	CommandCallBlock block;
	block.result = &outResult;
	block.frame = &inFrame;
	block.params = inCount > 0 ? inCells : nullptr;
	block.count = inCount;
	block.commandNumber = inCommand;
	block.lent = inLent;
	// The line is the frame's current one while the body runs: what it raises names it.
	MemHandle previous = inFrame.SwapCurrentTokens(inTokens);
	inContext->RunCommandBody(block);
	inFrame.SwapCurrentTokens(previous);
	const bool raised = inTaskErrors ? !inTaskErrors->IsEmpty() || GetEffectiveLanguageContext(inContext)->PeekOwnErrorCode() != 0 : inContext->HasErrorsAfterCommand();
	if (!raised)
		return 0;
	// The errors are reported from the run's own frame, made now.
	inMakeFrame(inMaker);
	const int16_t code = inContext->CheckErrorsAfterCommand(false);
	if (code != 0)
		SetLanguageErrorCode(inContext, code);
	return inContext->GetLanguageErrorCode();
}

namespace {

// Whether a value of that kind fits a value item, as FitValueToItem fits it: 1 it does (as it
// stands or converted to a number), 0 it does not, -1 not known here (a kind not known, a text
// the item would convert, the text kind of the context not known).
int KindFitsItem(uBYTE inItem, uBYTE inKind, int inUnicode)
{
	if (inKind == lkUndefined)
		return -1;
	const bool number = inKind == lkReal || inKind == lkLongInteger || inKind == lkTime || inKind == lkInt64 || inKind == lkInteger;
	const bool text = inKind == lkUnicodeText || inKind == lkTextHandle || inKind == lkFixedPascalText || inKind == lkPascalText;
	switch (inItem) {
		case 1:
		case 2: return number ? 1 : 0;
		case 5: return inKind == lkDate;
		case 6: return inKind == lkBoolean;
		case 7: return inKind == lkTime;
		case 8: return inKind == lkObject;
		case 9: return inKind == lkPointerRecord || inKind == lkPointer;
		case 10:
		case 11: return 1;
		case 12: return inKind == lkCollection;
		case 13: return inKind == lkPicture;
		case 3:
		case 4:
			if (!text)
				return 0;
			return inUnicode == 1 && inKind == lkUnicodeText ? 1 : -1;
		default: return -1;
	}
}

// The shapes of the arguments before as one key (see ArgumentsMemoKey), apart from the keys of
// whole calls; 0 when they are too many for a memo or an operator is among them.
uint64_t ArgumentsBeforeKey(const CommandArgument* inArguments, int32_t inBefore, int inUnicode)
{
	if (inUnicode == 2)
		return ArgumentsBeforeAsCompiledKey(inBefore);
	if (inBefore > CommandMatchMemo::kMemoArguments)
		return 0;
	uint64_t key = ArgumentsBeforeKeyBase(inBefore, inUnicode);
	for (int32_t i = 0; i < inBefore; ++i) {
		const CommandArgument& argument = inArguments[i];
		if (argument.fOperator != CommandArgument::kNoOperatorArgument)
			return 0;
		const uBYTE kind = argument.fName ? (argument.fCell ? argument.fCell->fKind : uBYTE(0x3F)) : argument.fValue.fKind;
		if (kind >= 0x3F)
			return 0;
		key |= ArgumentsBeforeKeyPart(i, kind, argument.fName != nullptr);
	}
	return key;
}

} // namespace

bool CommandEvaluatesArgument(int16_t inCommand, const CommandArgument* inArguments, int32_t inBefore, bool inMayBeReference, int inUnicode, CommandMatchMemo* ioMemo)
{
	if (inBefore < 1 || inBefore >= kMaxCommandArguments)
		return false;
	const uint64_t key = ioMemo ? ArgumentsBeforeKey(inArguments, inBefore, inUnicode) : 0;
	const uint64_t generation = key != 0 ? command_memo::ReadSyntaxGeneration() : 0;
	if (key != 0 && command_memo::ReadMatchMemo(*ioMemo, key, generation))
		return true;
	const command_memo::SyntaxStamp stamp = key != 0 ? command_memo::StampAfter(generation) : command_memo::SyntaxStamp{ nullptr, 0 };
	const uBYTE* syntax = nullptr;
	int32_t count = 0;
	bool available = true;
	if (!command_syntax::LookUpCommandSyntax(inCommand, &syntax, &count, &available) || !available || count == 0)
		return false;
	// The walk of CallCommandWithTokens as MatchCommandArguments follows it, stopped where it
	// evaluates the argument (its arguments do not end before it: inBefore + 1 at least).
	bool reached = false;
	command_syntax::WalkSyntaxNodes(syntax, count, inBefore + 1, [&](const command_syntax::SyntaxNode& current, int32_t next) -> int {
		const uBYTE item = current.fItem;
		if (next == inBefore) {
			if (item == 0 || command_syntax::IsOperatorItem(item))
				return 0; // neither ends nor is an operator: the walk goes on, reading nothing
			if (command_syntax::IsValueOnlyItem(item)) {
				reached = true;
				return -1;
			}
			// A variable or field item reads the argument as a reference first.
			return item >= 14 && item <= 22 && !inMayBeReference ? 0 : -1;
		}
		const CommandArgument& argument = inArguments[next];
		if (item == 0)
			return 0;
		if (argument.fOperator != CommandArgument::kNoOperatorArgument) {
			if (command_syntax::IsOperatorItem(item))
				return command_syntax::OperatorForItem(item, argument.fOperator) == argument.fOperator ? 1 : 0;
			return item >= 14 && item <= 22 ? 0 : -1;
		}
		if (item == 14 || item == 16 || item == 21 || item == 22)
			return argument.fName ? 1 : -1;
		if (item == 15 || (item >= 17 && item <= 20))
			return argument.fName ? 0 : -1;
		if (command_syntax::IsOperatorItem(item))
			return 0;
		if (!command_syntax::IsValueOnlyItem(item))
			return -1;
		uBYTE kind = argument.fValue.fKind;
		if (argument.fName) {
			if (!argument.fCell)
				return -1;
			kind = argument.fCell->fKind;
			if (item == 10 && IsArrayKind(kind))
				return 1;
			if (!IsLoneValueKind(kind))
				return -1;
		} else if (item == 10 && IsArrayKind(kind)) {
			return -1;
		}
		return KindFitsItem(item, kind, inUnicode);
	});
	if (reached && key != 0)
		WriteMatchMemo(*ioMemo, key, stamp);
	return reached;
}

// --- Project methods called with values

bool CallProjectMethodWithValues(const VString& inName, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, int16_t& outCode)
{
	VDBLanguageContext* context = ioRun.fContext;
	// The debug log is told where each parameter came from, which the walk knows.
	if (!context || !ProjectMethodRunnerSlot().IsInstalled() || !ioRun.fFrame || inCount < 0 || inCount + 1 >= kCallCells || context->GetRoot()->IsDebugLogOn())
		return false;
	MemHandle cells = TakeCallCells();
	if (!cells)
		return false;
	auto* cell = reinterpret_cast<LanguageValue*>(*cells);
	for (int32_t i = 0; i < inCount; ++i) {
		// Numbers and booleans are held in a cell's first bytes: the rest is not copied.
		const uBYTE kind = ioArguments[i].fKind;
		const bool plain = kind == lkReal || kind == lkLongInteger || kind == lkBoolean;
		std::memcpy(&cell[i + 1], &ioArguments[i], plain ? kPlainCellBytes : sizeof(LanguageValue));
		cell[i + 1].fMode = 0;
		ioArguments[i].fKind = lkUndefined;
	}
	if (outResult.fKind != lkUndefined)
		ClearLanguageValue(outResult);
	// The line is the frame's current one while the method runs, as when the walk calls it.
	MemHandle previous = ioRun.fFrame->SwapCurrentTokens(ioRun.fTokens);
	outCode = RunCallCells(context, inName, cells, inCount, ioRun.fTableContext, ioRun.fTableNumber, ioRun.fCallerValue, *ioRun.fFrame, outResult, ioRun.fInterpreted);
	ioRun.fFrame->SwapCurrentTokens(previous);
	return true;
}
