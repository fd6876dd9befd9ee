// Commands that run text and methods as code, and the small value commands that go with
// them: formulas, methods by name (a built-in command by number too), the running method's
// name, command names, pointer resolution, the abort, choosing among values, typed
// assignment and the ordered array search.

#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/CommandByNumber.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/FormulaFilter.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "values/VQzPointer.h"
#include "language/objects/VQzVariables.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorContext.h"
#include "runtime/errors/ErrorRaisers.h"

#include <vector>

using namespace ulmo;

namespace {

constexpr uint8_t kStarMarker = 3;
constexpr uint8_t kDescendingMarker = 4;
constexpr uint8_t kAscendingMarker = 5;

bool IsStarParameter(const CommandCallBlock& inBlock, int32_t inNumber)
{
	uint8_t marker = 0;
	return GetParamMarker(inBlock, inNumber, &marker) && marker == kStarMarker;
}

// The code the run of a callee ended with, while it is still the process's error and nothing
// waits to be reported (the callee's own errors were reported where they arose; the stack
// check reports none), is raised again for the command: the check after the command would
// clear it and the caller carry on as if the call had worked.
void RaiseCalleeFailure(CommandCallBlock& ioBlock, int16_t inCode)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (inCode == 0 || !context || context->IsAborting() || context->PeekLanguageErrorCode() != inCode)
		return;
	VErrorTaskContext* task = VErrorTaskContext::GetCurrent();
	VErrorContext* errors = task ? task->GetContext() : nullptr;
	if (errors && !errors->IsEmpty())
		return;
	RaiseCommandError(inCode, ioBlock);
}

// --- Formulas

void FormulaExecute(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || !ioBlock.frame || HasPendingLanguageError(ioBlock))
		return;
	// The process's cache parses a text once; without one the text is parsed each time.
	if (MemHandle cached = context->GetCachedFormula(nullptr, text)) {
		RaiseCalleeFailure(ioBlock, context->EvaluateFormula(*ioBlock.frame, cached, nullptr));
		return;
	}
	MemHandle tokens = ParseFormulaText(nullptr, text, context->GetDatabase(), false, 0);
	if (!tokens)
		return;
	int16_t code = context->EvaluateFormula(*ioBlock.frame, tokens, nullptr);
	DisposeMemHandle(tokens);
	RaiseCalleeFailure(ioBlock, code);
}

// --- Methods by name

// The values of the parameters after inFirst in a handle of value cells, cell 0 for the
// result. A variable passed goes as its value: the callee cannot write it back.
class StParameterCells {
public:
	StParameterCells(CommandCallBlock& ioBlock, int32_t inFirst)
	{
		fCount = ioBlock.count > inFirst ? ioBlock.count - inFirst : 0;
		fHandle = NewMemHandle(int32_t(sizeof(LanguageValue)) * (fCount + 1));
		if (!fHandle)
			return;
		for (int32_t n = 0; n <= fCount; ++n) {
			LanguageValue& cell = Cell(n);
			cell.fKind = lkUndefined;
			cell.fMode = 0;
			if (n == 0)
				continue;
			GetParamValue(ioBlock, inFirst + n, cell);
		}
	}
	~StParameterCells()
	{
		if (!fHandle)
			return;
		for (int32_t n = 0; n <= fCount; ++n)
			ClearLanguageValue(Cell(n));
		DisposeMemHandle(fHandle);
	}
	StParameterCells(const StParameterCells&) = delete;
	StParameterCells& operator=(const StParameterCells&) = delete;

	bool IsValid() const { return fHandle != nullptr; }
	int32_t Count() const { return fCount; }
	LanguageValue& Cell(int32_t inIndex) { return reinterpret_cast<LanguageValue*>(*fHandle)[inIndex]; }
	LanguageValue** Handle() { return reinterpret_cast<LanguageValue**>(fHandle); }

private:
	MemHandle fHandle = nullptr;
	int32_t fCount = 0;
};

// ":C" and a decimal number; 0 for any other name.
int32_t CommandNumberOfName(const VString& inName)
{
	if (inName.GetLength() < 3 || inName[0] != ':' || inName[1] != 'C')
		return 0;
	int32_t number = 0;
	for (VIndex i = 2; i < inName.GetLength(); ++i) {
		UniChar c = inName[i];
		if (c < '0' || c > '9' || number > 100000)
			return 0;
		number = number * 10 + (c - '0');
	}
	return number;
}

