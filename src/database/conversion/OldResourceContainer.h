#pragma once

// The resources of a structure of the older generation: the file itself in the classic
// resource-fork layout, or its companion ".rsr" when there is one beside it. Every read is
// checked against the resource it lies in: a word or a long past the end reads as 0, a
// Str31 never gives more than 31 characters.

#include "platform/emulation/MacResourceFork.h"

#include "platform/base/VString.h"

#include <span>
#include <string>

// A four-character resource type.
constexpr ResType MakeResType(const char (&inCode)[5])
{
	return (ResType(uint8_t(inCode[0])) << 24) | (ResType(uint8_t(inCode[1])) << 16) | (ResType(uint8_t(inCode[2])) << 8) | ResType(uint8_t(inCode[3]));
}

// Big-endian reads within a block.
class VOldBytes {
public:
	VOldBytes() = default;
	explicit VOldBytes(std::span<const uint8_t> inBytes)
		: fBytes(inBytes)
	{}
	size_t GetSize() const { return fBytes.size(); }
	bool IsEmpty() const { return fBytes.empty(); }
	bool Holds(size_t inOffset, size_t inCount) const { return inOffset <= fBytes.size() && inCount <= fBytes.size() - inOffset; }
	uint8_t Byte(size_t inOffset) const { return Holds(inOffset, 1) ? fBytes[inOffset] : 0; }
	uint16_t Word(size_t inOffset) const { return Holds(inOffset, 2) ? uint16_t((fBytes[inOffset] << 8) | fBytes[inOffset + 1]) : 0; }
	int16_t SignedWord(size_t inOffset) const { return int16_t(Word(inOffset)); }
	uint32_t Long(size_t inOffset) const { return (uint32_t(Word(inOffset)) << 16) | Word(inOffset + 2); }
	// The Str31 at the offset, from the Mac character set; the length byte is bounded by 31
	// and by the block.
	ulmo::VString Str31(size_t inOffset) const;
	// The bytes from the offset (at most inMax) as Mac text.
	ulmo::VString MacText(size_t inOffset, size_t inMax) const;
	VOldBytes Sub(size_t inOffset, size_t inCount) const;
	std::span<const uint8_t> Span() const { return fBytes; }

private:
	std::span<const uint8_t> fBytes;
};

class VOldResourceContainer {
public:
	// The companion ".rsr" (the structure's name with that extension) when it exists, else the
	// file itself. fnfErr when neither is there, mapReadErr when the bytes are no resource file.
	OSErr Open(const std::string& inStructurePath);
	// A fork already read (tests, the library window).
	void Adopt(MacResourceFork&& ioFork) { fFork = std::move(ioFork); }

	bool Has(ResType inType, int16_t inID) const { return Find(inType, inID) != nullptr; }
	// The resource's bytes; empty when it is missing.
	VOldBytes Get(ResType inType, int16_t inID) const;
	int CountOfType(ResType inType) const;
	size_t Count() const { return fFork.fResources.size(); }
	const MacResourceFork& GetFork() const { return fFork; }
	const std::string& GetPath() const { return fPath; }

private:
	const MacResourceRecord* Find(ResType inType, int16_t inID) const;

	MacResourceFork fFork;
	std::string fPath; // the file read
};

// The path with its extension replaced (inExtension without the dot).
std::string ReplaceExtension(const std::string& inPath, const char* inExtension);
