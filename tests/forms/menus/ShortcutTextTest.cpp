// The shortcut text between the form editor and form objects, and the modifier conversions.

#include "forms/menus/ShortcutText.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(ShortcutText, EncodeAndDecode)
{
	struct Case {
		const char* fKey;
		sLONG fCode;
		uint32_t fFlags;
		const char* fText;
		uint32_t fDecodedFlags;
	} cases[] = {
		{ "A", 65, 9, "A{{{}}}65{{{}}}9", 9 },
		{ "", 0, 31, "", 0 },
		{ "", 116, 4, "{{{}}}116{{{}}}2", 2 }, // the second shift flag travels as shift
		{ "b", 0, 6 | 16, "b{{{}}}0{{{}}}18", 18 },
	};
	for (const Case& c : cases) {
		const VString text = EncodeShortcutText(VString(c.fKey), c.fCode, c.fFlags);
		EXPECT_EQ(text, VString(c.fText)) << c.fText;
		VString key;
		sLONG code = -1;
		uint32_t flags = 99;
		DecodeShortcutText(text, key, code, flags);
		EXPECT_EQ(key, VString(c.fKey)) << c.fText;
		EXPECT_EQ(code, c.fCode) << c.fText;
		EXPECT_EQ(flags, c.fDecodedFlags) << c.fText;
	}
	// Missing parts give 0; a stored 4 is no flag; other bits are dropped.
	VString key;
	sLONG code = -1;
	uint32_t flags = 99;
	DecodeShortcutText(VString("Z"), key, code, flags);
	EXPECT_EQ(key, VString("Z"));
	EXPECT_EQ(code, 0);
	EXPECT_EQ(flags, 0u);
	DecodeShortcutText(VString("x{{{}}}7{{{}}}36"), key, code, flags);
	EXPECT_EQ(flags, 0u);
	DecodeShortcutText(VString("x{{{}}}junk{{{}}}"), key, code, flags);
	EXPECT_EQ(code, 0);
}

TEST(ShortcutText, ModifierConversions)
{
	EXPECT_EQ(ModifiersToShortcutFlags(0x10 | 0x2 | 0x8 | 0x1), 11u);
	EXPECT_EQ(ShortcutFlagsToModifiers(1 | 2 | 8 | 16), 0x1Au);
	EXPECT_EQ(MacModifiersToShortcutFlags(0x100 | 0x200 | 0x800 | 0x1000), 11u);
	EXPECT_EQ(ShortcutFlagsToMacModifiers(1 | 2 | 8 | 16), 0xB00);
	EXPECT_EQ(ShortcutFlagsToMacModifiers(2 | 4), 0) << "shift only as the flag 2 alone";
	EXPECT_EQ(ShortcutFlagsToMacModifiers(4), 0);
}
