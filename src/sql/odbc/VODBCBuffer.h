#pragma once

// The typed buffers of ODBC result columns and parameters: fixed-size elements in one block and
// one length/indicator word per row, laid out as the driver expects for the element's C type.

#include "platform/base/VString.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <vector>

class VODBCRecordSet;

// The value of type T at an element's address, which need not be aligned for T.
template <typename T>
T ReadODBCElement(const uint8_t* inElement)
{
	T value;
	std::memcpy(&value, inElement, sizeof(T));
	return value;
}

// Bytes inside a buffer (not owned).
struct VLongBinary {
	const void* fData = nullptr;
	uint32_t fLength = 0;
};

// A buffer of rows elements of one size, with their indicators.
class VODBCBuffer {
public:
	VODBCBuffer(uint32_t inElementSize, uint16_t inRows);
	virtual ~VODBCBuffer() = default;

	// Zero-filled data and indicators; 1 when either cannot be had.
	virtual int16_t Allocate();
	// The element grows by inExtra bytes, its bytes kept; the address just past the old bytes,
	// null (nothing changed) without memory.
	virtual uint8_t* Grow(uint32_t inExtra);
	// The element becomes inSize bytes (allocated when absent).
	int16_t Resize(uint32_t inSize);

	bool IsAllocated() const { return !fIndicators.empty(); }
	uint8_t* GetData() { return fData.empty() ? nullptr : fData.data(); }
	const uint8_t* GetData() const { return fData.empty() ? nullptr : fData.data(); }
	uint8_t* GetElement(uint16_t inRow) { return GetData() ? GetData() + size_t(inRow - 1) * fElementSize : nullptr; }
	const uint8_t* GetElement(uint16_t inRow) const { return GetData() ? GetData() + size_t(inRow - 1) * fElementSize : nullptr; }
	SQLLEN* GetIndicators() { return fIndicators.empty() ? nullptr : fIndicators.data(); }
	const SQLLEN* GetIndicators() const { return fIndicators.empty() ? nullptr : fIndicators.data(); }
	SQLLEN GetIndicator(uint16_t inRow) const { return inRow >= 1 && inRow <= fIndicators.size() ? fIndicators[inRow - 1] : 0; }
	void SetIndicator(uint16_t inRow, SQLLEN inValue)
	{
		if (inRow >= 1 && inRow <= fIndicators.size())
			fIndicators[inRow - 1] = inValue;
	}
	uint32_t GetElementSize() const { return fElementSize; }
	uint16_t GetRowCount() const { return fRows; }

protected:
	std::vector<uint8_t> fData;
	std::vector<SQLLEN> fIndicators;
	uint32_t fElementSize;
	uint16_t fRows;
};

struct ODBCDate {
	int16_t fYear = 0, fMonth = 0, fDay = 0;
};
struct ODBCTime {
	int16_t fHour = 0, fMinute = 0, fSecond = 0;
};

// A buffer of one C type, with its typed getters (1-based rows; outside the rows or on a NULL
// row they give 0, false or an empty value) and setters (0, or 1 when the C type does not take
// the value, the row is outside or memory fails).
class VODBCVariant : public VODBCBuffer {
public:
	VODBCVariant(int16_t inCType, uint32_t inColumnSize, uint16_t inRows);

	static uint32_t ElementSize(uint32_t inColumnSize, int16_t inCType);

	int16_t GetCType() const { return fCType; }
	bool IsCharacter() const { return fCType == SQL_C_CHAR || fCType == SQL_C_WCHAR; }
	bool IsNull(uint16_t inRow) const { return GetIndicator(inRow) == SQL_NULL_DATA; }

	int32_t GetLong(uint16_t inRow) const;
	int16_t GetWord(uint16_t inRow) const;
	int64_t GetLong8(uint16_t inRow) const;
	double GetReal(uint16_t inRow) const;
	float GetFloat(uint16_t inRow) const;
	bool GetBoolean(uint16_t inRow) const;
	ODBCDate GetDate(uint16_t inRow) const;
	ODBCTime GetTime(uint16_t inRow) const;
	// Character data of the element's indicator length, at most the element less its
	// terminator; a bit gives "1" or "0".
	void GetString(uint16_t inRow, ulmo::CharSet inCharSet, ulmo::VString& outText) const;
	// Row 1 of a one-row character or binary buffer.
	VLongBinary GetBinary() const;

	int16_t SetBit(uint8_t inValue, uint16_t inRow);
	int16_t SetWord(int16_t inValue, uint16_t inRow);
	int16_t SetLong(int32_t inValue, uint16_t inRow);
	int16_t SetFloat(float inValue, uint16_t inRow);
	int16_t SetDouble(double inValue, uint16_t inRow);
	int16_t SetLong8(int64_t inValue, uint16_t inRow);
	// A date with day or month 0 that is not all zero is stored as 1753-01-01.
	int16_t SetDate(int16_t inDay, int16_t inMonth, int16_t inYear, uint16_t inRow);
	int16_t SetTime(int16_t inHour, int16_t inMinute, int16_t inSecond, uint16_t inRow);
	int16_t SetTimestamp(int16_t inYear, int16_t inMonth, int16_t inDay, int16_t inHour, int16_t inMinute, int16_t inSecond, uint32_t inFraction, uint16_t inRow);
	// Character (1, -8) or binary (-2) bytes; resizable: the element takes the length,
	// else the bytes are cut to it. The indicator is the count stored.
	int16_t SetBytes(const void* inBytes, uint32_t inLength, uint16_t inRow, bool inResizable);
	int16_t SetBinary(const VLongBinary& inBytes, uint16_t inRow, bool inResizable);
	// Zero-terminated UTF-16 into the first element; the indicator is left as it is.
	int16_t SetStringUnicode(const ulmo::VString& inText, uint16_t inRow, bool inResizable);

private:
	bool Accepts(uint16_t inRow) const { return inRow >= 1 && inRow <= fRows && GetData(); }
	int16_t StoreBytes(const void* inBytes, uint32_t inLength, uint16_t inRow, bool inResizable);
	// The element's text narrowed to bytes (UTF-16 units cut to their low byte), at most 255.
	std::string NarrowText(uint16_t inRow) const;

