// The form editor's default objects: stored from objects, kept as FORM "Tmpl", read back,
// copied from, and released.

#include "forms/layout/DrawingObject.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/LayoutObjectDefaults.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VObjectResizeKnob.h"
#include "StoredFormBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Neither colour is the black or white given to the fresh objects below, so a colour copied from a
// default can be told from an object's own.
const VColor kRed = VColor::FromRGB(0xFF0000);
const VColor kGreen = VColor::FromRGB(0x00FF00);

// Takes a literal of exactly four characters plus its terminator, so short codes need their blank,
// as in "VAR ". The rectangle is top, left, bottom, right.
std::unique_ptr<LayoutObject> Make(const char (&inCode)[5])
{
	auto object = NewLayoutObjectForChunk(MakeIFFID(inCode));
	object->SetRect(MacRect{ 10, 20, 40, 80 });
	return object;
}

// The cast is not checked at run time, so inCode must name a kind whose class derives from
// DrawingObject, such as RECT, OVAL or RRCT.
std::unique_ptr<LayoutObject> Coloured(const char (&inCode)[5], const VColor& inLine, const VColor& inFill)
{
	auto object = Make(inCode);
	auto& drawing = static_cast<DrawingObject&>(*object).GetDrawingSpec();
	drawing.SetLineColor(VQzColor(kColorCodePlain, inLine));
	drawing.SetFillColor(VQzColor(kColorCodePlain, inFill));
	return object;
}

// Has the same precondition as Coloured: the object must really be a DrawingObject.
const VLayoutObjectDrawingSpec& DrawingOf(const LayoutObject& inObject)
{
	return static_cast<const DrawingObject&>(inObject).GetDrawingSpec();
}

// Packs four characters with the first in the highest byte, so "RECT" gives 0x52454354. The step
// through uint8_t keeps a character above 0x7F from spreading its sign over the other bytes. The
// string must have at least four characters.
int32_t IDOf(const std::string& inCode)
{
	return int32_t((uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint32_t(uint8_t(inCode[3])));
}

// The IDs of the chunks directly in the stored defaults' FORM, past its type.
std::vector<std::string> ChunkIDs(MemHandle inData)
{
	std::vector<std::string> ids;
	const std::string bytes(*inData, size_t(GetMemHandleSize(inData)));
	// Data that does not start with "FORM" is taken to be in little order, where the same ID reads
	// "MROF".
	const bool big = bytes.compare(0, 4, "FORM") == 0;
	// IDs come back in reading order for both byte orders, so callers compare with plain codes.
	auto id = [&](size_t inAt) {
		std::string text = bytes.substr(inAt, 4);
		return big ? text : std::string(text.rbegin(), text.rend());
	};
	auto size = [&](size_t inAt) {
		uint32_t value = 0;
		for (int i = 0; i < 4; ++i)
			value |= uint32_t(uint8_t(bytes[inAt + size_t(i)])) << (big ? 8 * (3 - i) : 8 * i);
		return value;
	};
	// Bytes 0 to 3 hold the group's ID and 4 to 7 its length, so the type is at 8 and the first
	// chunk at 12.
	ids.push_back(id(8)); // the form's type
	// Stops when fewer than the 8 bytes of a chunk header are left.
	for (size_t at = 12; at + 8 <= bytes.size();) {
		ids.push_back(id(at));
		// The stored length leaves out the pad byte, so it is rounded up to even: a length of 5
		// moves on by 8 + 6 = 14, a length of 8 by 16.
		at += 8 + ((size(at + 4) + 1) & ~1u);
	}
	return ids;
}

// The defaults are shared by the whole process, so they are emptied before and after a test by
// loading a null handle. Without this, a default stored by one test would be found by the next.
class ObjectDefaults : public testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(LoadObjectDefaults(nullptr), 0); }
	void TearDown() override { ASSERT_EQ(LoadObjectDefaults(nullptr), 0); }
};

