#pragma once

// Binary large objects: a byte sequence of any size, read and written by offset.
// VBlob is the interface; VBlobWithPtr keeps its bytes in memory.

#include "platform/base/VValue.h"

#include <vector>

namespace ulmo {

class VBlob : public VValueSingle {
public:
	virtual VSize GetSize() const = 0;
	// Grows with zero bytes or cuts at the end.
	[[nodiscard]] virtual VError SetSize(VSize inNewSize) = 0;
	// Copies up to inCount bytes from inOffset; *outRead gets the count copied. Asking past
	// the end copies what there is and answers VE_STREAM_EOF.
	[[nodiscard]] virtual VError GetData(void* outBuffer, VSize inCount, VSize inOffset = 0, VSize* outRead = nullptr) const = 0;
	// Writes inCount bytes at inOffset, growing the blob (with zero bytes up to inOffset) as needed.
	[[nodiscard]] virtual VError PutData(const void* inBuffer, VSize inCount, VSize inOffset = 0) = 0;
	void Clear() { (void)SetSize(0); } // shrinking to nothing cannot fail
	bool IsEmpty() const { return GetSize() == 0; }

	ValueKind GetValueKind() const override { return VK_BLOB; }
	// Its size as a 64-bit number, then its bytes.
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

	// Bytes are no number: a blob reads as 0, and as true when it is not empty.
	bool GetBoolean() const override { return GetSize() != 0; }
	sLONG GetLong() const override { return 0; }
	// The bytes in base64, and back.
	void GetString(VString& outString) const override;
	void FromString(const VString& inString) override;
	void FromLong(sLONG) override {}
	void FromValue(const VValueSingle& inValue) override;
	// Byte by byte; a blob that is a prefix of another is smaller.
	CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;

private:
	// The blob becomes these bytes, or empty with the error thrown.
	VError ReplaceBytes(const std::vector<uBYTE>& inBytes);
};

class VBlobWithPtr : public VBlob {
public:
	VBlobWithPtr() = default;
	VBlobWithPtr(const void* inData, VSize inSize);

	VSize GetSize() const override { return fData.size(); }
	[[nodiscard]] VError SetSize(VSize inNewSize) override;
	[[nodiscard]] VError GetData(void* outBuffer, VSize inCount, VSize inOffset = 0, VSize* outRead = nullptr) const override;
	[[nodiscard]] VError PutData(const void* inBuffer, VSize inCount, VSize inOffset = 0) override;

	const uBYTE* GetDataPtr() const { return fData.data(); }
	uBYTE* GetDataPtr() { return fData.data(); }
	// The blob becomes a copy of the bytes (its block reused when large enough).
	[[nodiscard]] VError AssignData(const void* inData, VSize inSize);

	VValue* Clone() const override { return new VBlobWithPtr(*this); }

private:
	std::vector<uBYTE> fData;
};

} // namespace ulmo
