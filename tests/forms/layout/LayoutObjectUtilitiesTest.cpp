// The event mask as text: 64 characters bit 0 first, read back over the mask it changes; display
// formats told from older codes and coded values.

#include "forms/layout/LayoutObjectUtilities.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

TEST(LayoutObjectUtilities, EventMasksAsText)
{
	const EventSet kMasks[] = { {}, { { 1, 0 } }, { { 0x80000000u, 1 } }, { { 0xFFFFFFFFu, 0xFFFFFFFFu } }, { { 0x9801FAu, 0x40u } } };
	for (const EventSet& mask : kMasks) {
		VString text;
		EventMaskToText(mask, text);
		ASSERT_EQ(text.GetLength(), 64);
		for (int bit = 0; bit < 64; ++bit)
			EXPECT_EQ(text[bit], ((mask.fWords[bit / 32] >> (bit % 32)) & 1) ? '1' : '0') << bit;
		EventSet back{ { 0x12345678u, 0x9ABCDEF0u } };
		TextToEventMask(text, back);
		EXPECT_EQ(back, mask);
	}
	VString bitZero;
	EventMaskToText({ { 1, 0 } }, bitZero);
	EXPECT_EQ(bitZero.ToUTF8(), "1" + std::string(63, '0'));

	// Other characters leave their bits; past 64 characters nothing changes; a short text
	// changes only its places.
	const struct {
		const char* fText;
		EventSet fBefore, fAfter;
	} kTexts[] = {
		{ "1x0", { { 0x6, 0 } }, { { 0x3, 0 } } },
		{ "", { { 0x5, 0x5 } }, { { 0x5, 0x5 } } },
		{ "0000000000000000000000000000000000000000000000000000000000000000111", { { 0xF, 0xF } }, { { 0, 0 } } },
	};
	for (const auto& test : kTexts) {
		EventSet events = test.fBefore;
		TextToEventMask(VString(test.fText), events);
		EXPECT_EQ(events, test.fAfter) << test.fText;
	}
}

// Older numeric codes are single bytes below 32 or in 101..131; coded values four bytes from 0.
TEST(LayoutObjectUtilities, TextualDisplayFormats)
{
	const struct {
		std::string fFormat;
		bool fTextual;
	} kCases[] = {
		{ "", true },
		{ "#", true },
		{ std::string(1, '\x1F'), false },
		{ std::string(1, ' '), true },
		{ std::string(1, 'd'), true },	   // 100
		{ std::string(1, 'e'), false },	   // 101
		{ std::string(1, '\x83'), false }, // 131
		{ std::string(1, '\x84'), true },	   // 132
		{ std::string("\0\x03\0\x02", 4), false },
		{ std::string("\x01\x03\0\x02", 4), true },
		{ std::string("\0\x03\0", 3), true },
		{ "ee", true },
	};
	for (const auto& test : kCases)
		EXPECT_EQ(IsTextualPascalFormat(reinterpret_cast<const uint8_t*>(test.fFormat.data()), test.fFormat.size()), test.fTextual) << test.fFormat.size() << " " << int(uint8_t(test.fFormat.empty() ? 0 : test.fFormat[0]));
}

} // namespace