TEST_F(ObjectDefaults, StoredSavedAndLoadedBack)
{
	ASSERT_TRUE(Coloured("RECT", kRed, kGreen)->StoreAsDefault());
	auto text = Make("TEXT");
	text->SetName(VString("Caption"));
	ASSERT_TRUE(text->StoreAsDefault());
	// The caller owns the returned handle and disposes of it.
	MemHandle stored = SaveObjectDefaults();
	ASSERT_NE(stored, nullptr);

	// Emptied first, so that what is found afterwards can only have come from the saved handle.
	ASSERT_EQ(LoadObjectDefaults(nullptr), 0);
	EXPECT_EQ(GetObjectDefault(MakeIFFID("RECT")), nullptr);
	ASSERT_EQ(LoadObjectDefaults(stored), 0);
	// The handle goes before the defaults are looked at, so they must not depend on its bytes.
	DisposeMemHandle(stored);
	const LayoutObject* rect = GetObjectDefault(MakeIFFID("RECT"));
	ASSERT_NE(rect, nullptr);
	EXPECT_EQ(rect->GetDocument(), nullptr);
	EXPECT_EQ(DrawingOf(*rect).GetLineColor().GetColor(), kRed);
	ASSERT_NE(GetObjectDefault(MakeIFFID("TEXT")), nullptr);
	EXPECT_EQ(GetObjectDefault(MakeIFFID("TEXT"))->GetName().ToUTF8(), "Caption");

	// A new rectangle takes the stored one's line and fill; a new oval has no default and
	// keeps its own.
	auto fresh = Coloured("RECT", kBlackColor, kWhiteColor);
	// A null source means the stored default of the object's own kind. The result is true when
	// there was one to copy from.
	ASSERT_TRUE(static_cast<DrawingObject&>(*fresh).CopyAttributesFrom(nullptr));
	EXPECT_EQ(DrawingOf(*fresh).GetLineColor().GetColor(), kRed);
	EXPECT_EQ(DrawingOf(*fresh).GetFillColor().GetColor(), kGreen);
	EXPECT_EQ(fresh->GetRect(), (MacRect{ 10, 20, 40, 80 }));
	auto oval = Coloured("OVAL", kBlackColor, kWhiteColor);
	EXPECT_FALSE(static_cast<DrawingObject&>(*oval).CopyAttributesFrom(nullptr));
	EXPECT_EQ(DrawingOf(*oval).GetLineColor().GetColor(), kBlackColor);
	// A rounded rectangle is not of the rectangle's class: the rectangle's default is not its.
	ASSERT_TRUE(Coloured("RRCT", kBlackColor, kWhiteColor)->StoreAsDefault());
	auto round = Coloured("RRCT", kGreen, kGreen);
	ASSERT_TRUE(static_cast<DrawingObject&>(*round).CopyAttributesFrom(nullptr));
	// Black is the colour of the RRCT default. Red would mean that the rectangle's default had
	// been used, green that nothing was copied.
	EXPECT_EQ(DrawingOf(*round).GetLineColor().GetColor(), kBlackColor);
}

TEST_F(ObjectDefaults, SlotsOfTheKinds)
{
	// A library picture shares the static picture's slot.
	ASSERT_TRUE(Make("PICT")->StoreAsDefault());
	// The second store replaces the first, so asking for PICT now finds an object whose chunk ID
	// is SPIC.
	ASSERT_TRUE(Make("SPIC")->StoreAsDefault());
	ASSERT_NE(GetObjectDefault(MakeIFFID("PICT")), nullptr);
	EXPECT_EQ(GetObjectDefault(MakeIFFID("PICT"))->GetChunkID(), MakeIFFID("SPIC"));
	EXPECT_EQ(GetObjectDefault(MakeIFFID("PICT")), GetObjectDefault(MakeIFFID("SPIC")));
	// Groups have none, nor variable kinds past 32.
	EXPECT_FALSE(Make("GRUP")->StoreAsDefault());
	EXPECT_EQ(GetObjectDefault(MakeIFFID("GRUP")), nullptr);
	// A kind outside the table, above or below, gives null and is not an error.
	EXPECT_EQ(GetObjectDefault(MakeIFFID("VAR "), 40), nullptr);
	EXPECT_EQ(GetObjectDefault(MakeIFFID("VAR "), -1), nullptr);
	ASSERT_TRUE(Make("VAR ")->StoreAsDefault());
	EXPECT_NE(GetObjectDefault(MakeIFFID("VAR "), 0), nullptr);

	// The default of an object with a method has none; the object keeps its own.
	auto field = Make("FILD");
	static_cast<EditableObject&>(*field).SetMethodNumber(12);
	ASSERT_TRUE(field->StoreAsDefault());
	// This form of the call finds the slot from the object itself instead of from a chunk ID and a
	// kind.
	const LayoutObject* stored = GetObjectDefault(*field);
	ASSERT_NE(stored, nullptr);
	EXPECT_EQ(stored->GetMethodNumber(), 0);
	EXPECT_EQ(field->GetMethodNumber(), 12);

	// Clears the variable kinds' table only; the field's default stays.
	ClearVarObjectDefaults();
	EXPECT_EQ(GetObjectDefault(MakeIFFID("VAR "), 0), nullptr);
	EXPECT_NE(GetObjectDefault(MakeIFFID("FILD")), nullptr);
}

