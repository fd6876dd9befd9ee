// Index of this file (sections marked "// ---"):
//  - Open loops
//  - Reading a run's tokens
//  - For and For each loops
//  - The statement loop
//  - Conditions and branches
//  - Running lines
//  - Loops
//  - SQL blocks
//  - Arguments of statements
//  - Whole methods
//  - Scans over line kinds

#include "language/interpreter/StatementLoop.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/OperatorKernels.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONIter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VStorageLocker.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

constexpr int16_t kCommandSqlExecute = 947;
constexpr int16_t kCommandSqlBlockBegin = 948;
constexpr int16_t kCommandSqlBlockEnd = 949;
constexpr int32_t kForEachToEnd = -2000000000;
// A For step is assigned as any value (no option).
constexpr int32_t kForStepFlags = 0;

// The kinds a For loop can count with.
bool IsLoopNumber(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkLongInteger || inKind == lkTime || inKind == lkInt64 || inKind == lkInteger;
}

// --- Open loops

// One open While, Repeat, For, For each or Use.
struct LoopRecord {
	uBYTE fOpen = 0; // the token kind of the statement that opened it
	int32_t fReturnLine = 0;
	uBYTE fName[256] = { 0 };
	uBYTE fScope = 0;
	bool fStarted = false;
	double fStep = 1;
	double fEnd = 0;
	ForEachLoopPtr fForEach; // For each
	VJSONValue fUsed; // Use: the object or collection in use

	LoopRecord() = default;
	LoopRecord(const LoopRecord&) = delete;
	LoopRecord& operator=(const LoopRecord&) = delete;
	LoopRecord(LoopRecord&& ioOther) noexcept
		: fOpen(ioOther.fOpen)
		, fReturnLine(ioOther.fReturnLine)
		, fScope(ioOther.fScope)
		, fStarted(ioOther.fStarted)
		, fStep(ioOther.fStep)
		, fEnd(ioOther.fEnd)
		, fForEach(std::move(ioOther.fForEach))
		, fUsed(std::move(ioOther.fUsed))
	{
		std::memcpy(fName, ioOther.fName, sizeof(fName));
	}
	~LoopRecord()
	{
		fForEach.reset();
		EndUseJSONValue(fUsed);
	}
};

} // namespace

// An open For each: its variable, the iterator and the While or Until clause.
struct ForEachLoop {
	uBYTE fScope = 0;
	uBYTE fName[256] = { 0 };
	VJSONValue fIterator; // an object wrapping the iterator; undefined when the header failed
	VJSONIter* fIter = nullptr; // the iterator fIterator holds
	MemHandle fCondition = nullptr; // the clause's tokens, owned
	bool fWhileClause = true;

	~ForEachLoop() { DisposeHandleAndClear(&fCondition); }
};

void ForEachLoopDeleter::operator()(ForEachLoop* inLoop) const
{
	delete inLoop;
}

namespace {

void SkipArgumentTokens(MethodExecState& ioRun);

// --- Reading a run's tokens

bool RunHasError(const MethodExecState& inRun)
{
	return GetEffectiveLanguageContext(inRun.fContext)->PeekLanguageErrorCode() != 0;
}

const uBYTE* NextRunToken(MethodExecState& ioRun)
{
	int16_t offset = int16_t(ioRun.fReadOffset);
	const uBYTE* token = NextTokenInPlace(ioRun.fTokens, offset);
	ioRun.fReadOffset = uint16_t(offset);
	return token;
}

uBYTE PeekRunToken(const MethodExecState& inRun)
{
	int16_t offset = int16_t(inRun.fReadOffset);
	return NextTokenInPlace(inRun.fTokens, offset)[0];
}

// 1 true, 0 false, -1 not a boolean, -2 empty.
int RunCondition(MethodExecState& ioRun, MemHandle inLine)
{
	EvaluateCondition(ioRun, inLine, false, &ioRun.fResult);
	const LanguageValue& value = ioRun.fResult;
	if (value.fKind == lkBoolean)
		return value.fPayload[0] != 0 ? 1 : 0;
	return value.fKind == lkUndefined ? -2 : -1;
}

} // namespace

// --- For and For each loops

ForEachLoopPtr NewForEachLoop()
{
	return ForEachLoopPtr(new ForEachLoop);
}

