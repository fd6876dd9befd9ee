#pragma once

// Stored forms written byte by byte for the layout kinds' tests: numbers and chunks in either
// byte order, a form of one page holding the objects, and the form's bytes in a memory handle.

#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class StoredFormBytes {
public:
	explicit StoredFormBytes(bool inBig) : fBig(inBig) {}
	std::string Word(int16_t inValue) const { return Number(uint16_t(inValue), 2); }
	std::string Long(uint32_t inValue) const { return Number(inValue, 4); }
	std::string Chunk(const char* inCode, const std::string& inData) const
	{
		std::string id(inCode, 4);
		std::string out = (fBig ? id : std::string(id.rbegin(), id.rend())) + Long(uint32_t(inData.size())) + inData;
		if (inData.size() & 1)
			out.push_back('\0');
		return out;
	}
	// Version 6 (or inVersion) with the flags (their two bytes low first), page 0, the objects,
	// page 1.
	std::string Form(const std::vector<std::string>& inObjects, uint16_t inFlags = 0x000F, int16_t inVersion = 6) const
	{
		std::string data = fBig ? "LAYO" : "OYAL";
		const std::string flags{ char(inFlags & 0xFF), char(inFlags >> 8) };
		data += Chunk("Vers", Word(inVersion) + Long(0) + flags) + Chunk("PAG#", Word(1)) + Chunk("PAGE", Word(0));
		for (const std::string& object : inObjects)
			data += object;
		return Chunk("FORM", data + Chunk("PAGE", Word(1)));
	}

protected:
	std::string Number(uint32_t inValue, int inSize) const
	{
		std::string out;
		for (int i = 0; i < inSize; ++i)
			out.push_back(char((inValue >> (fBig ? 8 * (inSize - 1 - i) : 8 * i)) & 0xFF));
		return out;
	}
	bool fBig;
};

struct StoredFormData {
	explicit StoredFormData(const std::string& inBytes) : fHandle(NewMemHandle(int32_t(inBytes.size())))
	{
		std::memcpy(*fHandle, inBytes.data(), inBytes.size());
	}
	~StoredFormData() { DisposeMemHandle(fHandle); }
	StoredFormData(const StoredFormData&) = delete;
	StoredFormData& operator=(const StoredFormData&) = delete;
	std::string Bytes() const { return std::string(*fHandle, size_t(GetMemHandleSize(fHandle))); }
	MemHandle fHandle;
};