TEST_F(ObjectDefaults, WrittenInTheirOrder)
{
	// The objects are stored in an order unlike the one expected below, so the test shows that the
	// written order does not follow the order of storing.
	for (const char* code : { "FILD", "OVAL", "VAR ", "RECT", "GRID", "GDTL" }) {
		// The loop variable is a pointer, so the four characters are copied into an array of five,
		// the last one staying zero.
		char id[5] = {};
		std::memcpy(id, code, 4);
		ASSERT_TRUE(NewLayoutObjectForChunk(MakeIFFID(id))->StoreAsDefault()) << code;
	}
	MemHandle stored = SaveObjectDefaults();
	ASSERT_NE(stored, nullptr);
	const std::vector<std::string> all = ChunkIDs(stored);
	ASSERT_GE(all.size(), 2u);
	EXPECT_EQ(all[0], "Tmpl");
	EXPECT_EQ(all[1], "Vers");
	std::vector<std::string> objects;
	// Keeps only the IDs known as layout objects, which drops the form's type, the version and
	// other chunks that are not objects.
	for (const std::string& id : all)
		if (FindLayoutObjectKind(IDOf(id)))
			objects.push_back(id);
	const std::vector<std::string> expected{ "GRID", "RECT", "OVAL", "VAR ", "FILD", "GDTL" };
	EXPECT_EQ(objects, expected);
	DisposeMemHandle(stored);

	// The variable table alone, from kind 32 down.
	MemHandle handle = NewMemHandle(0);
	IFFContext root, form;
	ASSERT_EQ(IFFOpenHandleRoot(handle, 0, true, root), 0);
	// The length is not known until the table is written. The bytes are read back only after the
	// group and then the root have been closed, inner one first.
	ASSERT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, kIFF_Tmpl, form), 0);
	LayoutSpecWriter specs;
	ASSERT_EQ(WriteVarObjectDefaults(form, specs), 0);
	ASSERT_EQ(IFFEndGroup(form), 0);
	ASSERT_EQ(IFFCloseRoot(root), 0);
	EXPECT_EQ(ChunkIDs(handle).back(), "VAR ");
	DisposeMemHandle(handle);
}

