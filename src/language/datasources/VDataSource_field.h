#pragma once

// A data source over a field of a table's current record. The table is reached through
// what the field source asks of a table context (VFieldRecordAccess); the database access
// layer's table contexts provide it. Until a provider is installed, no table has one and a
// field reference designates nothing.

#include "language/datasources/VDataSource.h"
#include "runtime/ServiceSlot.h"

class VDBBaseContext;
class VDBQzTableProxy;

// The current record of one table of a process, as a field source reads and writes it.
// Results are the record's field codes: 0, -1 invalid field, -2 kind not allowed, -4 no
// value, -6 not writable.
class VFieldRecordAccess : public ulmo::IRefCountable {
public:
	virtual int32_t GetFieldValue(int16_t inField, LanguageValue& outCell) = 0;
	// Converts to the field's kind; the record copies what it keeps (the caller frees the cell).
	virtual int32_t SetFieldValue(int16_t inField, LanguageValue& ioCell, int32_t inMode) = 0;
	virtual uBYTE GetFieldKind(int16_t inField, int16_t* outLength) = 0;
	// The field's change stamp; 0 for an access that keeps none.
	virtual uint32_t GetFieldStamp(int16_t) { return 0; }
	// The field's value changed in place: the record notes the change.
	virtual void NotifyFieldChanged(int16_t) {}
	// Whether the field of the current record is null; false for an access that keeps none.
	virtual bool IsFieldNull(int16_t) { return false; }

protected:
	~VFieldRecordAccess() override = default;
};

// Makes the record access of a table in a process's database context when needed; retained
// for the caller, null when there is none. The database side installs it; until then no
// field data source has a record to read (VNoFieldRecordAccess).
class IFieldRecordAccessProvider {
public:
	virtual VFieldRecordAccess* RetainFieldRecordAccess(VDBBaseContext* inBaseContext, VDBQzTableProxy* inTable) = 0;

protected:
	~IFieldRecordAccessProvider() = default;
};
class VNoFieldRecordAccess : public IFieldRecordAccessProvider {
public:
	VFieldRecordAccess* RetainFieldRecordAccess(VDBBaseContext*, VDBQzTableProxy*) override { return nullptr; }
};
VServiceSlot<IFieldRecordAccessProvider>& FieldRecordAccessProviderSlot();
VFieldRecordAccess* RetainFieldRecordAccess(VDBBaseContext* inBaseContext, VDBQzTableProxy* inTable);

class VDataSource_field : public VDataSource {
public:
	// Retains the record access; the table proxy (borrowed, may be null) names the field in
	// the pointers made of the source.
	VDataSource_field(VFieldRecordAccess* inTable, int16_t inField, uint32_t inFlags, VDBQzTableProxy* inTableProxy = nullptr);

	int32_t GetValue(LanguageValue& outCell) override;
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetKind(int16_t* outLength) override;
	bool HoldsNull() override { return fTable && fTable->IsFieldNull(fField); }
	// A new pointer to the field; null without the table proxy.
	VQzPointer* MakePointer() override;
	// A formula of one field reference to the table and field; null without the table.
	MemHandle MakeFormula() override;
	// The record access's stamp of the field; the record notes a change made in place.
	uint32_t GetStamp() override { return fTable ? fTable->GetFieldStamp(fField) : 0; }
	void NotifyChanged() override
	{
		if (fTable)
			fTable->NotifyFieldChanged(fField);
	}

	int16_t GetFieldNumber() const { return fField; }
	VDBQzTableProxy* GetTableProxy() const { return fTableProxy; }

protected:
	~VDataSource_field() override;

private:
	VFieldRecordAccess* fTable;
	int16_t fField;
	VDBQzTableProxy* fTableProxy;
};
