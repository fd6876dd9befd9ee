// The standard fill patterns: the plain one is shared and fills its rectangle solid in the
// colour given, leaving the context's fill colour as it was; other styles have none.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPattern.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(Pattern, ThePlainPatternFillsSolid)
{
	VRefPtr<VPattern> plain(VPattern::RetainStdPattern(PAT_FILL_PLAIN), false);
	ASSERT_TRUE(plain);
	EXPECT_EQ(plain->GetStyle(), PAT_FILL_PLAIN);
	VRefPtr<VPattern> again(VPattern::RetainStdPattern(PAT_FILL_PLAIN), false);
	EXPECT_EQ(again.Get(), plain.Get());
	EXPECT_EQ(VPattern::RetainStdPattern(PatternStyle(7)), nullptr);

	VRefPtr<VImage> image = VImage::Create(20, 10);
	ASSERT_TRUE(image);
	image->Fill(kWhiteColor);
	VImageGraphicContext context(*image);
	const VColor blue = VColor::FromRGB(0x0000FF);
	context.SetFillColor(kBlackColor);
	plain->Fill(context, VRect::FromSize(5, 2, 10, 6), blue);
	EXPECT_EQ(image->GetPixel(5, 2), blue);
	EXPECT_EQ(image->GetPixel(14, 7), blue);
	EXPECT_EQ(image->GetPixel(15, 7), kWhiteColor);
	EXPECT_EQ(image->GetPixel(4, 2), kWhiteColor);
	EXPECT_EQ(context.GetFillColor(), kBlackColor);
}
