/*
 * Keeps running statistics over fields and variables while records are printed, and answers for
 * them later. A source is registered first, which adds rows to fTotals for the whole run and to
 * fSubtotals for the break levels; each call of AccumulateTotals or AccumulateSubtotals then takes
 * in the sources' present values. The lookups match a row by operation and source, and averages,
 * variance and deviation are derived from the stored sums and fRecordCount. The context belongs to
 * the process and is reached through GetPrintingAccumulateContext.
 */
#include "forms/printing/VPrintingAccumulateContext.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "language/commands/AggregateCommands.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_variable.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageConversions.h"

#include <cmath>
#include <cstring>

using namespace ulmo;

namespace {

constexpr double kMinimumStart = 1e50;

bool SameVariable(const VariableDescriptor& inA, const VariableDescriptor& inB)
{
	// fName holds its length in byte 0. Equal lengths are checked before memcmp, which keeps the
	// comparison within both names and ignores whatever follows them.
	return inA.fScope == inB.fScope && inA.fIndex1 == inB.fIndex1 && inA.fIndex2 == inB.fIndex2 && inA.fName[0] == inB.fName[0]
		&& std::memcmp(inA.fName + 1, inB.fName + 1, inA.fName[0]) == 0;
}

// The table context of a field source when its table has a current record.
VDBTableContext* CurrentRecordContext(VDBLanguageContext* inContext, const VPrintingAccumulateContext::Source& inSource, VDBQzTableProxy*& outTable)
{
	outTable = inContext ? GetTableProxyOfDatabase(inContext->GetDatabase(), inSource.fTable) : nullptr;
	VDBBaseContext* base = inContext ? inContext->GetBaseContext() : nullptr;
	VDBTableContext* table = outTable && base ? base->GetTableContext(outTable, false) : nullptr;
	return table && table->HasCurrentRecord() ? table : nullptr;
}

} // namespace

bool VPrintingAccumulateContext::Source::Designates(int16_t inTable, int16_t inField, const VariableDescriptor* inVariable) const
{
	// A variable, when given, decides alone; the table and field numbers are then ignored, which
	// is why GetVariableStatistic can pass 0 for both.
	if (inVariable)
		return !fIsField && SameVariable(fVariable, *inVariable);
	return fIsField && fTable == inTable && fField == inField;
}

// False means no value could be had: no context, a field whose table has no current record, a
// failed read or a failed conversion. AccumulateTotals then skips the source for that record.
bool ReadAccumulatedSource(VDBLanguageContext* inContext, const VPrintingAccumulateContext::Source& inSource, double& outValue)
{
	outValue = 0;
	if (!inContext)
		return false;
	if (inSource.fIsField) {
		VDBQzTableProxy* proxy = nullptr;
		if (!CurrentRecordContext(inContext, inSource, proxy))
			return false;
		VRefPtr<VFieldRecordAccess> access(RetainFieldRecordAccess(inContext->GetBaseContext(), proxy), false);
		if (!access)
			return false;
		StLanguageValue cell;
		return access->GetFieldValue(inSource.fField, cell.Get()) == 0 && LanguageValueToReal(cell.Get(), &outValue, false);
	}
	VRefPtr<VDataSource_variable> variable(new VDataSource_variable(inContext, inSource.fVariable, 0), false);
	return variable->GetReal(outValue) == 0;
}

// Asks only for the type, so unlike ReadAccumulatedSource it does not require a current record,
// and a statistic can be typed when none is loaded.
uBYTE GetAccumulatedSourceKind(VDBLanguageContext* inContext, const VPrintingAccumulateContext::Source& inSource)
{
	if (!inContext)
		return lkUndefined;
	if (inSource.fIsField) {
		VDBQzTableProxy* proxy = GetTableProxyOfDatabase(inContext->GetDatabase(), inSource.fTable);
		VRefPtr<VFieldRecordAccess> access(proxy ? RetainFieldRecordAccess(inContext->GetBaseContext(), proxy) : nullptr, false);
		int16_t length = 0;
		return access ? access->GetFieldKind(inSource.fField, &length) : uBYTE(lkUndefined);
	}
	VRefPtr<VDataSource_variable> variable(new VDataSource_variable(inContext, inSource.fVariable, 0), false);
	int16_t length = 0;
	return variable->GetKind(&length);
}

// Each call appends rows without looking for the source among the old ones. For a source added
// twice both rows accumulate, but the lookups stop at the first, so its result is not doubled.
void VPrintingAccumulateContext::AddAccumulators(const Source& inSource)
{
	for (int32_t operation = 0; operation < 3; ++operation) {
		Subtotal subtotal{ operation, {}, inSource };
		for (double& level : subtotal.fLevels)
			level = operation == 1 ? kMinimumStart : 0;
		fSubtotals.push_back(subtotal);
	}
	for (int32_t operation = kSum; operation <= kMaximum; ++operation)
		fTotals.push_back(Total{ operation, 0.0, inSource });
}

