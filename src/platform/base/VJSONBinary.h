#pragma once

// The binary form of JSON values, self-describing and little endian whatever the machine:
//   "QJSB", version byte 1, then one value;
//   a value is a type byte followed by its payload:
//     0 null, 1 false, 2 true, 7 undefined: nothing
//     3 string: uint32 count of UTF-16 units, then the units
//     4 number: IEEE double; 8 date: int64 milliseconds since 1970 UTC
//     5 object: class name (as a string payload), uint32 count, then count times name and value
//     6 array: class name, uint32 count, then count values
//     9 object with a native implementation: uint32 signature, uint64 payload length, the
//       payload (read back by the creator registered for the signature), then as for 5.
// The reader checks every length and count against the bytes that remain.

#include "platform/base/VJSONValue.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace ulmo {

class VStream;
class VJSONObject;
class VJSONArray;
class IJSONObject;

class VJSONBinaryWriter {
public:
	// No option changes the form yet; callers' options are kept for the implementations.
	explicit VJSONBinaryWriter(sLONG inOptions = 0, VSize inStartSize = 64);
	sLONG GetOptions() const { return fOptions; }

	// Appends a whole value (header included) to the buffer. A cycle, nesting deeper than
	// kJSONMaxDepth or an implementation's failure leaves the buffer as it was.
	[[nodiscard]] VError WriteValue(const VJSONValue& inValue);

	const void* GetData() const { return fBuffer.data(); }
	VSize GetSize() const { return fBuffer.size(); }
	const std::vector<uBYTE>& GetBuffer() const { return fBuffer; }
	void Clear() { fBuffer.clear(); }

	// Little-endian appends, for implementations writing their payload; false when the
	// buffer cannot grow.
	bool PutByte(uBYTE inValue) { return PutData(&inValue, 1); }
	bool PutWord(sWORD inValue);
	bool PutLong(sLONG inValue);
	bool PutLong8(sLONG8 inValue);
	bool PutReal(Real inValue);
	bool PutData(const void* inData, VSize inCount);

	// The value's binary form to a stream: a uint64 little-endian byte count, then the bytes.
	[[nodiscard]] static VError WriteToStream(const VJSONValue& inValue, VStream* ioStream);

private:
	[[nodiscard]] VError Write(const VJSONValue& inValue, sLONG inDepth);
	[[nodiscard]] VError WriteObject(const VJSONObject* inObject, sLONG inDepth);
	[[nodiscard]] VError WriteProperties(const VJSONObject* inObject, sLONG inDepth);
	bool PutString(std::u16string_view inString);

	std::vector<uBYTE> fBuffer;
	std::vector<const void*> fOpen;
	sLONG fOptions;
};

class VJSONBinaryImporter {
public:
	// The bytes must outlive the importer.
	VJSONBinaryImporter(const void* inData, VSize inSize, sLONG inOptions = 0);
	sLONG GetOptions() const { return fOptions; }

	// Reads the value; every byte must belong to it. On failure the value is undefined.
	[[nodiscard]] VError Parse(VJSONValue& outValue);

	// Reads what WriteToStream wrote; a byte count beyond what the stream holds, or beyond
	// 2 GB, is refused before anything is allocated.
	[[nodiscard]] static VError ReadFromStream(VStream* ioStream, VJSONValue& outValue);

private:
	[[nodiscard]] VError Read(VJSONValue& outValue, sLONG inDepth);
	[[nodiscard]] VError ReadObject(VJSONObject& ioObject, sLONG inDepth);
	bool GetBytes(void* outData, VSize inCount);
	bool GetUInt32(uLONG& outValue);
	bool GetUInt64(uLONG8& outValue);
	[[nodiscard]] VError GetString(VString& outString);
	VSize Remaining() const { return fSize - fPos; }

	const uBYTE* fData;
	VSize fSize;
	VSize fPos = 0;
	sLONG fOptions;
};

// Creators of native object implementations, by binary signature. A creator gets the payload
// an implementation wrote and answers a new implementation (one reference, handed over) or
// null with an error.
class VJSONObjectFactory {
public:
	using Creator = IJSONObject* (*)(const void* inData, VSize inSize, VError& outError);

	static void RegisterSignature(OsType inSignature, Creator inCreator);
	static void UnregisterSignature(OsType inSignature);
	static Creator GetCreator(OsType inSignature);
};

} // namespace ulmo