bool OpenForLoop(MethodExecState& ioRun, ForHeader& outHeader)
{
	// "(" variable ";" start ";" end [";" step] ")": a header without its bounds, or bounds
	// that are no numbers, would leave a loop that never steps.
	auto refuse = [&](int16_t inError) {
		if (inError != 0 && !RunHasError(ioRun))
			RaiseLineError(inError, ioRun.fTokens, &ioRun);
		return false;
	};
	// A bound: the argument's value, which must be a number.
	auto readBound = [&](LanguageValue& outValue) {
		EvaluateArgumentTokens(outValue, ioRun);
		if (!RunHasError(ioRun) && !IsLoopNumber(outValue.fKind))
			RaiseLineError(kErrorNumberExpected, ioRun.fTokens, &ioRun);
		return !RunHasError(ioRun);
	};
	if (NextRunToken(ioRun)[0] != TokenOpenParen)
		return refuse(kErrorNotAssignable);
	const uBYTE* variable = NextRunToken(ioRun);
	if (variable[0] != TokenProcessVariable && variable[0] != TokenLocalVariable && variable[0] != TokenInterprocessVariable)
		return refuse(kErrorNotAssignable);
	outHeader.fScope = variable[0] == TokenLocalVariable ? 0
		: variable[0] == TokenProcessVariable           ? 1
														: 2;
	std::memcpy(outHeader.fName, variable + 2, size_t(variable[2]) + 1);
	if (NextRunToken(ioRun)[0] != TokenSemicolon)
		return refuse(kErrorNotAssignable);
	StLanguageValue start;
	if (!readBound(start.Get()))
		return refuse(0);
	if (NextRunToken(ioRun)[0] != TokenSemicolon)
		return refuse(kErrorNotAssignable);
	double* bounds[2] = { &outHeader.fEnd, &outHeader.fStep };
	for (double* bound : bounds) {
		StLanguageValue value;
		if (!readBound(value.Get()))
			return refuse(0);
		LanguageValueToReal(value.Get(), bound, false);
		uBYTE after = NextRunToken(ioRun)[0];
		if (after == TokenCloseParen)
			break;
		if (after != TokenSemicolon || bound == &outHeader.fStep)
			return refuse(kErrorNotAssignable);
	}
	uBYTE rest = PeekRunToken(ioRun);
	if (rest != TokenEnd && rest != TokenComment)
		return refuse(kErrorNotAssignable);
	ioRun.fContext->ExecuteTokens(outHeader.fScope, outHeader.fName, 0, start.Get(), kForStartFlags);
	return !RunHasError(ioRun);
}

bool OpenForEachLoop(MethodExecState& ioRun, ForEachLoop& ioLoop, const ForEachIterated& inIterated)
{
	auto raise = [&](int16_t inError) {
		RaiseLineError(inError, ioRun.fTokens, &ioRun);
		return false;
	};
	if (NextRunToken(ioRun)[0] != TokenOpenParen)
		return raise(kErrorNotAssignable);
	const uBYTE* variable = NextRunToken(ioRun);
	if (variable[0] != TokenProcessVariable && variable[0] != TokenLocalVariable && variable[0] != TokenInterprocessVariable)
		return raise(kErrorNotAssignable);
	ioLoop.fScope = variable[0] == TokenLocalVariable ? 0
		: variable[0] == TokenProcessVariable         ? 1
													  : 2;
	std::memcpy(ioLoop.fName, variable + 2, size_t(variable[2]) + 1);
	if (NextRunToken(ioRun)[0] != TokenSemicolon)
		return raise(kErrorNotAssignable);
	VRefPtr<VJSONObject> object;
	VRefPtr<VJSONArray> array;
	{
		StLanguageValue iterated;
		if (inIterated && inIterated(iterated.Get()))
			SkipArgumentTokens(ioRun);
		else
			EvaluateArgumentTokens(iterated.Get(), ioRun);
		if (RunHasError(ioRun))
			return false;
		if (iterated->fKind == lkCollection && GetCellReference(iterated.Get()))
			array = VRefPtr<VJSONArray>(static_cast<VJSONArray*>(GetCellReference(iterated.Get())));
		else if (iterated->fKind == lkObject && GetCellReference(iterated.Get()))
			object = VRefPtr<VJSONObject>(static_cast<VJSONObject*>(GetCellReference(iterated.Get())));
		else
			return raise(kErrorNotIterable);
	}
	int32_t bounds[2] = { 0, kForEachToEnd };
	for (int32_t& bound : bounds) {
		if (PeekRunToken(ioRun) != TokenSemicolon || RunHasError(ioRun))
			break;
		NextRunToken(ioRun);
		StLanguageValue value;
		EvaluateArgumentTokens(value.Get(), ioRun);
		LanguageValueToLong(value.Get(), &bound, false);
	}
	if (RunHasError(ioRun))
		return false;
	if (PeekRunToken(ioRun) == TokenCloseParen) {
		NextRunToken(ioRun);
		uBYTE clause = NextRunToken(ioRun)[0];
		if ((clause == TokenWhile || clause == TokenUntil) && NextRunToken(ioRun)[0] == TokenOpenParen) {
			ioLoop.fWhileClause = clause == TokenWhile;
			ioLoop.fCondition = CopyParenthesizedTokens(ioRun);
		}
	}
	bool toEnd = bounds[1] == kForEachToEnd;
	VJSONIter* iterator = array ? new VJSONIter(array.Get(), bounds[0], bounds[1], toEnd) : new VJSONIter(object.Get(), bounds[0], bounds[1], toEnd);
	VRefPtr<VJSONObject> holder(new VJSONObject(iterator), false);
	iterator->Release();
	ioLoop.fIterator = VJSONValue(holder.Get());
	ioLoop.fIter = iterator;
	return true;
}