TEST_F(ObjectDefaults, NamesKeepTheirCharacterSet)
{
	// A name of the Mac character set and one of UTF-8 read back the same.
	auto mac = Make("RECT");
	mac->SetName(VString("Caf\xC3\xA9 \xE2\x80\xA0"));
	// Flag 0 goes with the name of the Mac character set and flag 1 with the UTF-8 name. Both are
	// saved together, so the setting has to be kept for each object separately.
	mac->SetStringFlags(0);
	auto utf8 = Make("OVAL");
	utf8->SetName(VString("\xE6\x97\xA5\xE6\x9C\xAC"));
	utf8->SetStringFlags(1);
	ASSERT_TRUE(mac->StoreAsDefault());
	ASSERT_TRUE(utf8->StoreAsDefault());
	MemHandle stored = SaveObjectDefaults();
	ASSERT_NE(stored, nullptr);
	ASSERT_EQ(LoadObjectDefaults(stored), 0);
	DisposeMemHandle(stored);
	ASSERT_NE(GetObjectDefault(MakeIFFID("RECT")), nullptr);
	ASSERT_NE(GetObjectDefault(MakeIFFID("OVAL")), nullptr);
	EXPECT_EQ(GetObjectDefault(MakeIFFID("RECT"))->GetName().ToUTF8(), "Caf\xC3\xA9 \xE2\x80\xA0");
	EXPECT_EQ(GetObjectDefault(MakeIFFID("OVAL"))->GetName().ToUTF8(), "\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST_F(ObjectDefaults, StoredDataOfBothOrdersAndDamagedData)
{
	for (bool big : { false, true }) {
		StoredFormBytes bytes(big);
		// A "Tmpl" holding no object leaves every slot empty.
		StoredFormData empty(bytes.Chunk("FORM", (big ? std::string("Tmpl") : std::string("lpmT")) + bytes.Chunk("Vers", bytes.Word(6) + bytes.Word(1))));
		// Puts something in the slot, so that finding it null afterwards proves that loading
		// clears what was there.
		ASSERT_TRUE(Make("RECT")->StoreAsDefault());
		EXPECT_EQ(LoadObjectDefaults(empty.fHandle), 0);
		EXPECT_EQ(GetObjectDefault(MakeIFFID("RECT")), nullptr);

		// A rectangle, then an oval whose chunk runs past the group: the rectangle stays.
		const std::string rect = bytes.Chunk("RECT", bytes.Word(1) + bytes.Word(2) + bytes.Word(30) + bytes.Word(40));
		// The version chunk has one word here and two in the empty form above; both are accepted.
		// The rectangle chunk holds only its four coordinates, with no further members.
		std::string body = (big ? std::string("Tmpl") : std::string("lpmT")) + bytes.Chunk("Vers", bytes.Word(6)) + rect;
		StoredFormData good(bytes.Chunk("FORM", body));
		EXPECT_EQ(LoadObjectDefaults(good.fHandle), 0);
		ASSERT_NE(GetObjectDefault(MakeIFFID("RECT")), nullptr) << big;
		EXPECT_EQ(GetObjectDefault(MakeIFFID("RECT"))->GetRect(), (MacRect{ 1, 2, 30, 40 }));

		// The oval announces 500 bytes but only 2 follow.
		std::string damaged = bytes.Chunk("FORM", body + (big ? "OVAL" : "LAVO") + bytes.Long(500) + "xx");
		StoredFormData bad(damaged);
		// The error is negative, yet what was read before the damage is kept: a failed load is not
		// undone.
		EXPECT_LT(LoadObjectDefaults(bad.fHandle), 0);
		EXPECT_NE(GetObjectDefault(MakeIFFID("RECT")), nullptr);
		EXPECT_EQ(GetObjectDefault(MakeIFFID("OVAL")), nullptr);

		// Data of another form type reads nothing, and that is no error.
		StoredFormData other(bytes.Chunk("FORM", (big ? std::string("ILBM") : std::string("MBLI")) + rect));
		// The result is 0 as for good data, but the rectangle left by the load before is gone and
		// the one inside this form is not read.
		EXPECT_EQ(LoadObjectDefaults(other.fHandle), 0);
		EXPECT_EQ(GetObjectDefault(MakeIFFID("RECT")), nullptr);
	}
}

TEST_F(ObjectDefaults, ReleasedWithTheEditorButTheListBoxes)
{
	ASSERT_TRUE(Make("GDTL")->StoreAsDefault());
	ASSERT_TRUE(Make("RECT")->StoreAsDefault());
	ASSERT_TRUE(Make("VAR ")->StoreAsDefault());
	(void)GetResizeKnobs();
	ASSERT_TRUE(AreSelectionKnobsMade());
	// Releases the knobs and the defaults together, with GDTL as the exception checked below.
	ReleaseLayoutEditorResources();
	EXPECT_FALSE(AreSelectionKnobsMade());
	EXPECT_NE(GetObjectDefault(MakeIFFID("GDTL")), nullptr);
	EXPECT_EQ(GetObjectDefault(MakeIFFID("RECT")), nullptr);
	EXPECT_EQ(GetObjectDefault(MakeIFFID("VAR "), 0), nullptr);
	// The knobs are made again on their next use.
	EXPECT_GE(GetResizeKnobs().GetMaxKnobWidth(), 0);
	EXPECT_TRUE(AreSelectionKnobsMade());
}

TEST_F(ObjectDefaults, DuplicatesAreReadBackFromTheirChunks)
{
	auto rect = Coloured("RECT", kRed, kGreen);
	rect->SetName(VString("Frame"));
	// Name, rectangle, theme flag and fill are set because the copy is made by way of the chunks:
	// a member that was not both written and read back would be lost here.
	rect->SetThemeFlag(472, true);
	auto copy = DuplicateLayoutObject(*rect);
	ASSERT_TRUE(copy);
	// The copy is an object of its own, so later changes to it leave the source alone.
	EXPECT_NE(copy.get(), rect.get());
	EXPECT_EQ(copy->GetName().ToUTF8(), "Frame");
	EXPECT_EQ(copy->GetRect(), rect->GetRect());
	EXPECT_TRUE(copy->IsThemeFlagSet(472));
	EXPECT_EQ(DrawingOf(*copy).GetFillColor().GetColor(), kGreen);
}

} // namespace