	int16_t fCType;
};

// A column or parameter of a record set: its number, types and buffer.
class VODBCDatablock {
public:
	VODBCDatablock(VODBCRecordSet* inRecordSet, uint16_t inNumber, int16_t inCType, int16_t inSQLType, uint32_t inColumnSize, uint16_t inRows);
	virtual ~VODBCDatablock() = default;
	VODBCDatablock(const VODBCDatablock&) = delete;
	VODBCDatablock& operator=(const VODBCDatablock&) = delete;

	int16_t Allocate() { return fBuffer.Allocate(); }
	// Sends the data of a parameter bound for execution time: 1 for a plain block.
	virtual int16_t PutData(SQLHSTMT inStatement);

	uint16_t GetNumber() const { return fNumber; }
	int16_t GetCType() const { return fCType; }
	int16_t GetSQLType() const { return fSQLType; }
	uint32_t GetColumnSize() const { return fColumnSize; }
	bool IsBound() const { return fBound; }
	VODBCVariant& GetBuffer() { return fBuffer; }
	const VODBCVariant& GetBuffer() const { return fBuffer; }
	VODBCRecordSet* GetRecordSet() const { return fRecordSet; }
	// The text of the row in the character set its data travels in.
	void GetStringConverted(uint16_t inRow, ulmo::VString& outText) const;

protected:
	// Pushes the statement's diagnostics (and its connection's) and marks the connection failed.
	void GatherErrors(SQLHSTMT inStatement);

	VODBCRecordSet* fRecordSet;
	uint16_t fNumber;
	int16_t fSQLType;
	int16_t fCType;
	uint32_t fColumnSize;
	bool fBound = false;
	VODBCVariant fBuffer;
};

class VODBCColumn : public VODBCDatablock {
public:
	VODBCColumn(VODBCRecordSet* inRecordSet, uint16_t inNumber, int16_t inCType, uint32_t inColumnSize)
		: VODBCDatablock(inRecordSet, inNumber, inCType, 0, inColumnSize, 1)
	{}
	int16_t PutData(SQLHSTMT) override { return 0; }
	// SQLBindCol, unless inNoBind; the driver's code.
	SQLRETURN Bind(SQLHSTMT inStatement, bool inNoBind);
};

// Bind modes of a parameter.
enum : int16_t {
	kODBCBindDirect = 0,
	kODBCBindLong = 1, // data at execution when the element is over 8000 bytes
	kODBCBindNull = 2
};

class VODBCParameter : public VODBCDatablock {
public:
	static constexpr uint32_t kPieceSize = 8000;

	VODBCParameter(VODBCRecordSet* inRecordSet, uint16_t inNumber, int16_t inIOType, int16_t inCType, int16_t inSQLType, uint32_t inColumnSize, uint16_t inRows = 1)
		: VODBCDatablock(inRecordSet, inNumber, inCType, inSQLType, inColumnSize, inRows)
		, fIOType(inIOType)
	{}
	int16_t Bind(SQLHSTMT inStatement, int16_t inMode);
	int16_t PutData(SQLHSTMT inStatement) override;
	// Before execution: a parameter whose data follows at execution tells the driver its
	// total length, which drivers that gather the pieces need.
	void PrepareExecution();
	int16_t GetIOType() const { return fIOType; }
	// The sizes of the pieces PutData sends for a value of inTotal bytes: all full but the first.
	static std::vector<uint32_t> PieceSizes(uint32_t inTotal);
	// Binds the buffer again as its last successful binding did (on the statement's thread,
	// without gathering errors): for executions that reuse a statement's prepared text with
	// the parameters of several elements in turn.
	SQLRETURN Rebind(SQLHSTMT inStatement) const;
	// The driver's binding is the buffer itself (no data sent at execution).
	bool IsBoundToBuffer() const { return fBoundToBuffer; }

private:
	SQLRETURN BindDirect(SQLHSTMT inStatement, SQLSMALLINT inCType, SQLSMALLINT inSQLType, SQLULEN inColumnSize, SQLLEN inBufferLength);

	int16_t fIOType;
	SQLLEN fExecIndicator = 0;
	// The arguments of the last successful BindDirect.
	SQLSMALLINT fBoundCType = 0;
	SQLSMALLINT fBoundSQLType = 0;
	SQLULEN fBoundColumnSize = 0;
	SQLLEN fBoundLength = 0;
	bool fBoundToBuffer = false;
};