bool StepForEachLoop(MethodExecState& ioRun, ForEachLoop* ioLoop, const ForEachAssign& inAssign, const ForEachClause& inClause, const ForEachAssignElement& inElement)
{
	VJSONIter* iterator = ioLoop ? ioLoop->fIter : nullptr;
	if (!iterator)
		return false;
	auto raise = [&](int16_t inError) {
		if (!RunHasError(ioRun))
			RaiseLineError(inError, ioRun.fTokens, &ioRun);
		return false;
	};
	auto clause = [&] {
		const int value = inClause ? inClause() : kForEachClauseWalked;
		return value == kForEachClauseWalked ? RunCondition(ioRun, ioLoop->fCondition) : value;
	};
	if (ioLoop->fCondition && !ioLoop->fWhileClause && !iterator->IsAtStart()) {
		int value = clause();
		if (value != 0)
			return value == 1 ? false : raise(kErrorBooleanExpected);
	}
	// The element read in place: its cell is made before anything runs that could change the
	// container.
	VJSONValue holder;
	const VJSONValue* next = iterator->PeekValue(holder);
	if (!next)
		return false;
	iterator->Advance();
	if (!inElement || !inElement(*next)) {
		VDBLanguageContext* context = ioRun.fContext;
		StLanguageValue cell;
		bool owned = false;
		SetLanguageValueFromJSON(*next, cell.Get(), context->GetCodeModeFlags(), &owned);
		int32_t result = inAssign ? inAssign(*ioLoop, cell.Get()) : context->ExecuteTokens(ioLoop->fScope, ioLoop->fName, 0, cell.Get(), kForEachFlags);
		if (!owned)
			cell->fKind = lkUndefined; // a view of the JSON value's storage
		if (result == kLvWrongKind) {
			RaiseLineError(kErrorWrongKind, ioRun.fTokens, &ioRun);
			return false;
		}
	}
	if (ioLoop->fCondition && ioLoop->fWhileClause) {
		int value = clause();
		if (value != 1)
			return value == 0 ? false : raise(kErrorBooleanExpected);
	}
	return true;
}

const uBYTE* ForEachLoopName(const ForEachLoop& inLoop, uBYTE* outScope)
{
	*outScope = inLoop.fScope;
	return inLoop.fName;
}

VJSONIter* ForEachLoopPlainIterator(const ForEachLoop& inLoop)
{
	return inLoop.fCondition ? nullptr : inLoop.fIter;
}

// --- The statement loop

namespace {

class StatementLoop {
public:
	explicit StatementLoop(MethodExecState& ioRun)
		: fRun(ioRun)
		, fContext(ioRun.fContext)
		, fEffective(GetEffectiveLanguageContext(ioRun.fContext))
		, fYieldPacer(ioRun.fInterpreted ? ioRun.fInterpreted->GetYieldPacer() : fOwnPacer)
	{
	}

	~StatementLoop() { fRun.fDecodedLine = nullptr; }
	StatementLoop(const StatementLoop&) = delete;
	StatementLoop& operator=(const StatementLoop&) = delete;

	void Run(int32_t inFirstLine = 1);
	// Opens the loops a compiled run had open when it handed over.
	void SeedLoops(OpenLoop* ioLoops, size_t inCount);

private:
	MemHandle Line(int32_t inNumber) const { return fRun.GetLineTokens(inNumber); }
	static uBYTE FirstKind(MemHandle inLine)
	{
		int16_t offset = 0;
		return NextTokenInPlace(inLine, offset)[0];
	}
	// The statement kind of a line, read once per run: scans read the kinds of many lines.
	uBYTE KindOf(int32_t inLine) const { return inLine >= 1 && inLine <= int32_t(fKinds.size()) ? fKinds[size_t(inLine - 1)] : uBYTE(TokenEnd); }
	bool HasError() const { return fEffective->PeekLanguageErrorCode() != 0; }
	void RaiseError(int16_t inNumber) { RaiseLineError(inNumber, fRun.fTokens, &fRun); }

	// Evaluates the current line as a condition: 1 true, 0 false, -1 not a boolean, -2 empty.
	int ConditionOf(MemHandle inLine);
	int BooleanOf(const LanguageValue& inValue);

