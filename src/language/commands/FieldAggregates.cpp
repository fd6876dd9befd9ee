/*
 * Answers an aggregate over a field by asking the field's table context for a statistic on its
 * selection. The table and field numbers come out of the reference cell, and the block's frame
 * gives the database and the context. Variance and standard deviation take three queries and a
 * formula; other kinds take one. The object holds no state, so InstallFieldAggregates puts a
 * single static instance in the slot.
 */
#include "language/commands/FieldAggregates.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "language/commands/AggregateCommands.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

#include <cmath>

using namespace ulmo;

namespace {

constexpr sLONG kStatisticCount = 8;

class TableContextAggregates : public IFieldAggregates {
public:
	int32_t ComputeFieldAggregate(CommandCallBlock& ioBlock, const LanguageValue& inFieldReference, int32_t inKind, LanguageValue& outValue) override
	{
		const sWORD tableNumber = CellGet<int16_t>(&inFieldReference, kFieldReferenceTableOffset);
		const sWORD field = CellGet<int16_t>(&inFieldReference, kFieldReferenceFieldOffset);
		VDBQzTableProxy* table = ioBlock.frame ? GetTableProxyOfDatabase(ioBlock.frame->GetDatabase(), tableNumber) : nullptr;
		VDBBaseContext* database = ioBlock.frame ? ioBlock.frame->GetDatabaseContext() : nullptr;
		// Each lookup runs only if the one before it gave something, so a block without a frame,
		// or a null table, ends as an invalid expression.
		VDBTableContext* context = table && database ? database->GetTableContext(table, true) : nullptr;
		if (!context)
			return kErrorInvalidExpression;
		if (inKind == kAggregateVariance || inKind == kAggregateStandardDeviation)
			return ComputeDeviation(*context, field, inKind, outValue);
		if (!context->ComputeStatisticOnSelection(field, inKind, outValue, 0))
			return kErrorFieldNotNumeric;
		return 0;
	}

private:
	// The table contexts give no variance: it comes from the count, the sum and the sum of
	// squares as the array aggregates compute it (0 below two records).
	static int32_t ComputeDeviation(VDBTableContext& inContext, sWORD inField, int32_t inKind, LanguageValue& outValue)
	{
		double parts[3] = {};
		const sLONG kinds[3] = { kStatisticCount, kAggregateSum, kAggregateSumOfSquares };
		for (int i = 0; i < 3; ++i) {
			StLanguageValue part;
			if (!inContext.ComputeStatisticOnSelection(inField, kinds[i], part.Get(), 0))
				return kErrorFieldNotNumeric;
			if (!LanguageValueToReal(part.Get(), &parts[i], false))
				return kErrorFieldNotNumeric;
		}
		const double count = parts[0], sum = parts[1], squares = parts[2];
		double result = 0.0;
		// For the values 2 and 4 the count is 2, the sum 6 and the squares 20, so the variance is
		// (2 * 20 - 6 * 6) / (1 * 2) = 2. The test also keeps the divisor from being 0.
		if (count >= 2) {
			result = (count * squares - sum * sum) / ((count - 1) * count);
			if (inKind == kAggregateStandardDeviation)
				result = std::sqrt(result);
		}
		InitLanguageValue(lkReal, 0, outValue);
		CellSet<double>(&outValue, kValueOffset, result);
		return 0;
	}
};

TableContextAggregates sTableContextAggregates;

} // namespace

void InstallFieldAggregates()
{
	FieldAggregatesSlot().Install(&sTableContextAggregates);
}
