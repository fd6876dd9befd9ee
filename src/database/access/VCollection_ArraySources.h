#pragma once

// Language arrays as one engine collection, one column per array, for moving records'
// values to arrays and back. Each column is tied to a field of a table (or to the table).

#include "platform/base/VString.h"
#include "platform/engine/DBQzCollectionManager.h"

#include <vector>

class CDBQzField;
class ITransferArray;
class VDBQzTableProxy;

// One column, made and kept by the caller.
struct VArraySourceColumn {
	ITransferArray* fArray = nullptr;
	VDBQzTableProxy* fProxy = nullptr;
	ulmo::sWORD fField = 0; // 0: no field
	ulmo::VString fName; // names the column; a named column gets no field reference
};

constexpr ulmo::OsType kArraySourcesCollectionSignature = ulmo::MakeOsType("calo");

// Write modes: values as they come; or, besides, a text into a date element read as a
// JSON date-time whose local (0x40) or UTC (0x80) day is taken.
constexpr ulmo::sLONG kArrayWriteModePlain = 20;
constexpr ulmo::sLONG kArrayWriteModeLocalDates = 84;
constexpr ulmo::sLONG kArrayWriteModeUTCDates = 148;

class VCollection_ArraySources : public DBQzCollectionManager {
public:
	// The columns are the caller's and must outlive the collection.
	explicit VCollection_ArraySources(const std::vector<VArraySourceColumn>& inColumns, ulmo::sLONG inWriteMode = kArrayWriteModePlain);
	~VCollection_ArraySources() override;

	[[nodiscard]] ulmo::VError SetCollectionSize(ulmo::sLONG inSize, bool inClear) override;
	ulmo::sLONG GetCollectionSize() override;
	ulmo::sLONG GetNumberOfColumns() const override { return ulmo::sLONG(fColumns.size()); }
	bool AcceptRawData() const override { return true; }
	// References count only the columns without a name (see the constructor).
	CDBQzField* GetColumnRef(ulmo::sLONG inColumn) const override;
	[[nodiscard]] ulmo::VError SetCollectionData(ulmo::sLONG inRow, ulmo::sLONG inColumn, const ulmo::VValueSingle& inValue) override;
	ulmo::VSize GetRawDataSize(ulmo::sLONG inRow, ulmo::sLONG inColumn, ulmo::ValueKind inKind, bool* outIsNull, ulmo::VError* outError) override;
	void* GetRawDataBlock(ulmo::sLONG inRow, ulmo::sLONG inColumn, void* outDestination, ulmo::ValueKind inKind, bool* outIsNull, ulmo::VError* outError) override;
	[[nodiscard]] ulmo::VError SetRawData(ulmo::sLONG inRow, ulmo::sLONG inColumn, const void* inSource, ulmo::ValueKind inKind, bool* outRefused) override;
	[[nodiscard]] ulmo::VError GetCollectionData(ulmo::sLONG inRow, ulmo::sLONG inColumn, ulmo::VValueSingle** outValue, bool* outOwned) override;
	[[nodiscard]] ulmo::VError AddOneElement(ulmo::sLONG inColumn, const ulmo::VValueSingle& inValue) override;
	ulmo::OsType GetSignature() const override { return kArraySourcesCollectionSignature; }
	[[nodiscard]] ulmo::VError GetColumnName(ulmo::sLONG inColumn, ulmo::VString& outName) const override;

private:
	ITransferArray* Array(ulmo::sLONG inColumn) const;
	// An array's result code as the engine's answer, raised on the task too.
	ulmo::VError MapArrayErrorToEngine(int32_t inResult, ulmo::sLONG inColumn) const;

	const std::vector<VArraySourceColumn>& fColumns;
	std::vector<CDBQzField*> fReferences; // retained
	ulmo::sLONG fWriteMode;
};