	int32_t ScanForEnd(int32_t inFrom, uBYTE inOpen, uBYTE inClose) const { return ScanBlockEnd(fKinds, inFrom, inOpen, inClose); }
	// The innermost loop, which the loop end of inOpen's kind closes; null, and the run ends,
	// when no loop is open; null with an error when the innermost loop is of another kind
	// (going back to it would reopen it on every turn).
	LoopRecord* InnermostLoop(uBYTE inOpen)
	{
		if (fLoops.empty()) {
			fNext = 0;
			return nullptr;
		}
		if (fLoops.back().fOpen != inOpen) {
			RaiseError(kErrorLoopEndMismatch);
			return nullptr;
		}
		return &fLoops.back();
	}
	LoopRecord& PushLoop(uBYTE inOpen, int32_t inReturnLine)
	{
		fLoops.emplace_back();
		LoopRecord& record = fLoops.back();
		record.fOpen = inOpen;
		record.fReturnLine = inReturnLine;
		return record;
	}
	// Goes on at the loop's end line, which runs the first pass; a loop without an end raises
	// inError before any line of its body runs.
	void GoToLoopEnd(int32_t inHeader, uBYTE inOpen, uBYTE inClose, int16_t inError)
	{
		int32_t end = ScanForEnd(inHeader + 1, inOpen, inClose);
		if (end == 0)
			RaiseError(inError);
		fNext = end;
	}
	int32_t ScanCaseOf(int32_t inFrom);
	int32_t ScanAfterBranch(int32_t inFrom) const;

	void Execute(uBYTE inKind);
	__attribute__((noinline)) void DoWhile();
	__attribute__((noinline)) void DoUntil();
	__attribute__((noinline)) void DoFor();
	__attribute__((noinline)) void DoEndFor();
	__attribute__((noinline)) void DoForEach();
	__attribute__((noinline)) void DoEndForEach();
	__attribute__((noinline)) void DoUse();
	__attribute__((noinline)) void DoEndUse();
	__attribute__((noinline)) void StartSQLText();
	__attribute__((noinline)) void AppendSQLText();
	__attribute__((noinline)) void FlushSQLText();
	__attribute__((noinline)) void RunSQLCommand(bool inStart);
	void RunFormulaAsStatement(VQzFormulaBuilder& inBuilder);

	void PopLoop()
	{
		if (!fLoops.empty())
			fLoops.pop_back();
	}
	// Reads the next raw token of the current line (keywords are not skipped).
	const uBYTE* NextRaw()
	{
		int16_t offset = int16_t(fRun.fReadOffset);
		const uBYTE* token = NextTokenInPlace(fRun.fTokens, offset);
		fRun.fReadOffset = uint16_t(offset);
		return token;
	}
	const uBYTE* PeekRaw() const
	{
		int16_t offset = int16_t(fRun.fReadOffset);
		return NextTokenInPlace(fRun.fTokens, offset);
	}

