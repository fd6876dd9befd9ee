// Aggregates of arrays and fields: sum, average, maximum, minimum, and the standard
// deviation, variance and sum of squares.

#include "language/commands/AggregateCommands.h"

#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/ArrayFindHandlers.h"
#include "values/LanguageConversions.h"
#include "platform/base/VValue.h"

#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

int32_t AggregateKind(int32_t inCommand)
{
	switch (inCommand) {
		case 1: return kAggregateSum;
		case 2: return kAggregateAverage;
		case 3: return kAggregateMaximum;
		case 4: return kAggregateMinimum;
		case 26: return kAggregateStandardDeviation;
		case 27: return kAggregateVariance;
		case 28: return kAggregateSumOfSquares;
		default: return 0;
	}
}

bool IsFieldParam(const CommandCallBlock& inBlock)
{
	return inBlock.count >= 1 && inBlock.params && IsReferenceCell(*inBlock.params[0]) && inBlock.params[0]->fKind == kFieldReference;
}

// The aggregate of an array into the result; false (error raised) when it has none.
bool WriteArrayAggregate(CommandCallBlock& ioBlock, const LanguageValue& inArray, int32_t inKind)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VDBLanguageContext* effective = context ? GetEffectiveLanguageContext(context) : nullptr;
	VValueSingle* value = nullptr;
	int32_t err = ComputeArrayAggregate(inArray, inKind, effective ? effective->GetCollator() : nullptr, &value);
	std::unique_ptr<VValueSingle> owned(value);
	if (err != kLvOK || !owned)
		return ReportDataSourceError(ioBlock.frame, err != kLvOK ? err : kDsWrongKind, inArray.fKind);
	StLanguageValue result;
	err = SetLanguageValueFromVValue(*owned, result.Get());
	if (err != kLvOK)
		return ReportDataSourceError(ioBlock.frame, err, inArray.fKind);
	ClearLanguageValue(*ioBlock.result);
	CopyLanguageValue(result.Get(), *ioBlock.result);
	result->fKind = lkUndefined;
	return true;
}

// The aggregate into the command's result (its cell handed over), or the error raised; true
// for the aggregate.
bool WriteAggregateResult(CommandCallBlock& ioBlock, int32_t inError, StLanguageValue& ioResult)
{
	if (inError != 0) {
		RaiseCommandError(inError, ioBlock);
		return false;
	}
	ClearLanguageValue(*ioBlock.result);
	CopyLanguageValue(ioResult.Get(), *ioBlock.result);
	ioResult->fKind = lkUndefined;
	return true;
}

// The aggregate of the print run's totals, when the process prints with a form; false
// otherwise (nothing done), or after the error was raised.
bool WritePrintingAggregate(CommandCallBlock& ioBlock, int16_t inTable, int16_t inField, const VariableDescriptor* inVariable, int32_t inKind, bool& outDone)
{
	StLanguageValue result;
	int32_t err = 0;
	if (!PrintingAggregatesSlot().Get().ComputePrintingAggregate(GetCommandContext(ioBlock), inTable, inField, inVariable, inKind, result.Get(), err))
		return false;
	outDone = WriteAggregateResult(ioBlock, err, result);
	return true;
}

bool WriteFieldAggregate(CommandCallBlock& ioBlock, int32_t inKind)
{
	bool done = false;
	const LanguageValue& reference = *ioBlock.params[0];
	if (WritePrintingAggregate(ioBlock, CellGet<int16_t>(&reference, kFieldReferenceTableOffset), CellGet<int16_t>(&reference, kFieldReferenceFieldOffset), nullptr, inKind, done))
		return done;
	StLanguageValue result;
	const int32_t err = FieldAggregatesSlot().Get().ComputeFieldAggregate(ioBlock, *ioBlock.params[0], inKind, result.Get());
	return WriteAggregateResult(ioBlock, err, result);
}

// 1 to 4: a field over its table's selection, or an array; the success flag tells.
void ValuesAggregate(CommandCallBlock& ioBlock)
{
	const int32_t kind = AggregateKind(ioBlock.commandNumber);
	bool done = false;
	if (IsFieldParam(ioBlock)) {
		done = WriteFieldAggregate(ioBlock, kind);
	} else {
		StParamValue array(ioBlock, 1);
		VariableDescriptor variable;
		if (IsArrayValue(array.Get()))
			done = WriteArrayAggregate(ioBlock, array.Get(), kind);
		else if (!GetParamVariableDescriptor(ioBlock, 1, variable, true))
			return; // 30 raised
		else
			(void)WritePrintingAggregate(ioBlock, 0, 0, &variable, kind, done); // outside printing a plain variable computes nothing
	}
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

// 26 to 28: a numeric field or an array, always as a real.
void ValuesDeviation(CommandCallBlock& ioBlock)
{
	const int32_t kind = AggregateKind(ioBlock.commandNumber);
	if (IsFieldParam(ioBlock)) {
		if (!IsNumericKind(GetParamKind(ioBlock, 1)) && GetParamKind(ioBlock, 1) != lkUndefined) {
			RaiseCommandError(kErrorFieldNotNumeric, ioBlock);
			SetResultReal(ioBlock, 0);
			return;
		}
		if (WriteFieldAggregate(ioBlock, kind)) {
			double real = 0;
			LanguageValueToReal(*ioBlock.result, &real, false);
			SetResultReal(ioBlock, real);
		}
		return;
	}
	StParamValue array(ioBlock, 1);
	if (!IsArrayValue(array.Get())) {
		RaiseCommandError(kErrorArrayKindMismatch, ioBlock);
		return;
	}
	WriteArrayAggregate(ioBlock, array.Get(), kind);
}

} // namespace

QZ_DEFINE_SERVICE_SLOT(IFieldAggregates, VNoFieldAggregates, FieldAggregatesSlot);
QZ_DEFINE_SERVICE_SLOT(IPrintingAggregates, VNoPrintingAggregates, PrintingAggregatesSlot);

int32_t VNoFieldAggregates::ComputeFieldAggregate(CommandCallBlock&, const LanguageValue&, int32_t, LanguageValue&)
{
	return kErrorInvalidExpression;
}

const CommandRow kAggregateRows[] = {
	{ 1, &ValuesAggregate, kCommandPreemptive },
	{ 2, &ValuesAggregate, kCommandPreemptive },
	{ 3, &ValuesAggregate, kCommandPreemptive },
	{ 4, &ValuesAggregate, kCommandPreemptive },
	{ 26, &ValuesDeviation, kCommandPreemptive },
	{ 27, &ValuesDeviation, kCommandPreemptive },
	{ 28, &ValuesDeviation, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(AggregateCommands, kAggregateRows);
