#pragma once

// The body form of the engine's requests and replies: little-endian numbers, UTF-8 texts and
// byte strings after their 32-bit length, UUIDs as their 16 bytes, values after their kind and
// null mark. The reader never reads past the body: a length or count larger than what is left
// fails it, nothing allocated, and it stays failed.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValue.h"

#include <memory>
#include <vector>

class DBQzRequestWriter {
public:
	void PutByte(ulmo::uBYTE inByte) { fData.push_back(inByte); }
	void PutLong(ulmo::sLONG inValue) { PutLittleEndian(ulmo::uLONG8(ulmo::uLONG(inValue)), 4); }
	void PutLong8(ulmo::sLONG8 inValue) { PutLittleEndian(ulmo::uLONG8(inValue), 8); }
	void PutReal(ulmo::Real inValue);
	void PutText(const ulmo::VString& inText);
	void PutBytes(const void* inData, size_t inLength);
	void PutUUID(const ulmo::VUUID& inUUID);
	// A value of a kind the form carries (numbers, times, durations, texts, BLOBs, UUIDs):
	// false, nothing written, for another kind.
	[[nodiscard]] bool PutValue(const ulmo::VValueSingle& inValue);

	const std::vector<ulmo::uBYTE>& GetData() const { return fData; }
	std::vector<ulmo::uBYTE>& GetData() { return fData; }

private:
	void PutLittleEndian(ulmo::uLONG8 inValue, int inBytes);

	std::vector<ulmo::uBYTE> fData;
};

class DBQzRequestReader {
public:
	DBQzRequestReader(const ulmo::uBYTE* inData, size_t inLength)
		: fData(inData)
		, fLength(inLength)
	{}
	explicit DBQzRequestReader(const std::vector<ulmo::uBYTE>& inData)
		: DBQzRequestReader(inData.data(), inData.size())
	{}

	bool GetByte(ulmo::uBYTE& outByte);
	bool GetBool(bool& outValue);
	bool GetLong(ulmo::sLONG& outValue);
	bool GetLong8(ulmo::sLONG8& outValue);
	bool GetReal(ulmo::Real& outValue);
	bool GetText(ulmo::VString& outText);
	bool GetBytes(std::vector<ulmo::uBYTE>& outBytes);
	bool GetUUID(ulmo::VUUID& outUUID);
	// A value as PutValue wrote it, or null (the reader then failed).
	std::unique_ptr<ulmo::VValueSingle> GetValue();
	// A count of items that take at least inItemBytes each: refused when negative, above
	// inMaximum or when that many items cannot be in the bytes left.
	bool GetCount(ulmo::sLONG& outCount, size_t inItemBytes, ulmo::sLONG inMaximum);

	bool IsFailed() const { return fFailed; }
	size_t GetRemaining() const { return fFailed ? 0 : fLength - fPosition; }
	// Every byte read and nothing failed.
	bool IsAtEnd() const { return !fFailed && fPosition == fLength; }

private:
	bool Take(size_t inBytes, const ulmo::uBYTE*& outBytes);
	bool GetLittleEndian(int inBytes, ulmo::uLONG8& outValue);

	const ulmo::uBYTE* fData;
	size_t fLength;
	size_t fPosition = 0;
	bool fFailed = false;
};

// A selection: its count, then its record numbers (each in 0 to 0x7FFFFFFE). The reader
// refuses a count above inMaximum or more than the bytes left hold, and any other number.
void WriteSelectionNumbers(const std::vector<ulmo::sLONG>& inNumbers, DBQzRequestWriter& ioWriter);
bool ReadSelectionNumbers(DBQzRequestReader& ioReader, ulmo::sLONG inMaximum, std::vector<ulmo::sLONG>& outNumbers);

// The smallest coded value: its kind and its null mark.
constexpr size_t kDBQzSmallestValueBytes = 3;