	MethodExecState& fRun;
	VDBLanguageContext* fContext;
	VDBLanguageContext* fEffective; // holds the process's error code
	std::vector<uBYTE> fKinds;
	std::vector<DecodedTokens> fDecodedLines; // the reads of each line, kept across its runs
	std::vector<LoopRecord> fLoops;
	int32_t fNext = 0; // the line the statement chose
	int32_t fFailedLine = 0; // a line other than the current one where the error was raised
	int32_t fResumeCaseScan = 0; // after a Case branch failed: where its scan goes on
	VQzFormulaBuilder fSQL;
	bool fSQLFirstLine = true;
	VYieldPacer fOwnPacer; // without an interpreted context to pace the process's runs
	VYieldPacer& fYieldPacer;
};

// --- Conditions and branches

int StatementLoop::BooleanOf(const LanguageValue& inValue)
{
	if (inValue.fKind == lkBoolean)
		return inValue.fPayload[0] != 0 ? 1 : 0;
	return inValue.fKind == lkUndefined ? -2 : -1;
}

int StatementLoop::ConditionOf(MemHandle inLine)
{
	EvaluateCondition(fRun, inLine, false, &fRun.fResult);
	return BooleanOf(fRun.fResult);
}

int32_t StatementLoop::ScanCaseOf(int32_t inFrom)
{
	int32_t depth = 0;
	for (int32_t line = inFrom; line <= fRun.fLineCount; ++line) {
		switch (KindOf(line)) {
			case TokenIf:
			case TokenCaseOf:
				++depth;
				break;
			case TokenEndIf:
				if (depth > 0)
					--depth;
				break;
			case TokenElse:
				if (depth == 0)
					return line + 1;
				break;
			case TokenCaseBranch:
				if (depth == 0) {
					MemHandle branch = Line(line);
					int value = ConditionOf(branch);
					CheckStopAfterStatement(fRun);
					if (value == 1)
						return line + 1;
					if (value == -1 && !HasError())
						RaiseLineError(kErrorBooleanExpected, branch, &fRun);
					if (HasError()) {
						// The branch failed on its own line; its body does not run. When an
						// error method goes on, the scan resumes after this branch, as a
						// failed If goes on with its Else.
						fFailedLine = line;
						fResumeCaseScan = line + 1;
						return 0;
					}
				}
				break;
			case TokenEndCase:
				if (depth == 0)
					return line + 1;
				--depth;
				break;
			default:
				break;
		}
	}
	return 0;
}

int32_t StatementLoop::ScanAfterBranch(int32_t inFrom) const
{
	int32_t end = ScanForEnd(inFrom, TokenCaseOf, TokenEndCase);
	return end ? end + 1 : 0;
}

// --- Running lines

void StatementLoop::SeedLoops(OpenLoop* ioLoops, size_t inCount)
{
	const OpenLoop* inLoops = ioLoops;
	for (size_t i = 0; i < inCount; ++i) {
		LoopRecord& record = fLoops.emplace_back();
		record.fOpen = inLoops[i].fOpen;
		record.fReturnLine = inLoops[i].fReturnLine;
		record.fScope = inLoops[i].fScope;
		if (inLoops[i].fName)
			std::memcpy(record.fName, inLoops[i].fName, size_t(inLoops[i].fName[0]) + 1);
		record.fStarted = inLoops[i].fStarted;
		record.fStep = inLoops[i].fStep;
		record.fEnd = inLoops[i].fEnd;
		record.fForEach = std::move(ioLoops[i].fForEach);
	}
}

void StatementLoop::Run(int32_t inFirstLine)
{
	const int32_t count = fRun.fLineCount;
	fKinds.resize(size_t(count));
	fDecodedLines.resize(size_t(count));
	for (int32_t line = 1; line <= count; ++line)
		fKinds[size_t(line - 1)] = FirstKind(Line(line));
	fRun.fLine = inFirstLine;
	while (true) {
		if (fYieldPacer.Due())
			fContext->YieldPoint();
		calcblock* frame = fRun.fFrame;
		if (frame)
			frame->SetStopRequested(false);
		int32_t current = fRun.fLine;
		fRun.fTokens = Line(current);
		fRun.fDecodedLine = &fDecodedLines[size_t(current - 1)];
		fRun.fReadOffset = 0;
		NextRaw();
		uBYTE kind = KindOf(current);
		fNext = current + 1;
		fFailedLine = 0;
		fResumeCaseScan = 0;
		if (!HasError())
			Execute(kind);
		int16_t code = fEffective->PeekLanguageErrorCode();
		while (code != 0) {
			// Inside the error method errors are not caught, so a failing one cannot loop.
			bool handled = RunErrorMethodAfterLine(fRun, fFailedLine != 0 ? fFailedLine : current, code);
			code = fEffective->PeekLanguageErrorCode();
			if (code != 0 || !handled || fResumeCaseScan == 0)
				break;
			// A Case of whose branch failed tests its next branches.
			int32_t from = fResumeCaseScan;
			fFailedLine = 0;
			fResumeCaseScan = 0;
			fRun.fTokens = Line(current);
			fNext = ScanCaseOf(from);
			code = fEffective->PeekLanguageErrorCode();
		}
		fRun.fLine = fNext;
		if (fNext <= 0 || fNext > count || HasError())
			break;
	}
	fLoops.clear();
}

void StatementLoop::Execute(uBYTE inKind)
{
	const int32_t current = fRun.fLine;
	switch (inKind) {
		case TokenEnd:
		case TokenEndIf:
		case TokenEndCase:
		case TokenComment:
			break;
		case TokenWhile: {
			int value = ConditionOf(fRun.fTokens);
			CheckStopAfterStatement(fRun);
			if (value == 1) {
				PushLoop(TokenWhile, current);
				break;
			}
			if (value != 0 && !HasError())
				RaiseError(kErrorBooleanExpected);
			int32_t end = ScanForEnd(current + 1, TokenWhile, TokenEndWhile);
			fNext = end ? end + 1 : 0;
			break;
		}
		case TokenEndWhile:
			if (LoopRecord* loop = InnermostLoop(TokenWhile)) {
				fNext = loop->fReturnLine;
				PopLoop();
			}
			break;
		case TokenIf: {
			int value = ConditionOf(fRun.fTokens);
			CheckStopAfterStatement(fRun);
			if (value == 1)
				break;
			if (value == -1 && !HasError())
				RaiseError(kErrorBooleanExpected);
			fNext = ScanIfFalse(fKinds, current + 1);
			break;
		}
		case TokenElse:
			fNext = ScanElse(fKinds, current + 1);
			break;
		case TokenCaseOf:
			fNext = ScanCaseOf(current + 1);
			break;
		case TokenCaseBranch:
			fNext = ScanAfterBranch(current + 1);
			break;
		case TokenFor:
			DoFor();
			break;
		case TokenEndFor:
			DoEndFor();
			break;
		case TokenRepeat:
			// A Repeat without its Until fails before any line of its body runs.
			if (ScanForEnd(current + 1, TokenRepeat, TokenUntil) == 0) {
				RaiseError(kErrorNoUntil);
				break;
			}
			PushLoop(TokenRepeat, current);
			break;
		case TokenUntil:
			DoUntil();
			break;
		case TokenSqlBegin:
			RunSQLCommand(true);
			StartSQLText();
			fSQLFirstLine = true;
			break;
		case TokenSqlText:
			AppendSQLText();
			break;
		case TokenSqlEnd:
			FlushSQLText();
			RunSQLCommand(false);
			break;
		case TokenForEach:
			DoForEach();
			break;
		case TokenEndForEach:
			DoEndForEach();
			break;
		case TokenUse:
			DoUse();
			break;
		case TokenEndUse:
			DoEndUse();
			break;
		default: {
			EvaluateCondition(fRun, fRun.fTokens, true, nullptr);
			CheckStopAfterStatement(fRun);
			break;
		}
	}
}

// --- Loops

void StatementLoop::DoUntil()
{
	if (!InnermostLoop(TokenRepeat))
		return;
	int value = ConditionOf(fRun.fTokens);
	CheckStopAfterStatement(fRun);
	if (value == 0) {
		// Again from the line after Repeat: the record stays.
		fNext = fLoops.back().fReturnLine + 1;
		return;
	}
	if (value != 1 && !HasError())
		RaiseError(kErrorBooleanExpected);
	PopLoop();
}

void StatementLoop::DoFor()
{
	const int32_t current = fRun.fLine;
	ForHeader header;
	if (!OpenForLoop(fRun, header)) {
		// A refused header opens no loop: an error method goes on after its End for.
		int32_t end = ScanForEnd(current + 1, TokenFor, TokenEndFor);
		fNext = end ? end + 1 : 0;
		return;
	}
	LoopRecord& record = PushLoop(TokenFor, current + 1);
	record.fScope = header.fScope;
	std::memcpy(record.fName, header.fName, sizeof(record.fName));
	record.fEnd = header.fEnd;
	record.fStep = header.fStep;
	GoToLoopEnd(current, TokenFor, TokenEndFor, kErrorNoEndFor);
}

void StatementLoop::DoEndFor()
{
	LoopRecord* loop = InnermostLoop(TokenFor);
	if (!loop)
		return;
	LoopRecord& record = *loop;
	LanguageValue value; // a view of the variable's value: never freed here
	value.fKind = lkUndefined;
	bool declared = false;
	fContext->EvaluateTokens(record.fScope, record.fName, 0, value, declared);
	if (!IsLoopNumber(value.fKind)) {
		// The body made the variable something that cannot be stepped.
		RaiseError(kErrorWrongKind);
		return;
	}
	if (record.fStarted) {
		// The step is added in the variable's own kind; a value the kind cannot hold is past
		// any end. A step of 0 (or one the kind rounds to 0) leaves the variable to the body.
		bool beyond = false;
		switch (value.fKind) {
			case lkReal: {
				double next = CellGet<double>(&value, kValueOffset);
				operators::CombineReals(next, record.fStep, OpPlus);
				CellSet<double>(&value, kValueOffset, next);
				break;
			}
			case lkInteger:
			case lkLongInteger:
			case lkTime: {
				const int64_t step = IntegerStep(record.fStep, 2147483647.0, true);
				if (step == 0)
					break; // a step of 0 leaves the moving to the body
				int64_t next = 0;
				if (value.fKind == lkInteger) {
					beyond = !operators::StepWhole(CellGet<int16_t>(&value, kValueOffset), step, 32767, next);
					CellSet<int16_t>(&value, kValueOffset, int16_t(beyond ? 0 : next));
				} else {
					beyond = !operators::StepWhole(CellGet<int32_t>(&value, kValueOffset), step, 2147483647, next);
					CellSet<int32_t>(&value, kValueOffset, int32_t(beyond ? 0 : next));
				}
				break;
			}
			default: {
				const int64_t step = IntegerStep(record.fStep, 9.2e18, false);
				if (step == 0)
					break; // a step of 0 leaves the moving to the body
				int64_t next = 0;
				beyond = !operators::StepWhole(CellGet<int64_t>(&value, kValueOffset), step, INT64_MAX, next);
				CellSet<int64_t>(&value, kValueOffset, next);
				break;
			}
		}
		if (beyond) {
			PopLoop();
			return;
		}
		fContext->ExecuteTokens(record.fScope, record.fName, 0, value, kForStepFlags);
		if (HasError())
			return;
	} else {
		record.fStarted = true;
	}
	double current = 0;
	LanguageValueToReal(value, &current, false);
	if (operators::ForGoesOn(current, record.fEnd, record.fStep)) {
		fNext = record.fReturnLine;
		return;
	}
	PopLoop();
}

void StatementLoop::DoForEach()
{
	const int32_t current = fRun.fLine;
	LoopRecord& record = PushLoop(TokenForEach, current + 1);
	// A header that fails leaves its loop open with nothing to iterate: an error method goes
	// on with the body once, and its End for each closes the loop.
	record.fForEach = NewForEachLoop();
	if (OpenForEachLoop(fRun, *record.fForEach))
		GoToLoopEnd(current, TokenForEach, TokenEndForEach, kErrorNoEndForEach);
}

void StatementLoop::DoEndForEach()
{
	if (!InnermostLoop(TokenForEach))
		return;
	if (StepForEachLoop(fRun, fLoops.back().fForEach.get(), nullptr)) {
		fNext = fLoops.back().fReturnLine;
		return;
	}
	PopLoop();
}

void StatementLoop::DoUse()
{
	StLanguageValue value;
	EvaluateCondition(fRun, fRun.fTokens, false, &value.Get());
	if (HasError())
		return;
	VJSONValue used;
	if (value->fKind == lkObject || value->fKind == lkCollection)
		LanguageValueToJSON(value.Get(), used, 0);
	if (!UseJSONValue(used)) {
		RaiseError(kErrorNotShared);
		return;
	}
	PushLoop(TokenUse, fNext).fUsed = std::move(used);
}

void StatementLoop::DoEndUse()
{
	if (fLoops.empty() || fLoops.back().fUsed.IsUndefined()) {
		RaiseError(kErrorEndUseWithoutUse);
		return;
	}
	PopLoop();
}

// --- SQL blocks

void StatementLoop::StartSQLText()
{
	fSQL.Clear();
	fSQL.AppendCommandToken(kCommandSqlExecute);
	fSQL.AppendSimpleToken(TokenOpenParen);
}

void StatementLoop::AppendSQLText()
{
	// Each line's text goes in as text literals, never as code.
	if (!fSQLFirstLine) {
		fSQL.AppendTextLiteral(VString("\r"));
		fSQL.AppendOperatorToken(OpPlus);
	}
	fSQLFirstLine = false;
	int16_t offset = 0;
	TokenRecord token;
	while (ReadNextToken(fRun.fTokens, token, offset) == 0 && token.Kind() != TokenEnd) {
		if (token.Kind() != TokenSqlText)
			continue;
		VString text;
		ConvertFromPascalUTF8(token.PascalAt(4), text);
		fSQL.AppendTextLiteral(text);
		fSQL.AppendOperatorToken(OpPlus);
	}
}

void StatementLoop::FlushSQLText()
{
	if (fSQL.GetLength() == 0)
		return;
	fSQL.AppendTextLiteral(VString());
	fSQL.AppendSimpleToken(TokenCloseParen);
	RunFormulaAsStatement(fSQL);
	fSQL.Clear();
}

void StatementLoop::RunSQLCommand(bool inStart)
{
	VQzFormulaBuilder builder;
	builder.AppendCommandToken(inStart ? kCommandSqlBlockBegin : kCommandSqlBlockEnd);
	RunFormulaAsStatement(builder);
}

void StatementLoop::RunFormulaAsStatement(VQzFormulaBuilder& inBuilder)
{
	MemHandle formula = inBuilder.MakeFormulaHandle();
	if (!formula) {
		RaiseError(kErrorMemoryFull);
		return;
	}
	EvaluateCondition(fRun, formula, true, nullptr);
	DisposeMemHandle(formula);
}

// --- Arguments of statements

// Walks the tokens from the run's read offset to the first ";" or ")" at depth 0
// (inStopAtSemicolon) or to the ")" closing the open parenthesis, handing each to inEach
// (false stops the walk and fails it); the read offset then stands past them.
template <class Each>
bool WalkArgumentTokens(MethodExecState& ioRun, bool inStopAtSemicolon, bool inSkipClose, Each&& inEach)
{
	int32_t depth = 0;
	int16_t offset = int16_t(ioRun.fReadOffset);
	TokenRecord token;
	while (true) {
		int16_t before = offset;
		if (ReadNextToken(ioRun.fTokens, token, offset) != 0 || token.Kind() == TokenEnd) {
			offset = before;
			break;
		}
		uBYTE kind = token.Kind();
		bool opens = kind == TokenOpenParen || kind == TokenOpenBrace || kind == TokenOpenBracket || kind == TokenOpenCharIndex;
		bool closes = kind == TokenCloseParen || kind == TokenCloseBrace || kind == TokenCloseBracket || kind == TokenCloseCharIndex;
		if (depth == 0 && ((kind == TokenSemicolon && inStopAtSemicolon) || kind == TokenCloseParen)) {
			if (!inSkipClose)
				offset = before;
			break;
		}
		if (opens)
			++depth;
		else if (closes && depth > 0)
			--depth;
		if (!inEach(token))
			return false;
	}
	ioRun.fReadOffset = uint16_t(offset);
	return true;
}

// Copies the tokens of the argument WalkArgumentTokens walks; reals go through the in-memory
// form and back.
MemHandle CopyArgument(MethodExecState& ioRun, bool inStopAtSemicolon, bool inSkipClose)
{
	VQzFormulaBuilder builder;
	if (!WalkArgumentTokens(ioRun, inStopAtSemicolon, inSkipClose, [&](const TokenRecord& inToken) { return builder.AppendToken(inToken); }))
		return nullptr;
	return builder.MakeFormulaHandle();
}

// Moves the read offset past the argument EvaluateArgumentTokens would evaluate.
void SkipArgumentTokens(MethodExecState& ioRun)
{
	WalkArgumentTokens(ioRun, true, false, [](const TokenRecord&) { return true; });
}

} // namespace

