#pragma once

// A record as the language sees it: the current record of a table context, through which
// commands read and write field values. Two kinds: the engine-backed record
// (VDBRecord_dbqz) and the null record every table context keeps for when no record is
// loaded, which knows the table's fields but holds no values.
//
// Field operations answer an error and leave their outputs defined (an empty cell,
// a null value, a length or size of 0); they never push an error.

#include "platform/base/VErrorCodes.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/engine/DBQzErrors.h"

#include <cstdint>

struct LanguageValue;
class CDBQzRecord;
class VDBTableContext;
namespace ulmo {
class VString;
class VValueSingle;
}

// The field operations answer VE_OK or one of the engine's field errors (VE_DBQZ_FIELD_...),
// VE_MEMORY_FULL when a value could not be made.
// The value cells' own result (kLv...) as a field operation's.
ulmo::VError RecordErrorOfValueCode(int32_t inValueCode);

// A field operation's error as the numbers of the interfaces that show it (record images, the
// form data sources): 0, -1 invalid field, -2 wrong kind, -3 memory, -4 no value, -5 no value
// given, -6 not writable, -7 out of range.
ulmo::sLONG RecordErrorNumberOf(ulmo::VError inError);

// With this flag SetFieldValue and SetFieldVValue take over the value given: the cell's
// content is freed, the toolkit value deleted, whatever the outcome.
constexpr ulmo::sLONG kRecordTakeValue = 0x02;

class VDBRecord : public ulmo::IRefCountable {
public:
	explicit VDBRecord(VDBTableContext* inTableContext, CDBQzRecord* inEngineRecord = nullptr)
		: fTableContext(inTableContext)
		, fEngineRecord(inEngineRecord)
	{}

	VDBTableContext* GetTableContext() const { return fTableContext; }

	// A copy, retained (the null record answers itself); null when none can be made.
	virtual VDBRecord* Clone() = 0;
	virtual ulmo::sLONG GetRecordNumber() const = 0;
	virtual bool IsFieldModified(ulmo::sWORD inField) const = 0;
	virtual void TouchField(ulmo::sWORD inField) = 0;
	virtual bool IsModified() const = 0;
	// The fields the language touched since the record was loaded.
	virtual bool IsFieldTouched(ulmo::sWORD inField) const = 0;
	virtual void SetFieldTouched(ulmo::sWORD inField, bool inOn) = 0;
	virtual void ClearTouchedFields() = 0;
	virtual bool IsNew() const = 0;
	virtual bool WasNewWhenLoaded() const = 0;
	virtual void ClearWasNew() = 0;
	virtual void SetWasNew() = 0;
	virtual bool IsFieldEmpty(ulmo::sWORD inField) = 0;
	virtual ulmo::uLONG GetFieldStamp(ulmo::sWORD inField) const = 0;
	virtual void TouchFieldInEngine(ulmo::sWORD /*inField*/) {}

	[[nodiscard]] virtual ulmo::VError GetFieldValue(ulmo::sWORD inField, ulmo::sLONG inFlags, LanguageValue& outCell) = 0;
	[[nodiscard]] virtual ulmo::VError SetFieldValue(ulmo::sWORD inField, LanguageValue& ioCell, ulmo::sLONG inFlags) = 0;
	// *outOwned tells whether the caller must delete *outValue.
	[[nodiscard]] virtual ulmo::VError GetFieldVValue(ulmo::sWORD inField, ulmo::sLONG inFlags, ulmo::VValueSingle** outValue, bool* outOwned) = 0;
	[[nodiscard]] virtual ulmo::VError SetFieldVValue(ulmo::sWORD inField, ulmo::VValueSingle* inValue, ulmo::sLONG inFlags) = 0;
	// Through a value cell: -2 (and an empty text) for a field that holds no text.
	[[nodiscard]] virtual ulmo::VError GetFieldText(ulmo::sWORD inField, ulmo::sLONG inFlags, ulmo::VString& outText);
	[[nodiscard]] virtual ulmo::VError SetFieldText(ulmo::sWORD inField, const ulmo::VString& inText);
	// Characters of text fields (1-based; UTF-16 units with inUnicode, else the legacy
	// character rules) and bytes of BLOB fields (1-based, as longs).
	[[nodiscard]] virtual ulmo::VError GetFieldCharOrByte(ulmo::sWORD inField, ulmo::sLONG inIndex, LanguageValue& outCell, bool inUnicode) = 0;
	[[nodiscard]] virtual ulmo::VError SetFieldCharOrByte(ulmo::sWORD inField, ulmo::sLONG inIndex, const LanguageValue& inCell, bool inUnicode) = 0;
	[[nodiscard]] virtual ulmo::VError GetFieldTextLength(ulmo::sWORD inField, ulmo::sLONG* outLength, bool inUnicode) = 0;
	[[nodiscard]] virtual ulmo::VError GetFieldBlobSize(ulmo::sWORD inField, ulmo::sLONG8* outSize) = 0;
	[[nodiscard]] virtual ulmo::VError SetFieldBlobSize(ulmo::sWORD inField, ulmo::sLONG8 inSize, bool inFill, ulmo::uBYTE inFillByte) = 0;
	// True when a new record was saved.
	virtual bool SaveIfNew() = 0;
	// Every field of the engine record's table counts as changed, in the engine (the next
	// save writes it) and among the touched fields. Nothing for the null record.
	virtual void ApplyEngineFieldUpdates() {}
	// The engine record behind this one (null for the null record), read without a virtual
	// call: a save loop asks for it at each step.
	CDBQzRecord* GetEngineRecord() const { return fEngineRecord; }

