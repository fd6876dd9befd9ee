/*
 * Reads, assigns and declares one parameter of a running method by finding its cell anew for each
 * operation. GetParameterCell does the finding and the other operations build on it, except
 * MakeFormula, which needs only the number. Nothing is cached, because the cell is reachable only
 * while its frame runs.
 */
#include "language/datasources/VDataSource_contextParameter.h"

#include "language/datasources/VDataSource_parameter.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"

LanguageValue* VDataSource_contextParameter::GetParameterCell() const
{
	if (!fContext || !fFrame)
		return nullptr;
	// Frames are known to the process only while they run: the frame must be one of the
	// methods on its interpreted context's stack, or the frame that context runs now (a
	// formula's). A compiled context has no frames to reach.
	VDBLanguageContext* interpreted = fContext->GetInterpretedContext();
	// A context with neither an interpreted nor a compiled side is taken to be the interpreter
	// itself.
	if (!interpreted && !fContext->GetCompiledContext())
		interpreted = fContext;
	if (!interpreted)
		return nullptr;
	bool running = interpreted->GetCurrentFrame() == fFrame;
	if (auto* stacked = dynamic_cast<VDBLanguageContext_interpreted*>(interpreted); stacked && !running) {
		AStack* stack = stacked->GetExecutionStack();
		// A missing stack counts as empty, and the search stops at the first entry whose state
		// runs this frame.
		for (size_t i = 0, count = stack ? stack->Count() : 0; i < count && !running; ++i)
			running = stack->At(i).fState && stack->At(i).fState->fFrame == fFrame;
	}
	return running ? GetFrameParameterCell(fFrame, fNumber) : nullptr;
}

int32_t VDataSource_contextParameter::GetValue(LanguageValue& outCell)
{
	// Set first, so that a failed lookup leaves an undefined value.
	outCell.fKind = lkUndefined;
	LanguageValue* cell = GetParameterCell();
	if (!cell)
		return kDsNoValue;
	if (!AssignLanguageValue(*cell, outCell))
		return kDsNoMemory;
	// The fixed-kind mark belongs to the parameter, not to the copy.
	outCell.fMode = 0;
	return kDsOK;
}

int32_t VDataSource_contextParameter::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	LanguageValue* cell = GetParameterCell();
	if (!cell) {
		// Contents handed over are freed here even though nothing was stored.
		if (inMode & kHandOver)
			ClearLanguageValue(ioCell);
		return kDsNoValue;
	}
	// The mark is saved and put back whatever the outcome, so an assignment can't alter it; a mark
	// of 0 lets the store change the kind.
	uBYTE mark = cell->fMode;
	int32_t result = StoreLanguageValue(*cell, ioCell, mark == 0, inMode);
	cell->fMode = mark;
	return result;
}

bool VDataSource_contextParameter::CanChangeKind()
{
	LanguageValue* cell = GetParameterCell();
	return cell && cell->fMode == 0;
}

int32_t VDataSource_contextParameter::DeclareKind(uBYTE inKind, int16_t inLength)
{
	return DeclareParameterCellKind(GetParameterCell(), inKind, inLength);
}

MemHandle VDataSource_contextParameter::MakeFormula()
{
	VQzFormulaBuilder builder;
	if (!builder.AppendParameterToken(int16_t(fNumber)))
		return nullptr;
	return builder.MakeFormulaHandle();
}