void EvaluateCondition(MethodExecState& ioRun, MemHandle inLine, bool inExecuteOnly, LanguageValue* outResult)
{
	if (outResult)
		ClearLanguageValue(*outResult);
	calculLink cursor(ioRun, inLine, inLine == ioRun.fTokens ? ioRun.fDecodedLine : nullptr);
	cursor.Run(inExecuteOnly ? nullptr : outResult);
}

void EvaluateArgumentTokens(LanguageValue& outResult, MethodExecState& ioRun)
{
	ClearLanguageValue(outResult);
	MemHandle formula = CopyArgument(ioRun, true, false);
	if (!formula) {
		RaiseLineError(kErrorMemoryFull, ioRun.fTokens, &ioRun);
		return;
	}
	EvaluateCondition(ioRun, formula, false, &outResult);
	DisposeMemHandle(formula);
}

MemHandle CopyParenthesizedTokens(MethodExecState& ioRun)
{
	return CopyArgument(ioRun, false, true);
}

void CheckStopAfterStatement(MethodExecState& ioRun)
{
	VDBLanguageContext* context = ioRun.fContext;
	if (context->IsAborting()) {
		SetLanguageErrorCode(context, kErrorAborted);
		return;
	}
	calcblock* frame = ioRun.fFrame;
	if (frame && frame->IsStopRequested()) {
		frame->SetStopRequested(false);
		SetLanguageErrorCode(context, kErrorStopRequested);
	}
}