int16_t ExecuteCommandByNumber(CommandCallBlock& ioBlock, int32_t inCommand, StParameterCells& ioCells, LanguageValue& outResult)
{
	const int16_t code = RunCommandInFrame(*ioBlock.frame, inCommand, ioCells.Count(), ioCells.Handle(), &outResult);
	if (code == kErrorUnknownCommand)
		RaiseCommandError(kErrorUnknownCommand, ioBlock);
	return code;
}

// Runs the method named inName with the parameters after inFirst (the result parameter, or
// `*` for none). The method's result code; -108 when memory is short.
int16_t ExecuteMethodByNameWithParams(CommandCallBlock& ioBlock, const VString& inName, int32_t inFirst)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || !ioBlock.frame)
		return kErrorUnavailable;
	StParameterCells cells(ioBlock, inFirst);
	if (!cells.IsValid())
		return kErrorMemoryFull;
	int16_t code;
	if (int32_t command = CommandNumberOfName(inName)) {
		code = ExecuteCommandByNumber(ioBlock, command, cells, cells.Cell(0));
	} else {
		calcblock* frame = ioBlock.frame;
		code = context->ExecuteMethodByName(inName, cells.Count(), cells.Handle(), frame->GetDefaultTable(), frame->GetHostData(), frame->GetDefaultTableNumber(), frame->GetCallerValue());
	}
	if (code == 0 && cells.Cell(0).fKind != lkUndefined && inFirst <= ioBlock.count && !IsStarParameter(ioBlock, inFirst)) {
		if (VDataSource* result = GetParamDataSource(ioBlock, inFirst, false)) {
			ReportDataSourceError(ioBlock.frame, result->SetValue(cells.Cell(0), int32_t(VDataSource::kNotify | VDataSource::kHandOver)), lkUndefined);
			result->Release();
		}
	}
	return code;
}

void MethodExecute(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	int16_t code = ExecuteMethodByNameWithParams(ioBlock, name, 2);
	SetSuccessFlag(ioBlock, code == 0);
	RaiseCalleeFailure(ioBlock, code);
}

// Forms do not run yet: there is no subform object to run the method in.
void SubformMethodExecute(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
}

// --- The running code

void MethodCurrentName(CommandCallBlock& ioBlock)
{
	VString name;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (context) {
		int32_t line = 0;
		VRefPtr<VCodeDescriptor> descriptor(context->GetCurrentMethodDescriptor(&line), false);
		if (descriptor)
			descriptor->GetName(name, !IsStarParameter(ioBlock, 1));
	}
	SetResultString(ioBlock, name);
}

void CommandNameGet(CommandCallBlock& ioBlock)
{
	int32_t number = GetParamLong(ioBlock, 1);
	const VLegacyLanguage& catalogue = GetLanguageCatalogue();
	if (number < 1 || number > catalogue.GetRecordCount() || !catalogue.GetCommand(number)) {
		SetResultString(ioBlock, VString());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	const VQzLanguageCommand* command = catalogue.GetCommand(number);
	int32_t flags = command->GetFlags();
	VString name, theme;
	int32_t preemptive = 0;
	if ((flags & kCommandEmpty) == 0) {
		if ((flags & kCommandInternal) == 0)
			name = command->GetName();
		preemptive = (flags & kCommandPreemptive) != 0 ? 1 : 0;
		const auto& themes = catalogue.GetThemeNames();
		if (command->GetTheme() >= 1 && size_t(command->GetTheme()) <= themes.size())
			theme = themes[size_t(command->GetTheme() - 1)];
	}
	SetResultString(ioBlock, name);
	if (ioBlock.count >= 2)
		SetParamLong(ioBlock, 2, preemptive);
	if (ioBlock.count >= 3)
		SetParamString(ioBlock, 3, theme);
	SetSuccessFlag(ioBlock, 1);
}

void ExecutionAbort(CommandCallBlock& ioBlock)
{
	if (VDBLanguageContext* context = GetCommandContext(ioBlock))
		context->BeginAbort(false);
}

// Interpreted code: the pending debugger window shows and stepping stops.
void DebuggerTraceStop(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || context->IsDatabaseCompiled())
		return;
	context->ShowPendingDebugger();
	context->ClearDebugBreakRequest();
}

