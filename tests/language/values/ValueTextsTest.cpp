// Values as text for the watch list and value displays: escapes that read back, bytes in
// hexadecimal, sizes, hexadecimal numbers, and typed texts stored into cells and elements.

#include "ValueFixtures.h"

#include "language/values/ValueTexts.h"
#include "platform/base/VFolder.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// Converts a VString copy in place, in the direction inEscape chooses, and returns it as UTF-8, so
// both directions can be compared as plain std::string values.
std::string Escaped(const std::string& inText, bool inEscape)
{
	VString text(std::string_view{ inText });
	if (inEscape)
		EscapeControlCharacters(text);
	else
		UnescapeControlCharacters(text);
	return text.ToUTF8();
}

} // namespace

TEST(ValueTexts, EscapesReadBackToTheText)
{
	struct Case {
		std::string fPlain;
		std::string fEscaped;
	};
	// The third case is a backslash followed by a real newline: the backslash doubles and the
	// newline becomes a backslash and n, four characters in all. Doubling the backslash is what
	// lets the first case read back as a backslash and n, not as a newline.
	const Case cases[] = {
		{ "\\n", "\\\\n" }, // a backslash and n: three characters
		{ "a\nb\rc\td\fe\vf", "a\\nb\\rc\\td\\fe\\vf" },
		{ "\\\n", "\\\\\\n" },
		{ "plain", "plain" },
		{ "", "" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Escaped(c.fPlain, true), c.fEscaped) << c.fEscaped;
		EXPECT_EQ(Escaped(c.fEscaped, false), c.fPlain) << c.fEscaped;
	}
	// The last backslash has nothing after it, so unescaping must keep it without looking for a
	// second character.
	EXPECT_EQ(Escaped("\\q and a final \\", false), "\\q and a final \\") << "other backslashes stay";
}

