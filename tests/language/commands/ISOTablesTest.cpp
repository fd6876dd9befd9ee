// The shipped 'ISO ' tables against ICU's Mac Roman and ISO-8859-1 maps.

#include "web/commands/WebTagsCommands.h"

#include "platform/base/VTextConverters.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// The byte of inTo for byte inByte of inFrom, "?" when inTo lacks its character.
uint8_t Translate(uint8_t inByte, CharSet inFrom, CharSet inTo)
{
	VString text;
	if (!VTextConverters::ConvertToString(&inByte, 1, inFrom, text) || text.GetLength() != 1)
		return '?';
	std::string bytes;
	VString back;
	if (!VTextConverters::ConvertFromString(text.GetCPointer(), 1, inTo, bytes) || bytes.size() != 1 || !VTextConverters::ConvertToString(bytes.data(), 1, inTo, back) || back != text)
		return '?';
	return uint8_t(bytes[0]);
}

} // namespace

TEST(ISOTables, MadeFromTheCharacterSetMaps)
{
	const uint8_t* toISO = GetISOTranslationTable(0);
	const uint8_t* toMac = GetISOTranslationTable(1);
	ASSERT_NE(toISO, nullptr);
	ASSERT_NE(toMac, nullptr);
	EXPECT_EQ(GetISOTranslationTable(2), nullptr);
	for (int b = 0; b < 256; ++b) {
		EXPECT_EQ(toISO[b], Translate(uint8_t(b), VTC_MacOSAnsi, VTC_ISO_8859_1_Web)) << "Mac byte " << b;
		EXPECT_EQ(toMac[b], Translate(uint8_t(b), VTC_ISO_8859_1_Web, VTC_MacOSAnsi)) << "ISO byte " << b;
	}
	EXPECT_EQ(toISO[0x8E], 0xE9); // é
	EXPECT_EQ(toMac[0xE9], 0x8E);
}