void PointerResolve(CommandCallBlock& ioBlock)
{
	VQzPointer* pointer = nullptr;
	GetParamPointer(ioBlock, 1, pointer);
	VRefPtr<VQzPointer> held(pointer, false);
	VString name;
	int32_t first = 0, second = 0;
	if (pointer && pointer->IsVariable()) {
		uint8_t scope = kProcessScope;
		uint32_t owner = 0;
		VString variable;
		if (pointer->Resolve(GetCommandContext(ioBlock), &scope, variable, &first, &second, &owner)) {
			if (scope == kLocalScope && (variable.IsEmpty() || variable[0] != '$'))
				name = VString("$");
			else if (scope == kInterprocessScope && (variable.GetLength() < 2 || variable[0] != '<' || variable[1] != '>'))
				name = VString("<>");
			name += variable;
		} else {
			first = second = -1;
		}
	} else if (pointer) {
		first = pointer->GetTable();
		second = pointer->GetField();
	}
	SetParamString(ioBlock, 2, name);
	SetParamLong(ioBlock, 3, first);
	SetParamLong(ioBlock, 4, second);
}

// --- Values

void ValueChoose(CommandCallBlock& ioBlock)
{
	if (ioBlock.count < 1)
		return;
	int32_t index;
	if (GetParamKind(ioBlock, 1) == lkBoolean)
		index = GetParamBoolean(ioBlock, 1) ? 2 : 3;
	else
		index = GetParamLong(ioBlock, 1) + 2;
	if (HasPendingLanguageError(ioBlock))
		return;
	const LanguageValue* chosen = nullptr;
	bool empty = false;
	if (index >= 2 && index <= ioBlock.count)
		chosen = ioBlock.params[index - 1];
	else if (ioBlock.count >= 2) {
		chosen = ioBlock.params[1];
		empty = true;
	}
	if (!chosen || IsReferenceCell(*chosen))
		return;
	ClearLanguageValue(*ioBlock.result);
	ioBlock.result->fKind = lkUndefined;
	int32_t err;
	if (empty) {
		int32_t width = chosen->fKind == lkFixedPascalText ? CellGet<int16_t>(chosen, kFixedWidthOffset) : 0;
		err = InitLanguageValue(chosen->fKind, width, *ioBlock.result);
	} else {
		err = AssignLanguageValue(*chosen, *ioBlock.result) ? kDsOK : kDsNoMemory;
	}
	ReportDataSourceError(ioBlock.frame, err, lkUndefined);
}

void ValueToBoolean(CommandCallBlock& ioBlock)
{
	StParamValue value(ioBlock, 1);
	const LanguageValue& cell = value.Get();
	bool truth = false;
	switch (cell.fKind) {
		case lkReal: truth = CellGet<double>(&cell, kValueOffset) != 0; break;
		case lkInteger: truth = CellGet<int16_t>(&cell, kValueOffset) != 0; break;
		case lkLongInteger: truth = CellGet<int32_t>(&cell, kValueOffset) != 0; break;
		case lkInt64: truth = CellGet<int64_t>(&cell, kValueOffset) != 0; break;
		case lkBoolean: truth = cell.fPayload[0] != 0; break;
		default: break;
	}
	SetResultBoolean(ioBlock, truth);
}

void ValueNull(CommandCallBlock& ioBlock)
{
	ClearLanguageValue(*ioBlock.result);
	ioBlock.result->fKind = lkNull;
}

