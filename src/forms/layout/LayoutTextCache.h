#pragma once

// The short texts of one reading of a stored form, made once and shared by count: the objects
// of a form repeat the same labels, formats and variable names, and each copy of a cached text
// takes a reference instead of a buffer of its own. A slot holds the last text whose stored
// bytes hash to it; a longer text, or one whose slot holds another, is made as before.

#include "platform/base/VString.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

class VUniToMacConverter;

class LayoutTextCache {
public:
	// How the stored bytes are taken.
	// UTF-16 units are taken where they lie, aligned or not.
	enum class Encoding : uint8_t {
		kMac = 1, // the application's Mac character set
		kUTF16 = 2, // UTF-16 code units in memory order
		kUTF16Swapped = 3, // UTF-16 code units in the other byte order
	};
	static constexpr size_t kMaxBytes = 30;

	// The text of the stored bytes into outText (a reference to the cached one when the slot
	// holds the same bytes); false when the conversion fails (outText empty then, nothing kept).
	[[gnu::always_inline]] bool Take(Encoding inEncoding, const void* inBytes, size_t inLength, ulmo::VString& outText)
	{
		if (inLength == 0 || inLength > kMaxBytes)
			return TakeUncached(inEncoding, inBytes, inLength, outText);
		const Key key = MakeKey(inEncoding, static_cast<const uint8_t*>(inBytes), inLength);
		Slot& slot = fSlots[SlotIndex(key)];
		if (!slot.fKey.Equals(key))
			return Make(key, inEncoding, inBytes, inLength, slot, outText);
		++fHits;
		// The slot's buffer with one more reference; no count is moved out of line.
		if (outText.IsNull())
			outText = slot.fText;
		else
			outText.AdoptBuffer(slot.fText.RetainBuffer(), slot.fText.GetLength());
		return true;
	}

	// True when each byte is an ASCII character that the application's Mac character set reads
	// as itself: the text's UTF-8 is then the bytes as they are, and no string need be made.
	bool IsSelfReadingASCII(const uint8_t* inBytes, size_t inLength);

	// The text made without a cache (a text past the cached length, or none).
	static bool TakeUncached(Encoding inEncoding, const void* inBytes, size_t inLength, ulmo::VString& outText);

	// Texts taken from a slot, and texts made (for the tests).
	int32_t CountHits() const { return fHits; }
	int32_t CountMade() const { return fMade; }

private:
	// The stored bytes of a cached text, with their length and encoding, as four words: whole
	// words loaded where they lie, the last one (or the halves of a short text) ending at the
	// text's last byte, so that for a given length the words hold every byte and no byte past
	// the text is read. Equal keys are equal bytes.
	struct Key {
		uint64_t fHead = 0; // length and encoding; 0 for a slot never filled
		uint64_t fWords[4] = {};
		bool Equals(const Key& inOther) const
		{
			return ((fHead ^ inOther.fHead) | (fWords[0] ^ inOther.fWords[0]) | (fWords[1] ^ inOther.fWords[1]) | (fWords[2] ^ inOther.fWords[2]) | (fWords[3] ^ inOther.fWords[3])) == 0;
		}
	};
	static uint64_t Load64(const uint8_t* inBytes)
	{
		uint64_t word;
		std::memcpy(&word, inBytes, sizeof(word));
		return word;
	}
	static uint32_t Load32(const uint8_t* inBytes)
	{
		uint32_t word;
		std::memcpy(&word, inBytes, sizeof(word));
		return word;
	}
	// 1 to kMaxBytes bytes.
	static Key MakeKey(Encoding inEncoding, const uint8_t* inBytes, size_t inLength)
	{
		Key key;
		key.fHead = uint64_t(inLength) | (uint64_t(inEncoding) << 8);
		if (inLength > 16) {
			key.fWords[0] = Load64(inBytes);
			key.fWords[1] = Load64(inBytes + 8);
			key.fWords[inLength > 24 ? 3 : 2] = Load64(inBytes + inLength - 8);
			if (inLength > 24)
				key.fWords[2] = Load64(inBytes + 16);
		} else if (inLength >= 8) {
			key.fWords[0] = Load64(inBytes);
			if (inLength > 8)
				key.fWords[1] = Load64(inBytes + inLength - 8);
		} else if (inLength >= 4) {
			key.fWords[0] = uint64_t(Load32(inBytes)) | (uint64_t(Load32(inBytes + inLength - 4)) << 32);
		} else {
			key.fWords[0] = uint64_t(inBytes[0]) | (uint64_t(inBytes[inLength / 2]) << 8) | (uint64_t(inBytes[inLength - 1]) << 16);
		}
		return key;
	}
	static size_t SlotIndex(const Key& inKey)
	{
		// The words folded apart by rotation, then one multiply whose top bits pick the slot.
		const uint64_t folded = inKey.fHead ^ inKey.fWords[0] ^ std::rotl(inKey.fWords[1], 21) ^ std::rotl(inKey.fWords[2], 42) ^ std::rotl(inKey.fWords[3], 11);
		static_assert(kSlots == 64);
		return size_t((folded * 0x9E3779B97F4A7C15ull) >> 58);
	}

	struct Slot;
	// A text its slot does not hold: made, then kept in the slot.
	bool Make(const Key& inKey, Encoding inEncoding, const void* inBytes, size_t inLength, Slot& ioSlot, ulmo::VString& outText);
	// A short Mac text through the byte table (filled as bytes are met); texts with a byte
	// that leads a two-byte character go to the general converter.
	bool MakeMacText(const uint8_t* inBytes, size_t inLength, ulmo::VString& outText);
	// The byte table's entry for a Mac byte, filled when not met yet (ioConverter is looked up
	// the first time one is needed).
	uint32_t MacUnitEntry(uint8_t inByte, const VUniToMacConverter*& ioConverter);

	struct Slot {
		Key fKey;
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
inline bool TakeLayoutText(LayoutTextCache* inCache, LayoutTextCache::Encoding inEncoding, const void* inBytes, size_t inLength, ulmo::VString& outText)
{
	return inCache ? inCache->Take(inEncoding, inBytes, inLength, outText) : LayoutTextCache::TakeUncached(inEncoding, inBytes, inLength, outText);
}
