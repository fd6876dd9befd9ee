#pragma once

// The record of a table context that stands for one engine record: field values read and
// written as language value cells, toolkit values, text, characters and BLOB bytes, and the
// fields the language touched since the record was loaded. Stores convert what does not fit
// the field's kind; a failed store leaves the field and the touched fields as they were.

#include "database/access/VDBRecord.h"

#include <set>

class VDBRecord_dbqz : public VDBRecord {
public:
	// Retains the engine record, which must not be null.
	VDBRecord_dbqz(VDBTableContext* inTableContext, CDBQzRecord* inRecord);

	VDBRecord* Clone() override;
	ulmo::sLONG GetRecordNumber() const override;
	bool IsFieldModified(ulmo::sWORD inField) const override;
	void TouchField(ulmo::sWORD inField) override;
	bool IsModified() const override;
	bool IsFieldTouched(ulmo::sWORD inField) const override { return fTouched.count(inField) != 0; }
	void SetFieldTouched(ulmo::sWORD inField, bool inOn) override;
	void ClearTouchedFields() override
	{
		if (!fTouched.empty())
			fTouched.clear();
	}
	bool IsNew() const override;
	bool WasNewWhenLoaded() const override { return fWasNew; }
	void ClearWasNew() override { fWasNew = false; }
	void SetWasNew() override { fWasNew = true; }
	bool IsFieldEmpty(ulmo::sWORD inField) override;
	ulmo::uLONG GetFieldStamp(ulmo::sWORD inField) const override;
	void TouchFieldInEngine(ulmo::sWORD inField) override;

	ulmo::VError GetFieldValue(ulmo::sWORD inField, ulmo::sLONG inFlags, LanguageValue& outCell) override;
	ulmo::VError SetFieldValue(ulmo::sWORD inField, LanguageValue& ioCell, ulmo::sLONG inFlags) override;
	// The value belongs to the engine record (*outOwned false).
	ulmo::VError GetFieldVValue(ulmo::sWORD inField, ulmo::sLONG inFlags, ulmo::VValueSingle** outValue, bool* outOwned) override;
	ulmo::VError SetFieldVValue(ulmo::sWORD inField, ulmo::VValueSingle* inValue, ulmo::sLONG inFlags) override;
	ulmo::VError GetFieldText(ulmo::sWORD inField, ulmo::sLONG inFlags, ulmo::VString& outText) override;
	ulmo::VError SetFieldText(ulmo::sWORD inField, const ulmo::VString& inText) override;
	ulmo::VError GetFieldCharOrByte(ulmo::sWORD inField, ulmo::sLONG inIndex, LanguageValue& outCell, bool inUnicode) override;
	ulmo::VError SetFieldCharOrByte(ulmo::sWORD inField, ulmo::sLONG inIndex, const LanguageValue& inCell, bool inUnicode) override;
	ulmo::VError GetFieldTextLength(ulmo::sWORD inField, ulmo::sLONG* outLength, bool inUnicode) override;
	ulmo::VError GetFieldBlobSize(ulmo::sWORD inField, ulmo::sLONG8* outSize) override;
	ulmo::VError SetFieldBlobSize(ulmo::sWORD inField, ulmo::sLONG8 inSize, bool inFill, ulmo::uBYTE inFillByte) override;
	bool SaveIfNew() override;
	void ApplyEngineFieldUpdates() override;

private:
	~VDBRecord_dbqz() override;
	// The field's value, owned by the engine record: -1 for an invalid field, -4 when the
	// engine gives none.
	ulmo::VError GetEngineFieldValue(ulmo::sWORD inField, ulmo::VValueSingle** outValue);
	// Stores a cell into the field's value, converted to the field's type when the kinds differ.
	ulmo::VError StoreCell(ulmo::sWORD inField, ulmo::VValueSingle& ioValue, const LanguageValue& inCell);
	// Whether the field is of the object kind, whose value the language sees as an object.
	bool IsObjectField(ulmo::sWORD inField) const;
	bool IsPictureField(ulmo::sWORD inField) const;
	void Touch(ulmo::sWORD inField);

	bool fWasNew;
	std::set<ulmo::sWORD> fTouched;
};
