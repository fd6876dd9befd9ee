// Request texts stored into value cells of the kind a variable or parameter has.

#include "platform/base/VTime.h"
#include "platform/base/VValue.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageConversions.h"
#include "values/VLanguageParameterList.h"
#include "web/server/ValueCellText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

// The cell's kind and its value as the toolkit writes it.
std::pair<int, std::string> Stored(const std::string& inText, uint8_t inKind)
{
	// The cells start as undefined, so the kind read back afterwards comes from the store.
	VLanguageParameterList cells(2, lkUndefined);
	TextToValueCell(VString(inText.c_str()), inKind, cells, 1);
	const LanguageValue* cell = cells.GetCell(1);
	// Stays null if no value can be made from the cell, and the text returned is then empty. A
	// value that is made belongs to the caller, which is why it goes into a unique_ptr.
	VValueSingle* value = nullptr;
	(void)MakeVValueFromLanguageValue(*cell, &value);
	std::unique_ptr<VValueSingle> owned(value);
	VString text;
	if (owned)
		owned->GetString(text);
	// Returns the kind found in the cell, not the one asked for, because an unknown kind is stored
	// as another.
	return { cell->fKind, text.ToUTF8() };
}

TEST(ValueCellText, EachKindReadsItsText)
{
	struct Case {
		uint8_t fKind;
		const char* fText;
		int fStoredKind;
		const char* fValue;
	};
	// Among the booleans only "0" and "false" in any case give false, so "no" and even an empty
	// text are true. A number too large for a long integer stops at the limit: 99999999999 becomes
	// 2147483647. Kind 77 is not a known one and falls back to Unicode text.
	const Case cases[] = {
		{ lkReal, "3.5", lkReal, "3.5" },
		{ lkReal, "x", lkReal, "0" },
		{ lkBoolean, "0", lkBoolean, "false" },
		{ lkBoolean, "FaLsE", lkBoolean, "false" },
		{ lkBoolean, "no", lkBoolean, "true" },
		{ lkBoolean, "", lkBoolean, "true" },
		{ lkInteger, "42", lkInteger, "42" },
		{ lkLongInteger, "-70000", lkLongInteger, "-70000" },
		{ lkLongInteger, "99999999999", lkLongInteger, "2147483647" },
		{ lkLongInteger, "-99999999999", lkLongInteger, "-2147483648" },
		{ lkInt64, "9000000000", lkInt64, "9000000000" },
		{ lkTime, "01:02:03", lkTime, "1:02:03" },
		{ lkUnicodeText, "é/x?y=1", lkUnicodeText, "é/x?y=1" },
		{ 77, "other", lkUnicodeText, "other" },
	};
	for (const Case& c : cases) {
		const auto [kind, value] = Stored(c.fText, c.fKind);
		// The kind is cast to int because a uint8_t would be printed as a character.
		EXPECT_EQ(kind, c.fStoredKind) << int(c.fKind) << " " << c.fText;
		EXPECT_EQ(value, c.fValue) << int(c.fKind) << " " << c.fText;
	}
}

TEST(ValueCellText, MacTextsAreCutAndBlobsHoldTheUTF8Bytes)
{
	VLanguageParameterList cells(4, lkUndefined);
	// Longer than the 255 characters a Pascal string can count in its length byte, so that cell is
	// cut while the text handle keeps all 300.
	const std::string longText(300, 'a');
	TextToValueCell(VString(longText.c_str()), lkPascalText, cells, 1);
	TextToValueCell(VString(longText.c_str()), lkTextHandle, cells, 2);
	TextToValueCell(VString("é€"), lkBlob, cells, 3);
	EXPECT_EQ(cells.GetCell(1)->fKind, lkPascalText);
	EXPECT_EQ(cells.GetCell(2)->fKind, lkTextHandle);
	VString pascal, handle;
	cells.GetString(1, pascal);
	cells.GetString(2, handle);
	EXPECT_EQ(pascal.GetLength(), 255);
	EXPECT_EQ(handle.GetLength(), 300);
	ASSERT_EQ(cells.GetCell(3)->fKind, lkBlob);
	MemHandle bytes = GetCellHandle(*cells.GetCell(3), kBlobHandleOffset);
	ASSERT_TRUE(bytes);
	// In UTF-8 "é" takes 2 bytes and "€" takes 3, together 5, with no terminating zero. The string
	// below is therefore built with an explicit length.
	ASSERT_EQ(GetMemHandleSize(bytes), 5);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(*bytes), 5), "é€");
}

// A date is the day written, also where local midnight falls on the UTC day before.
TEST(ValueCellText, ADateIsTheDayWrittenInAnyTimeZone)
{
	const char* saved = std::getenv("TZ");
	// Copied because a later setenv may invalidate the pointer from getenv. After the loop that
	// pointer is only tested for null.
	const std::string kept = saved ? saved : "";
	// Midnight of 5 March 2024 in Auckland, 13 hours ahead, is 11:00 UTC on 4 March. A date taken
	// from the UTC day would be one day early there.
	for (const char* zone : { "UTC", "Pacific/Auckland", "America/Los_Angeles" }) {
		setenv("TZ", zone, 1);
		// Makes the C library take over the changed TZ.
		tzset();
		VLanguageParameterList cells(2, lkUndefined);
		TextToValueCell(VString("2024-03-05T00:00:00"), lkDate, cells, 1);
		ASSERT_EQ(cells.GetCell(1)->fKind, lkDate) << zone;
		VValueSingle* value = nullptr;
		(void)MakeVValueFromLanguageValue(*cells.GetCell(1), &value);
		std::unique_ptr<VValueSingle> owned(value);
		auto* time = dynamic_cast<VTime*>(owned.get());
		ASSERT_TRUE(time) << zone;
		EXPECT_EQ(time->GetYear(), 2024) << zone;
		EXPECT_EQ(time->GetMonth(), 3) << zone;
		EXPECT_EQ(time->GetDay(), 5) << zone;
	}
	// A variable that was not set is removed again, since an empty TZ is not the same as none.
	if (saved)
		setenv("TZ", kept.c_str(), 1);
	else
		unsetenv("TZ");
	tzset();
}

} // namespace
