#pragma once

// One record of a legacy data file decoded: its field table, inline values, subrecords and
// attached values (texts, pictures, BLOBs), and each field delivered in the kind asked for.
// The data is in the processor's order (SwapLegacyRecordData converts a big-endian record
// first); every offset and length is checked against the data before use.

#include "platform/base/VTypes.h"

#include <string>
#include <vector>

// The field kinds of legacy records.
enum ELegacyKind : uint8_t {
	kLegacyAlpha = 0,
	kLegacyReal = 1,
	kLegacyText = 2,
	kLegacyPicture = 3,
	kLegacyDate = 4,
	kLegacyBoolean = 6,
	kLegacySubtable = 7,
	kLegacyInteger = 8,
	kLegacyLong = 9,
	kLegacyTime = 11,
	kLegacyLong8 = 25,
	kLegacyBlob = 30
};

constexpr size_t kLegacyAlphaMax = 80;

// A field's value in one kind: numbers (integers, boolean, time in seconds) in fInteger, a real
// in fReal, a date in its three parts, alpha and text as Mac characters and pictures and BLOBs
// as bytes in fBytes (fHasValue false: no value).
struct LegacyValue {
	bool fHasValue = false;
	int64_t fInteger = 0;
	double fReal = 0;
	uint16_t fDay = 0, fMonth = 0, fYear = 0;
	std::string fBytes;
};

// Where decoding reports its problems: the code, the record's number, its parent's (for a
// subrecord) and the field.
class ILegacyProblemLog {
public:
	virtual ~ILegacyProblemLog() = default;
	virtual void ReportError(ulmo::VError inError, ulmo::sLONG8 inRecord, ulmo::sLONG8 inParent, ulmo::sLONG inField) = 0;
};

// Converts a big-endian record (its subrecords and attached value lengths too) to the
// processor's order in place; nothing when inNative. The bytes the record took; never reads or
// writes past inSize.
size_t SwapLegacyRecordData(uint8_t* ioData, size_t inSize, bool inNative);

class LegacyQzRecord {
public:
	// inNumber: the table's number, or the subtable field's for a subrecord.
	LegacyQzRecord(ulmo::sLONG inNumber, ulmo::sLONG8 inRecordNumber, ulmo::sLONG8 inParent, bool inSubrecord);

	// Decodes the record at ioPosition (advanced past it, subrecords and attached values
	// included). A presence word of 0 or below is no record (IsPresent false). Errors that
	// leave the record usable (an attached length out of range, a subtable in a subrecord) are
	// reported and decoding goes on; the others are returned, the record then holding nothing.
	[[nodiscard]] ulmo::VError Read(const uint8_t* inData, size_t inSize, size_t& ioPosition, ILegacyProblemLog* inLog, bool inWasSwapped = false);

	bool IsPresent() const { return fPresent; }
	ulmo::sLONG CountFields() const { return ulmo::sLONG(fFields.size()); }
	ulmo::sLONG8 GetRecordNumber() const { return fRecordNumber; }
	// The kind the record stores field f in (0 past its fields).
	uint8_t GetKind(ulmo::sLONG inField) const;
	// The field in the kind asked for, converted as needed; the empty value of that kind
	// without the field. VE_LEGACY_NO_PICTURE for a picture marked as missing.
	LegacyValue GetFieldValue(uint8_t inKind, ulmo::sLONG inField, ulmo::VError* outError = nullptr) const;
	// The subrecords of a subtable field, in order.
	const std::vector<LegacyQzRecord>& GetSubrecords(ulmo::sLONG inField) const;

private:
	struct Field {
		uint8_t fKind = 0;
		bool fAttached = false;
		int16_t fOffset = 0;
		bool fHasAttached = false;
		std::string fAttachedBytes;
		std::vector<LegacyQzRecord> fSubrecords;
	};
	LegacyValue StoredValue(const Field& inField) const;
	bool ReadAttached(const uint8_t* inData, size_t inSize, size_t& ioPosition, ILegacyProblemLog* inLog, ulmo::sLONG inField, ulmo::VError& outError);
	void Report(ILegacyProblemLog* inLog, ulmo::VError inError, ulmo::sLONG inField) const;

	ulmo::sLONG fNumber;
	ulmo::sLONG8 fRecordNumber;
	ulmo::sLONG8 fParent;
	bool fSubrecord;
	bool fPresent = false;
	bool fSwapped = false;
	std::vector<Field> fFields;
	std::vector<uint8_t> fArea;
};

// Conversions between the kinds (the table of GetFieldValue), exposed for their tests.
LegacyValue ConvertLegacyValue(const LegacyValue& inValue, uint8_t inFrom, uint8_t inTo);
