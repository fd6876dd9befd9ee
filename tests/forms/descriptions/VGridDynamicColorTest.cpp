// List box colours in their bags and back.

#include "forms/descriptions/JSONPropertyWriters.h"
#include "forms/descriptions/VGridDynamicColor.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VValueBag.h"
#include "widgets/painters/VQzColor.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

// Takes list box colours through the forms they are stored and written in: bags, plain integers
// and JSON strings. A colour holds a code beside its RGBA value, and each input sets one of the
// two by its own rule. The tests therefore read both after every load, to see what changed and
// what was left alone.
TEST(GridDynamicColor, BagsKeepPlainAndSymbolicColours)
{
	const VGridDynamicColor cases[] = {
		VGridDynamicColor(),
		VGridDynamicColor(VColor{ 0xC0, 0x10, 0x20, 255 }),
		VGridDynamicColor(VQzColor(kColorCodeAutomaticBackground, kRGBAWhite)),
		VGridDynamicColor(sLONG(-16)),
	};
	for (const VGridDynamicColor& color : cases) {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		color.SaveToBag(*bag);
		bool symbolic = false;
		ASSERT_TRUE(bag->GetBool("isqzcolor", symbolic));
		EXPECT_EQ(symbolic, color.IsSymbolic());
		// The starting colour equals none of the cases, so a load that leaves it alone can be told
		// from one that sets it.
		VGridDynamicColor read(VColor{ 1, 2, 3, 4 });
		read.LoadFromBag(*bag);
		EXPECT_EQ(read.GetCode(), color.GetCode());
		if (!color.IsSymbolic())
			EXPECT_EQ(read.GetColor(), color.GetColor());
		else
			EXPECT_EQ(read.GetColor(), (VColor{ 1, 2, 3, 4 })); // a symbolic colour leaves the colour alone
		EXPECT_EQ(read.GetColorValue(), color.GetColorValue());
	}
}

TEST(GridDynamicColor, OlderBagsAndValues)
{
	// Without "isqzcolor" a negative value is a code, any other an opaque colour.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	// Going through uLONG stores 4294967294, a positive 64-bit number, so the load must narrow it
	// to 32 bits to see -2.
	bag->SetLong8("color", sLONG8(uLONG(-2)));
	VGridDynamicColor color(VColor{ 9, 9, 9, 255 });
	color.LoadFromBag(*bag);
	EXPECT_EQ(color.GetCode(), -2);
	EXPECT_EQ(color.GetColor(), (VColor{ 9, 9, 9, 255 }));
	// 0x11223300 stays positive in 32 bits: it is read as RGBA, its alpha byte 0 gives way to 255,
	// and the code returns to 0.
	bag->SetLong8("color", 0x11223300);
	color.LoadFromBag(*bag);
	EXPECT_EQ(color.GetCode(), 0);
	EXPECT_EQ(color.GetColor(), (VColor{ 0x11, 0x22, 0x33, 255 }));
	// "isqzcolor" false takes the colour as it is, alpha included.
	bag->SetBool("isqzcolor", false);
	// In 32 bits this value is negative and would pass for a code, were the flag not there to say
	// otherwise.
	bag->SetLong8("color", 0xFF000080);
	color.LoadFromBag(*bag);
	EXPECT_EQ(color.GetCode(), 0);
	EXPECT_EQ(color.GetColor(), (VColor{ 0xFF, 0, 0, 0x80 }));
	// No "color": nothing changes.
	VRefPtr<VValueBag> empty(new VValueBag, false);
	color.LoadFromBag(*empty);
	EXPECT_EQ(color.GetColor(), (VColor{ 0xFF, 0, 0, 0x80 }));

	// Legacy values are BGR; negative ones are codes.
	color.SetFromLegacyLong(0x00332211);
	EXPECT_EQ(color.GetColor(), (VColor{ 0x11, 0x22, 0x33, 255 }));
	EXPECT_EQ(color.GetCode(), 0);
	color.SetFromLegacyLong(-3);
	EXPECT_EQ(color.GetCode(), -3);
	EXPECT_EQ(color.GetColor(), (VColor{ 0x11, 0x22, 0x33, 255 }));
	// The constructor reads red from the high byte, unlike the legacy call above, which reads it
	// from the low one.
	EXPECT_EQ(VGridDynamicColor(sLONG(0x11223300)).GetColor(), (VColor{ 0x11, 0x22, 0x33, 255 }));
	EXPECT_EQ(VGridDynamicColor().GetCode(), VGridDynamicColor::kUnset);
}

TEST(GridDynamicColor, WrittenAsListBoxColours)
{
	struct Case {
		VGridDynamicColor fColor;
		bool fTransparent;
		const char* fText;
	};
	// A code and an unset colour both come out as "automatic", and the transparent flag wins over
	// a colour that is set.
	const Case cases[] = {
		{ VGridDynamicColor(VColor{ 0xAB, 0xCD, 0xEF, 255 }), false, "#abcdef" },
		{ VGridDynamicColor(sLONG(-2)), false, "automatic" },
		{ VGridDynamicColor(), false, "automatic" },
		{ VGridDynamicColor(VColor{ 1, 2, 3, 255 }), true, "transparent" },
	};
	for (const Case& c : cases) {
		VRefPtr<VJSONObject> json(new VJSONObject, false);
		WriteGridColor(*json, "fill", c.fColor, c.fTransparent);
		VString text;
		ASSERT_TRUE(json->GetPropertyAsString("fill", text));
		EXPECT_EQ(text.ToUTF8(), c.fText);
	}
}
