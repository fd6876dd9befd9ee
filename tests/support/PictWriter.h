#pragma once

// Mac picture data written byte by byte for the tests of the player and its callers.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

class PictWriter {
public:
	PictWriter& Byte(uint8_t inValue)
	{
		fBytes.push_back(inValue);
		return *this;
	}
	PictWriter& Word(uint16_t inValue) { return Byte(uint8_t(inValue >> 8)).Byte(uint8_t(inValue)); }
	PictWriter& Long(uint32_t inValue) { return Word(uint16_t(inValue >> 16)).Word(uint16_t(inValue)); }
	PictWriter& Rect(uint16_t inTop, uint16_t inLeft, uint16_t inBottom, uint16_t inRight) { return Word(inTop).Word(inLeft).Word(inBottom).Word(inRight); }
	PictWriter& Bytes(std::initializer_list<uint8_t> inBytes)
	{
		fBytes.insert(fBytes.end(), inBytes);
		return *this;
	}
	PictWriter& Text(std::string_view inText)
	{
		fBytes.insert(fBytes.end(), inText.begin(), inText.end());
		return *this;
	}
	// The size word and the frame, then the version (2: with the extended header, 72 dpi).
	PictWriter& Header(uint16_t inWidth, uint16_t inHeight, int inVersion)
	{
		Word(0).Rect(0, 0, inHeight, inWidth);
		if (inVersion == 1)
			return Byte(0x11).Byte(0x01);
		return Word(0x0011).Word(0x02FF).Word(0x0C00).Word(0xFFFE).Word(0).Long(0x00480000).Long(0x00480000).Rect(0, 0, inHeight, inWidth).Long(0);
	}
	// An opcode of the version: a byte in version 1, a word on a word boundary in version 2.
	PictWriter& Op(int inVersion, uint16_t inOpcode)
	{
		if (inVersion == 1)
			return Byte(uint8_t(inOpcode));
		if (fBytes.size() & 1)
			Byte(0);
		return Word(inOpcode);
	}
	// The pixel map fields after the row bytes and bounds.
	PictWriter& PixMapFields(uint16_t inPackType, uint16_t inPixelType, uint16_t inDepth, uint16_t inComponents, uint16_t inComponentSize)
	{
		Word(0).Word(inPackType).Long(0).Long(0x00480000).Long(0x00480000).Word(inPixelType).Word(inDepth).Word(inComponents).Word(inComponentSize);
		return Long(0).Long(0).Long(0);
	}
	std::vector<ulmo::uBYTE> fBytes;
};
