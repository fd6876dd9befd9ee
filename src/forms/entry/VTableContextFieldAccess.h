#pragma once

// The record access of field data sources: the current record of a table's context in a
// process's database context, looked up at each read and write (the record changes as the
// table context creates, loads and saves records).

#include "language/datasources/VDataSource_field.h"

class VDBTableContext;

class VTableContextFieldAccess : public VFieldRecordAccess {
public:
	// Retains the table context.
	VTableContextFieldAccess(VDBTableContext* inTableContext, VDBQzTableProxy* inTable);
	~VTableContextFieldAccess() override;
	VTableContextFieldAccess(const VTableContextFieldAccess&) = delete;
	VTableContextFieldAccess& operator=(const VTableContextFieldAccess&) = delete;

	// -4 (no value) without a current record.
	int32_t GetFieldValue(int16_t inField, LanguageValue& outCell) override;
	int32_t SetFieldValue(int16_t inField, LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetFieldKind(int16_t inField, int16_t* outLength) override;
	// The table context's stamp of the field; a change marks the current record's field.
	uint32_t GetFieldStamp(int16_t inField) override;
	void NotifyFieldChanged(int16_t inField) override;
	bool IsFieldNull(int16_t inField) override;

private:
	VDBTableContext* fTableContext; // retained
	VDBQzTableProxy* fTable;
};

class VTableContextFieldAccessProvider : public IFieldRecordAccessProvider {
public:
	VFieldRecordAccess* RetainFieldRecordAccess(VDBBaseContext* inBaseContext, VDBQzTableProxy* inTable) override;
};
