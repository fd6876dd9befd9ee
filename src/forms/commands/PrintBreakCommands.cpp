// The totals of a selection printed with a form: 303 names the fields and variables to total,
// 302 turns the breaks on at a level (and the level that starts new pages), 101 answers the
// level being printed and 97 the running subtotal at it; 101 and 97 only while printing, when
// the aggregate commands also answer from the totals.

#include "forms/printing/VPrintingAccumulateContext.h"
#include "language/commands/AggregateCommands.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

bool IsFieldParam(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inBlock.count >= inNumber && inBlock.params && IsReferenceCell(*inBlock.params[inNumber - 1]) && inBlock.params[inNumber - 1]->fKind == kFieldReference;
}

void FieldOfParam(const CommandCallBlock& inBlock, int32_t inNumber, int16_t& outTable, int16_t& outField)
{
	const LanguageValue& cell = *inBlock.params[inNumber - 1];
	outTable = CellGet<int16_t>(&cell, kFieldReferenceTableOffset);
	outField = CellGet<int16_t>(&cell, kFieldReferenceFieldOffset);
}

// The process's accumulate context while it prints, else the syntax error raised and null.
VPrintingAccumulateContext* PrintingContext(CommandCallBlock& ioBlock, int16_t inError)
{
	VQzTask* process = GetCurrentProcessContext();
	if (process && process->IsPrintingInProgress())
		if (VPrintingAccumulateContext* context = GetPrintingAccumulateContext(process, true))
			return context;
	(void)ThrowSyntaxError(GetCommandContext(ioBlock), inError, 0);
	return nullptr;
}

// 303: the totals start again over the fields and variables given.
void AccumulateFields(CommandCallBlock& ioBlock)
{
	VPrintingAccumulateContext* context = GetPrintingAccumulateContext(true);
	if (!context)
		return;
	context->ResetBreaks();
	context->ClearTotals();
	for (int32_t n = 1; n <= ioBlock.count; ++n) {
		if (IsFieldParam(ioBlock, n)) {
			int16_t table = 0, field = 0;
			FieldOfParam(ioBlock, n, table, field);
			context->AddFieldAccumulators(table, field);
			continue;
		}
		VariableDescriptor variable;
		if (GetParamVariableDescriptor(ioBlock, n, variable, false))
			context->AddVariableAccumulators(variable);
	}
}

// 302: breaks at the level (16-bit), new pages at the second (0: none).
void SetBreakLevel(CommandCallBlock& ioBlock)
{
	VPrintingAccumulateContext* context = GetPrintingAccumulateContext(true);
	if (!context)
		return;
	int16_t pageBreak = 0;
	const int16_t level = GetParamInteger(ioBlock, 1);
	(void)GetOptionalParamInteger(ioBlock, 2, pageBreak);
	context->fBreakLevelsSet = true;
	context->fBreakLevels = level;
	context->fPageBreakLevel = pageBreak;
}

// 101: the level of the break or header being printed.
void GetBreakLevel(CommandCallBlock& ioBlock)
{
	if (VPrintingAccumulateContext* context = PrintingContext(ioBlock, kErrorOutsideEntryForm))
		SetResultLong(ioBlock, context->fCurrentBreakLevel);
}

// 97: the running sum of a numeric field or a plain variable at the level being printed.
void GetSubtotal(CommandCallBlock& ioBlock)
{
	VPrintingAccumulateContext* context = PrintingContext(ioBlock, kErrorOutsideFormPrinting);
	if (!context)
		return;
	int16_t pageBreak = 0;
	if (GetOptionalParamInteger(ioBlock, 2, pageBreak))
		context->fPageBreakLevel = pageBreak;
	double subtotal = 0;
	if (IsFieldParam(ioBlock, 1)) {
		if (!IsNumericKind(GetParamKind(ioBlock, 1))) {
			RaiseCommandError(kErrorFieldNotNumeric, ioBlock);
			return;
		}
		int16_t table = 0, field = 0;
		FieldOfParam(ioBlock, 1, table, field);
		subtotal = context->GetSubtotal(VPrintingAccumulateContext::kSum, field, table, context->fCurrentBreakLevel, nullptr);
	} else {
		VariableDescriptor variable;
		if (!GetParamVariableDescriptor(ioBlock, 1, variable, true))
			return;
		if (variable.fIndex1 != -1) {
			RaiseCommandError(kErrorNotAssignable, ioBlock);
			return;
		}
		subtotal = context->GetSubtotal(VPrintingAccumulateContext::kSum, 0, 0, context->fCurrentBreakLevel, &variable);
	}
	SetResultReal(ioBlock, subtotal);
}

// The aggregate commands read the print run's totals while the process prints.
class VPrintingAggregates : public IPrintingAggregates {
public:
	bool ComputePrintingAggregate(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const VariableDescriptor* inVariable, int32_t inKind, LanguageValue& outValue, int32_t& outError) override
	{
		VQzTask* process = GetCurrentProcessContext();
		const VPrintingAccumulateContext* totals = process && process->IsPrintingInProgress() ? GetPrintingAccumulateContext(process, true) : nullptr;
		if (!totals)
			return false;
		outError = ComputePrintedAggregate(*totals, inContext, inTable, inField, inVariable, inKind, outValue);
		return true;
	}
};

void InstallPrintingAggregates(VLegacyLanguage&)
{
	static VPrintingAggregates sAggregates;
	if (!PrintingAggregatesSlot().IsInstalled())
		PrintingAggregatesSlot().Install(&sAggregates);
}

const CommandRow kPrintBreakRows[] = {
	{ 303, &AccumulateFields, 0 },
	{ 302, &SetBreakLevel, 0 },
	{ 101, &GetBreakLevel, kCommandSideEffectFree },
	{ 97, &GetSubtotal, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS_WITH(PrintBreakCommands, kPrintBreakRows, &InstallPrintingAggregates);
