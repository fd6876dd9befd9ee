#pragma once

// The aggregate commands reach fields through the database layer, which installs its table
// contexts' aggregates here at start-up. Until one is installed, a field given to an
// aggregate command raises error 48 (no value).

#include "language/registry/CommandCallBlock.h"
#include "runtime/ServiceSlot.h"

struct LanguageValue;
struct VariableDescriptor;
class VDBLanguageContext;

// Aggregate kinds, as the table contexts and the array aggregator number them.
constexpr int32_t kAggregateSum = 1;
constexpr int32_t kAggregateAverage = 2;
constexpr int32_t kAggregateMaximum = 3;
constexpr int32_t kAggregateMinimum = 4;
constexpr int32_t kAggregateSumOfSquares = 5;
constexpr int32_t kAggregateStandardDeviation = 6;
constexpr int32_t kAggregateVariance = 7;

class IFieldAggregates {
public:
	virtual ~IFieldAggregates() = default;
	// The aggregate of the field a reference cell names over its table's current selection
	// (on a client, asked from the server) into outValue: 0, or the language error to raise.
	virtual int32_t ComputeFieldAggregate(CommandCallBlock& ioBlock, const LanguageValue& inFieldReference, int32_t inKind, LanguageValue& outValue) = 0;
};

// Without a database layer a field names nothing to compute (48).
class VNoFieldAggregates : public IFieldAggregates {
public:
	int32_t ComputeFieldAggregate(CommandCallBlock&, const LanguageValue&, int32_t, LanguageValue&) override;
};
VServiceSlot<IFieldAggregates>& FieldAggregatesSlot();

// While a process prints a selection with a form, the aggregates of fields and variables come
// from the print run's totals; the forms install them.
class IPrintingAggregates {
public:
	virtual ~IPrintingAggregates() = default;
	// True when the print run answers for the field (inVariable null) or the variable: outValue
	// then holds the aggregate, or outError the language error to raise.
	virtual bool ComputePrintingAggregate(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const VariableDescriptor* inVariable, int32_t inKind, LanguageValue& outValue, int32_t& outError) = 0;
};

// Without the forms no process prints with a form.
class VNoPrintingAggregates : public IPrintingAggregates {
public:
	bool ComputePrintingAggregate(VDBLanguageContext*, int16_t, int16_t, const VariableDescriptor*, int32_t, LanguageValue&, int32_t&) override { return false; }
};
VServiceSlot<IPrintingAggregates>& PrintingAggregatesSlot();