// --- Whole methods

int16_t ExecuteMethodLines(MethodExecState& ioRun)
{
	VDBLanguageContext* context = ioRun.fContext;
	SetLanguageErrorCode(context, 0);
	// Compiled methods run their operations; the others (and compiled runs that hand over)
	// the token walk below.
	if (RunCompiledMethod(ioRun))
		return context->PeekLanguageErrorCode();
	return WalkMethodLines(ioRun);
}

int16_t WalkMethodLines(MethodExecState& ioRun)
{
	VDBLanguageContext* context = ioRun.fContext;
	if (ioRun.fLineCount >= 1) {
		// On the heap: a method that calls another keeps its loop's state during the call.
		auto loop = std::make_unique<StatementLoop>(ioRun);
		loop->Run();
	}
	return context->PeekLanguageErrorCode();
}

void ContinueMethodLines(MethodExecState& ioRun, int32_t inLine, OpenLoop* ioLoops, size_t inCount)
{
	if (inLine < 1 || inLine > ioRun.fLineCount)
		return;
	StatementLoop loop(ioRun);
	loop.SeedLoops(ioLoops, inCount);
	loop.Run(inLine);
}

bool RunErrorMethodAfterLine(MethodExecState& ioRun, int32_t inLine, int16_t inCode)
{
	VDBLanguageContext* context = ioRun.fContext;
	VQzDatabase* database = context->GetCatchErrors() != 0 && !context->IsAborting() ? context->GetDatabase() : nullptr;
	if (database) {
		ioRun.fLine = inLine;
		database->RunErrorMethod(context, inCode);
		SetLanguageErrorCode(context, 0);
	}
	CheckStopAfterStatement(ioRun);
	return database != nullptr;
}

