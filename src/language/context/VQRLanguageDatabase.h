#pragma once

// What the quick reports read of the open database, answered from the structure and from the
// table contexts of one language context: tables, fields, the current selections, their
// records and sorts. Formulas are not compiled for reports yet: a source that is not a field
// is refused.

#include "printing/quickreport/VQRTypes.h"

class VDBLanguageContext;

class VQRLanguageDatabase : public VQRFieldDatabase {
public:
	explicit VQRLanguageDatabase(VDBLanguageContext* inContext)
		: fContext(inContext)
	{
	}

	int32_t CountTables() const override;
	bool TableExists(int32_t inTable) const override;
	std::string TableName(int32_t inTable) const override;
	int32_t CountFields(int32_t inTable) const override;
	bool FieldExists(int32_t inTable, int32_t inField) const override;
	std::string FieldName(int32_t inTable, int32_t inField) const override;
	uint8_t FieldKind(int32_t inTable, int32_t inField) const override;
	int32_t CountRecords(int32_t inTable) override;
	bool GoToRecord(int32_t inTable, int32_t inIndex, bool inRelated) override;
	bool GetFieldValue(int32_t inTable, int32_t inField, VQRValue& outValue) override;
	bool SortSelection(int32_t inTable, const std::vector<QRSortLine>& inLines) override;

private:
	class VDBTableContext* Table(int32_t inTable) const;

	VDBLanguageContext* fContext;
};
