#pragma once

// The short texts of one reading of a stored form, made once and shared by count: the objects
// of a form repeat the same labels, formats and variable names, and each copy of a cached text
// takes a reference instead of a buffer of its own. A slot holds the last text whose stored
// bytes hash to it; a longer text, or one whose slot holds another, is made as before.

#include "platform/base/VString.h"

#include <array>
#include <cstddef>
#include <cstdint>

class VUniToMacConverter;

class LayoutTextCache {
public:
	// How the stored bytes are taken.
	enum class Encoding : uint8_t {
		kMac = 1, // the application's Mac character set
		kUTF16 = 2, // UTF-16 code units in memory order
	};
	static constexpr size_t kMaxBytes = 30;

	// The text of the stored bytes into outText (a reference to the cached one when the slot
	// holds the same bytes); false when the conversion fails (outText empty then, nothing kept).
	bool Take(Encoding inEncoding, const void* inBytes, size_t inLength, ulmo::VString& outText);

	// True when each byte is an ASCII character that the application's Mac character set reads
	// as itself: the text's UTF-8 is then the bytes as they are, and no string need be made.
	bool IsSelfReadingASCII(const uint8_t* inBytes, size_t inLength);

	// Texts taken from a slot, and texts made (for the tests).
	int32_t CountHits() const { return fHits; }
	int32_t CountMade() const { return fMade; }

private:
	// A short Mac text through the byte table (filled as bytes are met); texts with a byte
	// that leads a two-byte character go to the general converter.
	bool MakeMacText(const uint8_t* inBytes, size_t inLength, ulmo::VString& outText);
	// The byte table's entry for a Mac byte, filled when not met yet (ioConverter is looked up
	// the first time one is needed).
	uint32_t MacUnitEntry(uint8_t inByte, const VUniToMacConverter*& ioConverter);

	struct Slot {
		Encoding fEncoding{};
		uint8_t fLength = 0;
		uint8_t fBytes[kMaxBytes];
		ulmo::VString fText;
	};
	static constexpr size_t kSlots = 64;
	std::array<Slot, kSlots> fSlots;
	// Per Mac byte: 0 not met yet, kUnitKnown with its character, or kLeadByte.
	static constexpr uint32_t kUnitKnown = 0x10000;
	static constexpr uint32_t kLeadByte = 0x20000;
	std::array<uint32_t, 256> fMacUnits{};
	int32_t fHits = 0;
	int32_t fMade = 0;
};

// The text of the stored bytes, through the cache when there is one.
bool TakeLayoutText(LayoutTextCache* inCache, LayoutTextCache::Encoding inEncoding, const void* inBytes, size_t inLength, ulmo::VString& outText);