// --- Scans over line kinds

int32_t ScanBlockEnd(const std::vector<uBYTE>& inKinds, int32_t inFrom, uBYTE inOpen, uBYTE inClose)
{
	int32_t depth = 0;
	for (int32_t line = inFrom; line <= int32_t(inKinds.size()); ++line) {
		uBYTE kind = inKinds[size_t(line - 1)];
		if (kind == inOpen)
			++depth;
		else if (kind == inClose && depth-- == 0)
			return line;
	}
	return 0;
}

int32_t ScanIfFalse(const std::vector<uBYTE>& inKinds, int32_t inFrom)
{
	int32_t depth = 0;
	for (int32_t line = inFrom; line <= int32_t(inKinds.size()); ++line) {
		switch (inKinds[size_t(line - 1)]) {
			case TokenIf:
			case TokenCaseOf:
				++depth;
				break;
			case TokenElse:
				if (depth == 0)
					return line + 1;
				break;
			case TokenEndIf:
				if (depth == 0)
					return line + 1;
				--depth;
				break;
			case TokenEndCase:
				if (depth > 0)
					--depth;
				break;
			default:
				break;
		}
	}
	return 0;
}

int32_t ScanElse(const std::vector<uBYTE>& inKinds, int32_t inFrom)
{
	int32_t depth = 0;
	for (int32_t line = inFrom; line <= int32_t(inKinds.size()); ++line) {
		switch (inKinds[size_t(line - 1)]) {
			case TokenIf:
			case TokenCaseOf:
				++depth;
				break;
			case TokenEndIf:
			case TokenEndCase:
				if (depth == 0)
					return line + 1;
				--depth;
				break;
			default:
				break;
		}
	}
	return 0;
}
