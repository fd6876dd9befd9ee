#pragma once

// The totals and subtotals of a print run: per field or variable accumulated by the method,
// a sum, sum of squares, minimum and maximum over the printed records, and a sum per break
// level that restarts after each break. One per process, kept by the process; the statistic,
// subtotal and level commands read it while the process prints.

#include "language/objects/VariableReferenceCells.h"
#include "runtime/tasks/VQzTask.h"
#include "values/LanguageValue.h"

#include <cstdint>
#include <memory>
#include <vector>

class VDBLanguageContext;

class VPrintingAccumulateContext : public VQzTask::IPrintingTotals {
public:
	enum Operation : int32_t {
		kSum = 0,
		kSumOfSquares = 1,
		kAverage = 2, // never accumulated: the sum divided by the record count
		kMinimum = 3,
		kMaximum = 4
	};
	static constexpr int32_t kMaxBreakLevel = 20;
	// Subtotal operations: only the sum is accumulated; the others keep their starting values.

	// Where a value comes from: a field of a table's current record, or a variable.
	struct Source {
		bool fIsField = false;
		int16_t fTable = 0;
		int16_t fField = 0;
		VariableDescriptor fVariable;
		bool Designates(int16_t inTable, int16_t inField, const VariableDescriptor* inVariable) const;
	};

	int32_t CountTotals() const { return int32_t(fTotals.size()); }
	int32_t CountSubtotals() const { return int32_t(fSubtotals.size()); }

	// Three subtotal records and five total records for the source.
	void AddFieldAccumulators(int16_t inTable, int16_t inField);
	void AddVariableAccumulators(const VariableDescriptor& inVariable);
	void ClearTotals() { fTotals.clear(); }
	// Empties the subtotals and waits for a first record.
	void ResetBreaks();

	void AccumulateTotals(VDBLanguageContext* inContext);
	// The subtotals of levels inFromLevel and above restart; every sum takes the record's value.
	void AccumulateSubtotals(VDBLanguageContext* inContext, int32_t inFromLevel);

	// The 1-based index of the first matching record, 0 for none. A variable given matches a
	// variable source of the same variable; none, a field source of the field.
	int32_t FindTotal(int32_t inOperation, int16_t inField, int16_t inTable, int32_t inLevel, const VariableDescriptor* inVariable) const;
	int32_t FindSubtotal(int32_t inOperation, int16_t inField, int16_t inTable, const VariableDescriptor* inVariable) const;
	// 0 when no record matches (or the level lies outside 0 to 20).
	double GetTotal(int32_t inOperation, int16_t inField, int16_t inTable, const VariableDescriptor* inVariable) const;
	double GetSubtotal(int32_t inOperation, int16_t inField, int16_t inTable, int32_t inLevel, const VariableDescriptor* inVariable) const;
	// Statistic codes: 1 sum, 2 average (the sum), 3 maximum, 4 minimum; others the operation
	// of that number.
	double GetStatistic(int32_t inCode, int16_t inField, int16_t inTable, const VariableDescriptor* inVariable) const;
	// Writes a statistic into the result cell (the average divided by the record count); 0.
	int32_t StoreStatisticResult(int32_t inCode, double inValue, uBYTE inSourceKind, LanguageValue& ioResult) const;
	// The statistic of a field or a variable into the result; error 28 when it is not numeric.
	int32_t GetFieldStatistic(VDBLanguageContext* inContext, int32_t inCode, int16_t inTable, int16_t inField, LanguageValue& ioResult) const;
	int32_t GetVariableStatistic(VDBLanguageContext* inContext, int32_t inCode, const VariableDescriptor& inVariable, LanguageValue& ioResult) const;

	// The run's configuration and state.
	bool fFirstRecordPending = false;
	bool fBreakLevelsSet = false;
	int32_t fCurrentBreakLevel = 0;
	int32_t fPageBreakLevel = 0;
	int32_t fBreakLevels = 0;
	int32_t fRecordCount = 0;

private:
	struct Total {
		int32_t fOperation;
		double fValue;
		Source fSource;
		bool fSeen = false; // a minimum or maximum starts from the first value read
	};
	struct Subtotal {
		int32_t fOperation;
		double fLevels[kMaxBreakLevel + 1];
		Source fSource;
	};
	void AddAccumulators(const Source& inSource);

	std::vector<Total> fTotals;
	std::vector<Subtotal> fSubtotals;
};

// The aggregate of a field (inVariable null) or a variable over the records printed so far,
// as the aggregate commands answer while the process prints (kinds of AggregateCommands.h):
// 0, or error 28 for a source that is not numeric.
int32_t ComputePrintedAggregate(const VPrintingAccumulateContext& inTotals, VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const VariableDescriptor* inVariable, int32_t inKind, LanguageValue& outValue);

// The process's context; made and kept in the process when none exists and inCreate is set.
VPrintingAccumulateContext* GetPrintingAccumulateContext(bool inCreate);
// The same for a given process.
VPrintingAccumulateContext* GetPrintingAccumulateContext(VQzTask* inProcess, bool inCreate);

// The kind of a field or a variable, and its value as a real: false when it has none.
bool ReadAccumulatedSource(VDBLanguageContext* inContext, const VPrintingAccumulateContext::Source& inSource, double& outValue);
uBYTE GetAccumulatedSourceKind(VDBLanguageContext* inContext, const VPrintingAccumulateContext::Source& inSource);