void VPrintingAccumulateContext::AddFieldAccumulators(int16_t inTable, int16_t inField)
{
	Source source;
	source.fIsField = true;
	source.fTable = inTable;
	source.fField = inField;
	AddAccumulators(source);
}

void VPrintingAccumulateContext::AddVariableAccumulators(const VariableDescriptor& inVariable)
{
	Source source;
	source.fVariable = inVariable;
	AddAccumulators(source);
}

void VPrintingAccumulateContext::ResetBreaks()
{
	// Only the subtotals go; fTotals is kept. AccumulateSubtotals does nothing, and leaves
	// fFirstRecordPending set, until sources are added again.
	fSubtotals.clear();
	fFirstRecordPending = true;
}

void VPrintingAccumulateContext::AccumulateTotals(VDBLanguageContext* inContext)
{
	for (Total& total : fTotals) {
		double value = 0;
		if (!ReadAccumulatedSource(inContext, total.fSource, value))
			continue;
		switch (total.fOperation) {
		case kSum: total.fValue += value; break;
		case kSumOfSquares: total.fValue += value * value; break;
		// The first value read replaces the initial 0, which would otherwise win over positive
		// values here and over negative ones in the maximum: with 5 then 3, the minimum goes to 5
		// and then 3.
		case kMinimum: total.fValue = total.fSeen ? std::min(total.fValue, value) : value; break;
		case kMaximum: total.fValue = total.fSeen ? std::max(total.fValue, value) : value; break;
		default: break;
		}
		total.fSeen = true;
	}
}

void VPrintingAccumulateContext::AccumulateSubtotals(VDBLanguageContext* inContext, int32_t inFromLevel)
{
	if (fSubtotals.empty())
		return;
	fFirstRecordPending = false;
	const int32_t last = std::min(fBreakLevels, kMaxBreakLevel);
	for (Subtotal& subtotal : fSubtotals) {
		// Restarting comes before adding, so the current record opens the new group; the old
		// group's subtotals must be read before this call. With fBreakLevels 2 and inFromLevel 1,
		// levels 1 and 2 go to 0 while level 0 runs on, and a record worth 10 then leaves 10 in
		// levels 1 and 2. An inFromLevel above last restarts nothing.
		for (int32_t level = std::max(inFromLevel, 0); level <= last; ++level)
			subtotal.fLevels[level] = 0;
		if (subtotal.fOperation != kSum)
			continue;
		double value = 0;
		(void)ReadAccumulatedSource(inContext, subtotal.fSource, value); // a failed read adds 0
		for (int32_t level = 0; level <= last; ++level)
			subtotal.fLevels[level] += value;
	}
}

// The answer is the position plus one, so that 0 can mean not found; callers take one off before
// indexing.
int32_t VPrintingAccumulateContext::FindTotal(int32_t inOperation, int16_t inField, int16_t inTable, int32_t inLevel, const VariableDescriptor* inVariable) const
{
	// The totals are all of level 0.
	if (inLevel != 0)
		return 0;
	for (size_t i = 0; i < fTotals.size(); ++i)
		if (fTotals[i].fOperation == inOperation && fTotals[i].fSource.Designates(inTable, inField, inVariable))
			return int32_t(i + 1);
	return 0;
}

int32_t VPrintingAccumulateContext::FindSubtotal(int32_t inOperation, int16_t inField, int16_t inTable, const VariableDescriptor* inVariable) const
{
	for (size_t i = 0; i < fSubtotals.size(); ++i)
		if (fSubtotals[i].fOperation == inOperation && fSubtotals[i].fSource.Designates(inTable, inField, inVariable))
			return int32_t(i + 1);
	return 0;
}

double VPrintingAccumulateContext::GetTotal(int32_t inOperation, int16_t inField, int16_t inTable, const VariableDescriptor* inVariable) const
{
	const int32_t index = FindTotal(inOperation, inField, inTable, 0, inVariable);
	return index ? fTotals[size_t(index - 1)].fValue : 0;
}

double VPrintingAccumulateContext::GetSubtotal(int32_t inOperation, int16_t inField, int16_t inTable, int32_t inLevel, const VariableDescriptor* inVariable) const
{
	if (inLevel < 0 || inLevel > kMaxBreakLevel)
		return 0;
	const int32_t index = FindSubtotal(inOperation, inField, inTable, inVariable);
	return index ? fSubtotals[size_t(index - 1)].fLevels[inLevel] : 0;
}

double VPrintingAccumulateContext::GetStatistic(int32_t inCode, int16_t inField, int16_t inTable, const VariableDescriptor* inVariable) const
{
	// Code 2 gets the plain sum here; StoreStatisticResult does the division for it.
	switch (inCode) {
	case 1:
	case 2: return GetTotal(kSum, inField, inTable, inVariable);
	case 3: return GetTotal(kMaximum, inField, inTable, inVariable);
	case 4: return GetTotal(kMinimum, inField, inTable, inVariable);
	default: return GetTotal(inCode, inField, inTable, inVariable);
	}
}

