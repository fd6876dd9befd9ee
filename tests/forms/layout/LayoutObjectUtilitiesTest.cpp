// The event mask as text: 64 characters bit 0 first, read back over the mask it changes; display
// formats told from older codes and coded values; events as properties of the kinds keeping
// them; the value-type pop-up; list item references; the placeholder picture.

#include "forms/layout/LayoutObjectUtilities.h"

#include "forms/descriptions/FormPropertyLists.h"
#include "forms/layout/FieldObject.h"
#include "forms/layout/SubFormObject.h"
#include "forms/layout/VarObject.h"
#include "forms/layout/VLayoutWebView.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/base/VFile.h"
#include "platform/panes/VFrame.h"
#include "runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

// Properties 370 to 429 are the event bits of every kind that keeps events: a set bit reads back,
// reaches the compiled record and another value than 1 clears it; other numbers are not events.
TEST(LayoutObjectUtilities, EventsAsPropertiesOfTheKindsKeepingThem)
{
	const struct {
		const char* fName;
		int32_t fChunk;
		std::unique_ptr<LayoutObject> (*fMake)(const LayoutObjectKind&);
	} kKinds[] = {
		{ "FILD", MakeIFFID("FILD"), [](const LayoutObjectKind& inKind) -> std::unique_ptr<LayoutObject> { return std::make_unique<FieldObject>(inKind); } },
		{ "VAR ", MakeIFFID("VAR "), [](const LayoutObjectKind& inKind) -> std::unique_ptr<LayoutObject> { return std::make_unique<VarObject>(inKind); } },
		{ "MULT", MakeIFFID("MULT"), [](const LayoutObjectKind& inKind) -> std::unique_ptr<LayoutObject> { return std::make_unique<SubFormObject>(inKind); } },
	};
	VEventMgr::SetModifiers(0);
	for (const auto& kind : kKinds) {
		SCOPED_TRACE(kind.fName);
		const LayoutObjectKind* row = FindLayoutObjectKind(kind.fChunk);
		ASSERT_NE(row, nullptr);
		std::unique_ptr<LayoutObject> object = kind.fMake(*row);
		ASSERT_NE(object->GetEventMask(), nullptr);
		*object->GetEventMask() = {};
		bool relayout = false, refresh = false;
		const struct {
			int32_t fNumber;
			VLayoutPropertyValue fValue;
			EventSet fAfter;
		} kEdits[] = {
			{ 370, VLayoutPropertyValue::Boolean(true), { { 1, 0 } } },
			{ 403, VLayoutPropertyValue::Long(1), { { 1, 2 } } },
			{ 429, VLayoutPropertyValue::Boolean(true), { { 1, 2 | (1u << 27) } } },
			{ 403, VLayoutPropertyValue::Long(2), { { 1, 1u << 27 } } },
			{ 370, VLayoutPropertyValue::Boolean(false), { { 0, 1u << 27 } } },
		};
		for (const auto& edit : kEdits) {
			VLayoutPropertyValue value = edit.fValue;
			ASSERT_TRUE(object->SetProperty(edit.fNumber, value, relayout, refresh)) << edit.fNumber;
			EXPECT_EQ(*object->GetEventMask(), edit.fAfter) << edit.fNumber;
			VLayoutPropertyValue read;
			object->GetProperty(edit.fNumber, read);
			EXPECT_EQ(read.fKind, VLayoutPropertyValue::kBoolean);
			EXPECT_EQ(read.fBoolean, edit.fValue.fKind == VLayoutPropertyValue::kBoolean ? edit.fValue.fBoolean : edit.fValue.fLong == 1) << edit.fNumber;
		}
		EXPECT_FALSE(refresh) << "one event changed: the property list stays";
		MemHandle record = object->BuildRuntimeObject();
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(GetObjectRecord(record)->fEvents.fWords[1] & (1u << 27), 1u << 27) << "event 59 compiled";
		DisposeDescriptionRecord(record);
		for (int32_t number : { 369, 430 }) {
			VLayoutPropertyValue value = VLayoutPropertyValue::Boolean(true);
			EXPECT_FALSE(object->SetProperty(number, value, relayout, refresh)) << number;
		}
		EXPECT_EQ(*object->GetEventMask(), (EventSet{ { 0, 1u << 27 } }));
	}
}

