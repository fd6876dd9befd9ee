// The colour panel run modally: a swatch's click answers its colour, six typed hex digits and
// Return answer theirs, Escape and a click outside answer none.

#include "platform/panes/VColorPanel.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace ulmo;

namespace {

struct ColorPanel : ::testing::Test {
	void TearDown() override
	{
		fModalIdle.reset();
		VWindowMgr::Get().Reset();
	}
	// Runs the panel with the steps given once it shows; the answer, if any.
	bool Run(const std::function<void(VColorPanel&)>& inSteps, VColor& outColor)
	{
		VColorPanel& panel = VColorPanel::Get();
		panel.SetPalette({ VColor::FromRGB(0xFF0000), VColor::FromRGB(0x00FF00), VColor::FromRGB(0x0000FF), VColor::FromRGB(0x123456),
			VColor::FromRGB(0x654321), VColor::FromRGB(0xABCDEF), VColor::FromRGB(0x0F0F0F) });
		bool stepped = false;
		fModalIdle.emplace([&] {
			if (std::exchange(stepped, true))
				return false; // nothing answered: the panel goes
			EXPECT_TRUE(panel.IsVisible());
			inSteps(panel);
			return true;
		});
		return panel.RunModal(VColor::FromRGB(0x808080), { 20, 20 }, nullptr, outColor);
	}
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

TEST_F(ColorPanel, ASwatchOrTypedDigitsAnswerAColour)
{
	VColor color = kBlackColor;
	ASSERT_TRUE(Run([](VColorPanel& inPanel) {
		EXPECT_EQ(inPanel.GetHexText().ToUTF8(), "#808080");
		const VRect swatch = inPanel.GetSwatchRect(6); // the second row's first
		EXPECT_GT(swatch.fTop, inPanel.GetSwatchRect(0).fTop);
		VWindowMgr::Get().InjectMouseDown({ swatch.fLeft + 3, swatch.fTop + 3 });
	}, color));
	EXPECT_EQ(color, VColor::FromRGB(0x0F0F0F));
	EXPECT_FALSE(VColorPanel::Get().IsVisible());

	ASSERT_TRUE(Run([](VColorPanel& inPanel) {
		VWindowMgr& server = VWindowMgr::Get();
		server.InjectKey('x'); // not a digit: nothing
		for (uint32_t key : { uint32_t('a'), uint32_t('b'), uint32_t('c'), uint32_t('1'), uint32_t('2'), uint32_t('3'), 8u, uint32_t('4') })
			server.InjectKey(key);
		EXPECT_EQ(inPanel.GetHexText().ToUTF8(), "#ABC124");
		server.InjectKey(13);
	}, color));
	EXPECT_EQ(color, VColor::FromRGB(0xABC124));

	// Return before six digits, then Escape; and a click outside: no answer.
	color = kBlackColor;
	EXPECT_FALSE(Run([](VColorPanel&) {
		for (uint32_t key : { 8u, 8u, 13u, 27u })
			VWindowMgr::Get().InjectKey(key);
	}, color));
	EXPECT_FALSE(Run([](VColorPanel&) { VWindowMgr::Get().InjectMouseDown({ 900, 900 }); }, color));
	EXPECT_EQ(color, kBlackColor);
}