TEST(ValueTexts, BytesAsHexBreakAfterSixteen)
{
	// Seventeen bytes, one more than a line holds: 0 to 15 fill the first line and 0xAB, at index
	// 16, goes to the second. The newline takes the place of the space there, and nothing follows
	// the last byte.
	std::string bytes;
	for (int i = 0; i < 17; ++i)
		bytes += char(i == 16 ? 0xAB : i);
	VString text;
	ASSERT_TRUE(FormatBytesAsHex(bytes.data(), bytes.size(), text));
	EXPECT_EQ(text.ToUTF8(), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\nAB");
	// The text still holds the dump above, so the empty result shows that a count of zero replaces
	// the old content.
	ASSERT_TRUE(FormatBytesAsHex(bytes.data(), 0, text));
	EXPECT_EQ(text.ToUTF8(), "");
}

namespace {

// The application's texts for a scope (none when inFolder is null), the previous ones back
// after it: the size formats come from them.
class StApplicationTexts {
public:
	explicit StApplicationTexts(VFolder* inFolder)
		: fPrevious(GetApplicationLocalizationManager())
	{
		// This local reference ends with the constructor, so the manager lasts through the scope
		// only if the setter holds a reference of its own.
		VRefPtr<VQzLocalizationManager> manager(inFolder ? CreateLocalizationManager(nullptr, kDialectEnglishUS, inFolder) : nullptr, false);
		SetApplicationLocalizationManager(manager.Get());
	}
	// Runs also when an ASSERT returns early from the test, so later tests find the manager they
	// would have had, or none.
	~StApplicationTexts() { SetApplicationLocalizationManager(fPrevious.Get()); }

private:
	VRefPtr<VQzLocalizationManager> fPrevious;
};

} // namespace

TEST(ValueTexts, SizesAndNumbers)
{
	// Without the application's texts the number is shown without its unit; with them, in
	// the unit's format.
	struct SizeCase {
		int64_t fCount;
		const char* fBare;
		const char* fShown;
	};
	// 10239 is the last count shown in bytes; 10240 is 10 * 1024 and becomes 10. The third count,
	// 8589934592 bytes, needs more than 32 bits and is still shown in KB: 8589934592 / 1024 =
	// 8388608.
	const SizeCase sizes[] = { { 10239, "10239", "10239 bytes" }, { 10240, "10", "10 KB" }, { 4294967296LL * 2, "8388608", "8388608 KB" }, { 0, "0", "0 bytes" } };
	VRefPtr<VFolder> share(RetainApplicationResourcesFolder(), false);
	ASSERT_TRUE(share) << "QZ_SHARE_DIR names no folder";
	// The cast gives both list entries one type; a bare nullptr beside a VFolder* would leave the
	// loop's list without a deducible type.
	for (VFolder* folder : { static_cast<VFolder*>(nullptr), share.Get() }) {
		StApplicationTexts texts(folder);
		for (const SizeCase& c : sizes) {
			VString text;
			FormatByteSize(c.fCount, text);
			EXPECT_EQ(text.ToUTF8(), folder ? c.fShown : c.fBare) << c.fCount;
		}
	}
	struct NumberCase {
		const char* fText;
		int64_t fValue;
	};
	// "x1F" lacks the leading 0, so it is no hexadecimal number and reads as 0. The last case does
	// not fit in 32 bits.
	for (const NumberCase& c : { NumberCase{ "0x1F", 31 }, NumberCase{ "0X10", 16 }, NumberCase{ "0", 0 }, NumberCase{ "-12", -12 }, NumberCase{ "x1F", 0 }, NumberCase{ "5000000000", 5000000000LL } })
		EXPECT_EQ(ParseLongWithHexPrefix(VString(c.fText)), c.fValue) << c.fText;
	// 100 / 3 is cut to 33. A total of zero, two lines below, gives 0 instead of a division.
	EXPECT_EQ(ComputePercent(1, 3), 33);
	EXPECT_EQ(ComputePercent(4000000000u, 4000000000u), 100) << "no 32-bit overflow";
	EXPECT_EQ(ComputePercent(5, 0), 0);
}

TEST(ValueTexts, TypedTextsGoIntoCellsAndElements)
{
	StLanguageValue real;
	MakeRealCell(real.Get(), 0);
	EXPECT_TRUE(SetLanguageValueFromText(VString("2.5"), real.Get(), -1, -1));
	EXPECT_EQ(CellGet<double>(&real.Get(), kValueOffset), 2.5);

	StLanguageValue number;
	MakeLongCell(number.Get(), 0);
	EXPECT_TRUE(SetLanguageValueFromText(VString("0xFF"), number.Get(), -1, -1));
	EXPECT_EQ(CellGet<int32_t>(&number.Get(), kValueOffset), 255);

	StLanguageValue text;
	MakeUnicodeCell(text.Get(), "old");
	EXPECT_TRUE(SetLanguageValueFromText(VString("new"), text.Get(), -1, -1));
	EXPECT_EQ(SampleCellText(text.Get()), "new");

	// A BLOB takes bytes up to 255 only.
	StLanguageValue blob;
	ASSERT_EQ(InitLanguageValue(lkBlob, 0, blob.Get()), kLvOK);
	ASSERT_EQ(ResizeBlobValue(blob.Get(), 4, true, 0), kLvOK);
	EXPECT_FALSE(SetLanguageValueFromText(VString("300"), blob.Get(), 2, -1));
	EXPECT_TRUE(SetLanguageValueFromText(VString("0xFF"), blob.Get(), 2, -1));
	// Only byte 2 has changed. The expected string needs its explicit length of 4, as it would
	// otherwise end at its first zero byte.
	EXPECT_EQ(HandleByteString(GetCellHandle(blob.Get(), kBlobHandleOffset)), std::string("\0\0\xFF\0", 4));

	// Elements 0..N are set; N + 1 and -1 change nothing; -2 sets the current element.
	StLanguageValue array;
	// A size of 3 gives the elements 1 to 3 and the element 0 besides, so index 3 is the last that
	// can be set.
	ASSERT_EQ(MakeLanguageArrayValue(array.Get(), lkLongArray, 0, 3), kLvOK);
	struct Case {
		int32_t fIndex;
		const char* fText;
		bool fStored;
	};
	for (const Case& c : { Case{ 0, "7", true }, Case{ 3, "9", true }, Case{ 4, "1", false }, Case{ -1, "1", false } })
		EXPECT_EQ(SetLanguageValueFromText(VString(c.fText), array.Get(), c.fIndex, -1), c.fStored) << c.fIndex;
	EXPECT_EQ(GetNumericArrayElementAsLong(array.Get(), 0), 7);
	EXPECT_EQ(GetNumericArrayElementAsLong(array.Get(), 3), 9);
	// The refused index 4 must not have made the array grow.
	EXPECT_EQ(GetLanguageArraySize(array.Get()), 3);
	EXPECT_TRUE(SetLanguageValueFromText(VString("2"), array.Get(), -2, -1));
	EXPECT_EQ(GetArrayCurrentElement(array.Get()), 2);

	StLanguageValue texts;
	ASSERT_EQ(MakeLanguageArrayValue(texts.Get(), lkUnicodeTextArray, 0, 2), kLvOK);
	EXPECT_TRUE(SetLanguageValueFromText(VString("b"), texts.Get(), 2, -1));
	VString element;
	ASSERT_EQ(GetTextArrayElement(texts.Get(), 2, element), kLvOK);
	EXPECT_EQ(element.ToUTF8(), "b");
}