	// Drops what the record holds of others before its owner goes.
	virtual void ReleaseDependencies() {}

protected:
	~VDBRecord() override = default;
	// A valid field: the context has a table proxy and the slot holds a field.
	bool IsValidField(ulmo::sWORD inField) const;
	// The field's language type and length, 5 (undefined) for an invalid field.
	ulmo::uBYTE GetFieldType(ulmo::sWORD inField, ulmo::sWORD* outLength = nullptr) const;

	VDBTableContext* fTableContext; // not retained: the context outlives its records
	CDBQzRecord* fEngineRecord; // retained by the subclass that has one, for the record's life
};

// The record of a table context with no record loaded: reads give an empty value of the
// field's type, writes are refused (VE_DBQZ_FIELD_NOT_WRITABLE) except the value writes,
// which answer VE_OK.
class VDBRecord_null : public VDBRecord {
public:
	explicit VDBRecord_null(VDBTableContext* inTableContext)
		: VDBRecord(inTableContext)
	{}

	VDBRecord* Clone() override;
	ulmo::sLONG GetRecordNumber() const override { return -1; }
	bool IsFieldModified(ulmo::sWORD) const override { return false; }
	void TouchField(ulmo::sWORD) override {}
	bool IsModified() const override { return false; }
	bool IsFieldTouched(ulmo::sWORD) const override { return false; }
	void SetFieldTouched(ulmo::sWORD, bool) override {}
	void ClearTouchedFields() override {}
	bool IsNew() const override { return false; }
	bool WasNewWhenLoaded() const override { return false; }
	void ClearWasNew() override {}
	void SetWasNew() override {}
	bool IsFieldEmpty(ulmo::sWORD) override { return false; }
	ulmo::uLONG GetFieldStamp(ulmo::sWORD) const override { return 0; }

	ulmo::VError GetFieldValue(ulmo::sWORD inField, ulmo::sLONG inFlags, LanguageValue& outCell) override;
	ulmo::VError SetFieldValue(ulmo::sWORD inField, LanguageValue& ioCell, ulmo::sLONG inFlags) override;
	ulmo::VError GetFieldVValue(ulmo::sWORD inField, ulmo::sLONG inFlags, ulmo::VValueSingle** outValue, bool* outOwned) override;
	ulmo::VError SetFieldVValue(ulmo::sWORD inField, ulmo::VValueSingle* inValue, ulmo::sLONG inFlags) override;
	ulmo::VError GetFieldCharOrByte(ulmo::sWORD inField, ulmo::sLONG inIndex, LanguageValue& outCell, bool inUnicode) override;
	ulmo::VError SetFieldCharOrByte(ulmo::sWORD, ulmo::sLONG, const LanguageValue&, bool) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	ulmo::VError GetFieldTextLength(ulmo::sWORD inField, ulmo::sLONG* outLength, bool inUnicode) override;
	ulmo::VError GetFieldBlobSize(ulmo::sWORD inField, ulmo::sLONG8* outSize) override;
	ulmo::VError SetFieldBlobSize(ulmo::sWORD, ulmo::sLONG8, bool, ulmo::uBYTE) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	bool SaveIfNew() override { return false; }

private:
	~VDBRecord_null() override = default;
};