// The shipped property lists, which tell the events each kind shows; released after the test
// when it loaded them.
class ShippedPropertyListsTest : public RuntimeServicesTest {
protected:
	void SetUp() override
	{
		RuntimeServicesTest::SetUp();
		if (ArePropertyListsLoaded())
			return;
		VRefPtr<VFile> file(new VFile(VString(QZ_SOURCE_SHARE_DIR "/PropertyList.json")), false);
		ASSERT_TRUE(LoadPropertyListFileFrom(*file));
		InitPropertyLists();
		fLoaded = ArePropertyListsLoaded();
		ASSERT_TRUE(fLoaded);
	}
	void TearDown() override
	{
		if (fLoaded)
			ReleasePropertyLists();
		RuntimeServicesTest::TearDown();
	}
	bool fLoaded = false;
};

// With the Control key down an event's new state goes to every event the object shows, and
// only those, and the property list is marked changed; a web area shows its own seven.
TEST_F(ShippedPropertyListsTest, ControlKeySetsEveryShownEvent)
{
	const LayoutObjectKind* fieldKind = FindLayoutObjectKind(MakeIFFID("FILD"));
	const LayoutObjectKind* webKind = FindLayoutObjectKind(MakeIFFID("WEBV"));
	ASSERT_TRUE(fieldKind && webKind);
	FieldObject field(*fieldKind);
	VLayoutWebView web(*webKind);
	for (LayoutObject* object : { static_cast<LayoutObject*>(&field), static_cast<LayoutObject*>(&web) }) {
		SCOPED_TRACE(object == &field ? "field" : "web area");
		EventSet events{};
		bool changed = false;
		VEventMgr::SetModifiers(kControlKey);
		EXPECT_TRUE(SetEventProperty(*object, events, 419, VLayoutPropertyValue::Boolean(true), changed));
		VEventMgr::SetModifiers(0);
		EXPECT_TRUE(changed);
		int32_t shown = 0, hidden = 0;
		for (int32_t number = kFirstEventProperty; number <= kLastEventProperty; ++number) {
			VLayoutPropertyValue bit;
			ASSERT_TRUE(GetEventProperty(events, number, bit));
			const bool shows = object->HasProperty(number) == 1;
			EXPECT_EQ(bit.fBoolean, shows) << number;
			(shows ? shown : hidden) += 1;
		}
		EXPECT_GT(shown, 1);
		EXPECT_GT(hidden, 0);
		// And clears them the same way, leaving bits no property shows.
		events.fWords[1] |= 0x80000000u;
		VEventMgr::SetModifiers(kControlKey);
		EXPECT_TRUE(SetEventProperty(*object, events, 419, VLayoutPropertyValue::Boolean(false), changed));
		VEventMgr::SetModifiers(0);
		EXPECT_EQ(events, (EventSet{ { 0, 0x80000000u } }));
	}
	VLayoutPropertyValue out;
	EventSet events{};
	bool changed = false;
	EXPECT_FALSE(GetEventProperty(events, 430, out));
	EXPECT_FALSE(SetEventProperty(field, events, 369, VLayoutPropertyValue::Boolean(true), changed));
	EXPECT_FALSE(changed);
}

// The value-type pop-up: each kind at its place and back; the number kinds share one entry.
TEST(LayoutObjectUtilities, TypeHintMenu)
{
	const struct {
		int32_t fKind, fIndex, fBack;
	} kCases[] = {
		{ 12, 1, 12 }, { 0, 2, 0 }, { 2, 3, 2 }, { 1, 4, 1 }, { 8, 4, 1 }, { 9, 4, 1 }, { 4, 5, 4 }, { 11, 6, 11 },
		{ 3, 7, 3 }, { 38, 8, 38 }, { 42, 9, 42 }, { 0x10C, 1, 12 }, { 5, 0, 0 }, { 255, 0, 0 },
	};
	for (const auto& test : kCases) {
		EXPECT_EQ(TypeHintToMenuIndex(test.fKind), test.fIndex) << test.fKind;
		EXPECT_EQ(MenuIndexToTypeHint(TypeHintToMenuIndex(test.fKind)), test.fBack) << test.fKind;
	}
	for (int32_t index : { -1, 10 })
		EXPECT_EQ(MenuIndexToTypeHint(index), 0) << index;
}

