#pragma once

// A statistic of one field over a selection, computed by SQLite as one aggregate over the
// selection's records: sum, average, minimum, maximum, count and sum of squares of a
// numeric field. Records whose field is null are left out of every statistic but the count.

#include "platform/base/VRefCountable.h"
#include "platform/engine/DBQzTypes.h"

#include <memory>

namespace ulmo {
class VValueSingle;
}
class CDBQzBaseContext;
class CDBQzField;
class CDBQzRemoteBase;
class CDBQzSelection;
class CDBQzTable;

enum DBQzStatisticCode : ulmo::sLONG {
	DBS_SUM = 1,
	DBS_AVERAGE = 2,
	DBS_MINIMUM = 3,
	DBS_MAXIMUM = 4,
	DBS_COUNT = 5, // the selection's records
	DBS_SUM_OF_SQUARES = 6
};

class CDBQzStatistics : public ulmo::IRefCountable {
public:
	explicit CDBQzStatistics(CDBQzTable* inTable);
	~CDBQzStatistics() override;
	CDBQzStatistics(const CDBQzStatistics&) = delete;
	CDBQzStatistics& operator=(const CDBQzStatistics&) = delete;

	// A numeric field of the table (any field for the count) and a DBQzStatisticCode;
	// VE_DBQZ_INVALID_ARGUMENT otherwise.
	[[nodiscard]] ulmo::VError Configure(CDBQzField* inField, ulmo::sLONG inCode);
	// Computes over the selection's records (a selection of the same table).
	[[nodiscard]] ulmo::VError Compute(CDBQzBaseContext* inContext, const CDBQzSelection* inSelection);
	// The value (a real; the count a 64-bit integer), owned by the object; null before
	// Compute and when there is none: the average, minimum or maximum of no value. The sums
	// of no value are 0.
	const ulmo::VValueSingle* GetValue() const { return fValue.get(); }

	static bool IsNumericKind(ulmo::sLONG inKind);

private:
	// Compute over a server's records.
	[[nodiscard]] ulmo::VError ComputeOnServer(CDBQzRemoteBase& inBase, const CDBQzSelection& inSelection);

	ulmo::VRefPtr<CDBQzTable> fTable;
	ulmo::VRefPtr<CDBQzField> fField;
	ulmo::sLONG fCode = 0;
	std::unique_ptr<ulmo::VValueSingle> fValue;
};
