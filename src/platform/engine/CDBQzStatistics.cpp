/*
 * Computes one aggregate of a field over a selection's records, in SQLite for a local table and
 * record by record for a remote one. Configure checks and stores the field and code, and has to
 * succeed before Compute, which picks one of the two paths. Both leave their result in fValue,
 * which stays null after an error or when there is no value to give.
 */
#include "platform/engine/CDBQzStatistics.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The aggregate of a code over the column "%c". TOTAL gives 0.0 over no value where SUM
// gives null, and computes in reals, so that large integer sums do not overflow.
const char* AggregateOf(sLONG inCode)
{
	switch (inCode) {
		case DBS_SUM: return "total(%c)";
		case DBS_AVERAGE: return "avg(%c)";
		case DBS_MINIMUM: return "min(%c)";
		case DBS_MAXIMUM: return "max(%c)";
		case DBS_COUNT: return "count(*)";
		case DBS_SUM_OF_SQUARES: return "total(CAST(%c AS REAL) * %c)";
		default: return nullptr;
	}
}

} // namespace

CDBQzStatistics::CDBQzStatistics(CDBQzTable* inTable)
	: fTable(inTable)
{
}

CDBQzStatistics::~CDBQzStatistics() = default;

bool CDBQzStatistics::IsNumericKind(sLONG inKind)
{
	switch (inKind) {
		case DBK_BYTE:
		case DBK_WORD:
		case DBK_LONG:
		case DBK_LONG8:
		case DBK_REAL:
		case DBK_FLOAT:
		case DBK_DURATION:
			return true;
		default:
			return false;
	}
}

VError CDBQzStatistics::Configure(CDBQzField* inField, sLONG inCode)
{
	// AggregateOf doubles as the check of the code: it gives null for an unknown one, so Compute
	// can build a string from it later without a test.
	if (!AggregateOf(inCode) || !inField || inField->GetTable() != fTable.Get())
		return VE_DBQZ_INVALID_ARGUMENT;
	if (inCode != DBS_COUNT && !IsNumericKind(inField->GetKind()))
		return VE_DBQZ_INVALID_ARGUMENT;
	fField = VRefPtr<CDBQzField>(inField);
	fCode = inCode;
	// The old value belonged to the former field and code.
	fValue.reset();
	return VE_OK;
}

VError CDBQzStatistics::ComputeOnServer(CDBQzRemoteBase& inBase, const CDBQzSelection& inSelection)
{
	// The members' values come kDBQzBatchMaximum records a request; null ones are left out.
	DBQzRemoteReadAhead walk(inBase, fTable->GetNumber(), inSelection.GetRecordNumbers());
	const sLONG field = fField->GetNumber();
	Real sum = 0;
	Real squares = 0;
	Real minimum = 0;
	Real maximum = 0;
	sLONG8 values = 0;
	for (sLONG i = 0; i < walk.GetCount(); ++i) {
		VError err = VE_OK;
		const DBQzRemoteRecord* record = walk.GetRecord(i, err);
		if (!record)
			return err;
		// A count needs no field value, so every record is skipped here and the total comes from
		// the walk.
		const VValueSingle* value = fCode == DBS_COUNT ? nullptr : record->GetValue(field);
		if (!value || value->IsNull())
			continue;
		const Real number = value->GetReal();
		sum += number;
		squares += number * number;
		// The first value replaces the initial 0, otherwise 5 and 7 would give a minimum of 0.
		minimum = values == 0 ? number : std::min(minimum, number);
		maximum = values == 0 ? number : std::max(maximum, number);
		++values;
	}
	// Indexed by statistic code, so the order must follow DBQzStatisticCode. Values 2 and 4 give {
	// 0, 6, 3, 2, 4, 0, 20 }, and code 2, the average, picks 3.
	const Real results[] = { 0, sum, values > 0 ? sum / Real(values) : 0, minimum, maximum, 0, squares };
	if (fCode == DBS_COUNT)
		fValue = std::make_unique<VLong8>(walk.GetCount());
	else if (values > 0 || fCode == DBS_SUM || fCode == DBS_SUM_OF_SQUARES)
		fValue = std::make_unique<VReal>(results[fCode]);
	return VE_OK;
}

VError CDBQzStatistics::Compute(CDBQzBaseContext* inContext, const CDBQzSelection* inSelection)
{
	// Cleared before the checks, so a failed call leaves no earlier result behind.
	fValue.reset();
	if (!fField || !inSelection || inSelection->GetTable() != fTable.Get() || !inContext)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (fField->GetTable() != fTable.Get())
		return VE_DBQZ_FIELD_DELETED;
	bool remote = false;
	VError err = VE_OK;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*fTable, inContext, remote, err))
		return ComputeOnServer(*base, *inSelection);
	// Remote but without a base: stop here, even if err is VE_OK, and never run the local SQL.
	if (remote)
		return err;
	err = fTable->CheckRecordAccess(inContext);
	if (err != VE_OK)
		return err;
	std::string aggregate = AggregateOf(fCode);
	// Loops because the sum of squares names the column twice; the count has no placeholder and
	// passes unchanged.
	for (size_t at; (at = aggregate.find("%c")) != std::string::npos;)
		aggregate.replace(at, 2, "q." + DBQzSQL::ColumnName(fField->GetNumber()));
	DBQzStatement* select = inContext->GetStatement("SELECT " + aggregate + " FROM qz_members(?1) AS m JOIN main." + DBQzSQL::TableName(fTable->GetNumber()) + " AS q ON q.rowid = m.value", &err);
	if (err != VE_OK)
		return err;
	inContext->PrepareRead();
	DBQzStatementUse use{ select };
	const std::vector<sLONG>& numbers = inSelection->GetRecordNumbers();
	// Points into the selection's own vector, which must stay unchanged until Step has run.
	DBQzMemberList members{ numbers.data(), numbers.size() };
	select->BindPointer(1, &members, kDBQzMembersPointer);
	bool hasRow = false;
	err = select->Step(&hasRow);
	// Average, minimum and maximum of no value are null in SQL: the call returns VE_OK and fValue
	// stays null.
	if (err != VE_OK || !hasRow || select->IsNull(0))
		return err;
	if (fCode == DBS_COUNT)
		fValue = std::make_unique<VLong8>(select->GetLong8(0));
	else
		fValue = std::make_unique<VReal>(select->GetReal(0));
	return VE_OK;
}