int32_t VPrintingAccumulateContext::StoreStatisticResult(int32_t inCode, double inValue, uBYTE inSourceKind, LanguageValue& ioResult) const
{
	// The divisor is fRecordCount, not the number of values read, so a read that AccumulateTotals
	// skipped does not lower it. With no records the average is 0.
	if (inCode == 2)
		inValue = fRecordCount != 0 ? inValue / fRecordCount : 0;
	// The kind already in ioResult wins, and only an undefined one falls back on the source's. A
	// time is stored as a whole number, halves rounded away from zero: 185 over 2 records gives
	// 92.5, stored as 93.
	const bool asTime = ioResult.fKind == lkTime || (ioResult.fKind == lkUndefined && inSourceKind == lkTime);
	if (asTime) {
		ioResult.fKind = lkTime;
		CellSet<int32_t>(&ioResult, kValueOffset, int32_t(std::lround(inValue)));
	} else if (ioResult.fKind == lkReal || ioResult.fKind == lkUndefined) {
		ioResult.fKind = lkReal;
		CellSet<double>(&ioResult, kValueOffset, inValue);
	}
	return 0;
}

int32_t VPrintingAccumulateContext::GetFieldStatistic(VDBLanguageContext* inContext, int32_t inCode, int16_t inTable, int16_t inField, LanguageValue& ioResult) const
{
	Source source;
	source.fIsField = true;
	source.fTable = inTable;
	source.fField = inField;
	const uBYTE kind = GetAccumulatedSourceKind(inContext, source);
	if (!IsNumericKind(kind) && kind != lkTime)
		return kErrorFieldNotNumeric;
	return StoreStatisticResult(inCode, GetStatistic(inCode, inField, inTable, nullptr), kind, ioResult);
}

int32_t VPrintingAccumulateContext::GetVariableStatistic(VDBLanguageContext* inContext, int32_t inCode, const VariableDescriptor& inVariable, LanguageValue& ioResult) const
{
	Source source;
	source.fVariable = inVariable;
	const uBYTE kind = GetAccumulatedSourceKind(inContext, source);
	if (!IsNumericKind(kind) && kind != lkTime)
		return kErrorFieldNotNumeric;
	return StoreStatisticResult(inCode, GetStatistic(inCode, 0, 0, &inVariable), kind, ioResult);
}

VPrintingAccumulateContext* GetPrintingAccumulateContext(VQzTask* inProcess, bool inCreate)
{
	if (!inProcess)
		return nullptr;
	auto* context = dynamic_cast<VPrintingAccumulateContext*>(inProcess->GetPrintingTotals());
	if (!context && inCreate) {
		auto made = std::make_unique<VPrintingAccumulateContext>();
		// The raw pointer is taken before the move empties made. The process owns the context from
		// then on, so callers must not delete it.
		context = made.get();
		inProcess->SetPrintingTotals(std::move(made));
	}
	return context;
}

VPrintingAccumulateContext* GetPrintingAccumulateContext(bool inCreate)
{
	return GetPrintingAccumulateContext(GetCurrentProcessContext(), inCreate);
}

int32_t ComputePrintedAggregate(const VPrintingAccumulateContext& inTotals, VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const VariableDescriptor* inVariable, int32_t inKind, LanguageValue& outValue)
{
	// Starting undefined lets StoreStatisticResult take the source's kind, so a sum of times comes
	// out as a time.
	InitLanguageValue(lkUndefined, 0, outValue);
	if (inKind >= kAggregateSum && inKind <= kAggregateMinimum)
		return inVariable ? inTotals.GetVariableStatistic(inContext, inKind, *inVariable, outValue) : inTotals.GetFieldStatistic(inContext, inKind, inTable, inField, outValue);
	VPrintingAccumulateContext::Source source;
	source.fIsField = !inVariable;
	source.fTable = inTable;
	source.fField = inField;
	if (inVariable)
		source.fVariable = *inVariable;
	const uBYTE kind = GetAccumulatedSourceKind(inContext, source);
	if (!IsNumericKind(kind) && kind != lkTime)
		return kErrorFieldNotNumeric;
	// The sum of squares, and the variance and deviation over the records printed from it.
	const double n = inTotals.fRecordCount;
	const double sum = inTotals.GetTotal(VPrintingAccumulateContext::kSum, inField, inTable, inVariable);
	const double squares = inTotals.GetTotal(VPrintingAccumulateContext::kSumOfSquares, inField, inTable, inVariable);
	double result = squares;
	if (inKind == kAggregateVariance || inKind == kAggregateStandardDeviation) {
		// Two records are needed, since n - 1 divides. With 2, 4 and 6 printed, n is 3, sum 12 and
		// squares 56: (168 - 144) / (2 * 3) = 4, and the deviation is 2.
		result = n >= 2 ? (n * squares - sum * sum) / ((n - 1) * n) : 0;
		if (inKind == kAggregateStandardDeviation)
			result = std::pow(result, 0.5);
	}
	// These results are stored as reals even when the source is a time, unlike those that go
	// through StoreStatisticResult.
	InitLanguageValue(lkReal, 0, outValue);
	CellSet<double>(&outValue, kValueOffset, result);
	return 0;
}