// The variable takes the value in its own kind; an undefined one takes the value's kind.
void VariableTypedAssign(CommandCallBlock& ioBlock)
{
	VDataSource* source = GetParamDataSource(ioBlock, 1, false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkUndefined);
		return;
	}
	StLanguageValue value, current;
	GetParamValue(ioBlock, 2, value.Get());
	int32_t err = HasPendingLanguageError(ioBlock) ? kDsOK : source->GetValue(current.Get());
	if (!HasPendingLanguageError(ioBlock)) {
		if (err == kDsOK) {
			err = source->SetValue(value.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver | VDataSource::kConvert));
		} else if (err == kDsNoValue) {
			int32_t width = 0;
			uBYTE kind = GetValueKindAndMaxLength(value.Get(), &width);
			uBYTE arrayKind = 0;
			if (GetArrayKindForValueKind(kind, width, &arrayKind))
				err = source->SetValue(value.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver));
		}
		ReportDataSourceError(ioBlock.frame, err, lkUndefined);
	}
	source->Release();
}

void ArraySearchOrdered(CommandCallBlock& ioBlock)
{
	bool sorted = false, ascending = false;
	uint8_t marker = 0;
	if (ioBlock.count >= 3 && GetParamMarker(ioBlock, 3, &marker)) {
		sorted = marker == kDescendingMarker || marker == kAscendingMarker;
		ascending = marker == kAscendingMarker;
	}
	StLanguageValue probe;
	GetParamValue(ioBlock, 2, probe.Get());
	StParamValue array(ioBlock, 1);
	int32_t position = -1, count = 0;
	bool found = false;
	if (ReportDataSourceError(ioBlock.frame, array.GetReadResult(), lkUndefined)) {
		int32_t err = FindInLanguageArray(array.Get(), probe.Get(), 1, &position, &count, GetCommandContext(ioBlock), sorted, ascending, &found);
		if (err != kLvOK)
			ReportDataSourceError(ioBlock.frame, err, lkUndefined);
	}
	SetResultBoolean(ioBlock, found);
	if (ioBlock.count >= 4)
		SetParamLong(ioBlock, 4, position);
	if (ioBlock.count >= 5)
		SetParamLong(ioBlock, 5, found ? position + count - 1 : position);
}

} // namespace

int16_t RunCommandInFrame(calcblock& ioFrame, int32_t inCommand, int32_t inCount, LanguageValue** inCells, LanguageValue* outResult)
{
	VDBLanguageContext* context = ioFrame.GetLanguageContext();
	const VQzLanguageCommand* command = GetLanguageCatalogue().GetCommand(inCommand);
	if (!context || !command || command->IsEmpty() || (command->GetFlags() & kCommandInternal) != 0 || !GetCommandEnabler()->IsCommandEnabled(inCommand))
		return kErrorUnknownCommand;
	VQzFormulaBuilder builder;
	bool built = builder.AppendCommandToken(int16_t(inCommand));
	if (inCount > 0) {
		built = built && builder.AppendSimpleToken(TokenOpenParen);
		for (int32_t n = 1; n <= inCount; ++n) {
			if (n > 1)
				built = built && builder.AppendSimpleToken(TokenSemicolon);
			built = built && builder.AppendParameterToken(int16_t(n));
		}
		built = built && builder.AppendSimpleToken(TokenCloseParen);
	}
	MemHandle tokens = built ? builder.MakeFormulaHandle() : nullptr;
	if (!tokens)
		return kErrorMemoryFull;
	const int16_t code = context->ExecuteInFrame(tokens, ioFrame.GetDefaultTable(), ioFrame.GetHostData(), ioFrame.GetCallerValue(), outResult, inCount, inCells);
	DisposeMemHandle(tokens);
	return code;
}

const CommandRow kMethodExecutionRows[] = {
	{ 63, &FormulaExecute, kCommandPreemptive },
	{ 1007, &MethodExecute, kCommandPreemptive },
	{ 1085, &SubformMethodExecute, 0 },
	{ 394, &PointerResolve, kCommandPreemptive },
	{ 538, &CommandNameGet, kCommandPreemptive | kCommandSideEffectFree },
	{ 684, &MethodCurrentName, kCommandPreemptive },
	{ 156, &ExecutionAbort, kCommandPreemptive },
	{ 158, &DebuggerTraceStop, 0 },
	{ 955, &ValueChoose, kCommandPreemptive },
	{ 1537, &ValueToBoolean, kCommandPreemptive },
	{ 1517, &ValueNull, kCommandPreemptive },
	{ 911, &VariableTypedAssign, kCommandPreemptive },
	{ 1333, &ArraySearchOrdered, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(MethodExecutionCommands, kMethodExecutionRows);