// ":list,item" with spaces around the numbers parses; without its ":" or its "," it does not;
// numbers beyond 16 bits are held at their bounds. The length-prefixed form reads the same.
TEST(LayoutObjectUtilities, ListItemReferences)
{
	const struct {
		const char* fText;
		bool fParsed;
		int32_t fList, fItem;
	} kCases[] = {
		{ ":1000,3", true, 1000, 3 },
		{ ":  20 ,  7 ", true, 20, 7 },
		{ ":5,", true, 5, 0 },
		{ ":-4,2", true, -4, 2 },
		{ ":1000", false, 0, 0 },
		{ "1000,3", false, 0, 0 },
		{ "", false, 0, 0 },
		{ ":", false, 0, 0 },
	};
	for (const auto& test : kCases) {
		int16_t list = 0, item = 0;
		EXPECT_EQ(ParseListItemReference(VString(test.fText), list, item), test.fParsed) << test.fText;
		if (test.fParsed) {
			EXPECT_EQ(list, test.fList) << test.fText;
			EXPECT_EQ(item, test.fItem) << test.fText;
		}
		uint8_t pascal[256] = { uint8_t(std::strlen(test.fText)) };
		std::memcpy(pascal + 1, test.fText, std::strlen(test.fText));
		int32_t longList = 0, longItem = 0;
		EXPECT_EQ(ParsePascalListItemReference(pascal, longList, longItem), test.fParsed) << test.fText;
		if (test.fParsed) {
			EXPECT_EQ(longList, test.fList) << test.fText;
			EXPECT_EQ(longItem, test.fItem) << test.fText;
		}
	}
	int16_t list = 0, item = 0;
	ASSERT_TRUE(ParseListItemReference(VString(":70000,-70000"), list, item));
	EXPECT_EQ(list, 32767);
	EXPECT_EQ(item, -32768);
	// The length byte bounds the text: a comma past it is not seen.
	const uint8_t cut[] = { 3, ':', '1', '2', ',', '4' };
	int32_t longList = 0, longItem = 0;
	EXPECT_FALSE(ParsePascalListItemReference(cut, longList, longItem));
}

// The placeholder: the program's picture from the rectangle's corner over white with the text
// after it; a picture that cannot be found leaves the background and draws the text only.
TEST(LayoutObjectUtilities, PlaceholderPictures)
{
	constexpr VColor kGrey = VColor::FromRGB(0x808080);
	const VRect rect{ 10, 10, 110, 50 };
	auto draw = [&](const char* inPath, const char* inText) {
		VRefPtr<VImage> image = VImage::Create(120, 60);
		image->Fill(kGrey);
		VImageGraphicContext context(*image);
		DrawPlaceholderPicture(context, VString(inPath), VString(inText), rect);
		return image;
	};
	auto dark = [](const VImage& inImage, int32_t inLeft, int32_t inRight) {
		size_t count = 0;
		for (int32_t y = 10; y < 50; ++y)
			for (int32_t x = inLeft; x < inRight; ++x)
				count += inImage.GetPixel(x, y).fRed < 0x40;
		return count;
	};
	VRefPtr<VImage> shown = draw("Images/zone-plugin.png", "vArea");
	const VColor mark = shown->GetPixel(15, 15), plug = shown->GetPixel(19, 20), white = shown->GetPixel(100, 45), outside = shown->GetPixel(5, 5);
	EXPECT_TRUE(mark.fBlue > 0x80 && mark.fRed < 0x80) << int(mark.fRed) << " " << int(mark.fBlue);
	EXPECT_EQ(plug.fRed, 0xFF) << "the picture's own drawing, not a fill";
	EXPECT_EQ(white.fRed, 0xFF);
	EXPECT_EQ(outside.fRed, 0x80) << "nothing drawn outside the rectangle";
	EXPECT_GT(dark(*shown, 32, 110), 10u) << "the text after the picture";

	VRefPtr<VImage> missing = draw("Images/none.png", "vArea");
	EXPECT_EQ(missing->GetPixel(100, 45).fRed, 0x80) << "no picture: the background stays";
	EXPECT_GT(dark(*missing, 10, 110), 10u);
	VRefPtr<VImage> empty = draw("Images/zone-plugin.png", "");
	EXPECT_EQ(dark(*empty, 32, 110), 0u);
	VRefPtr<VImage> escaping = draw("../share/Images/zone-plugin.png", "");
	EXPECT_EQ(escaping->GetPixel(15, 15).fRed, 0x80) << "a path out of the resources is no picture";
}

} // namespace
