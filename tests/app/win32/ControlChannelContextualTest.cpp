// The control channel's view of a shown contextual menu, and a choice made through it.

#include "app/win32/ControlChannel.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace ulmo;

namespace {

// Shows a two-item menu and drives its modal loop from an idle hook, which lists the menu through
// the control channel, finds a point inside the second item from the listed rectangle and clicks
// it there. ParseAnswer turns the channel's JSON lines into values, for the hook and for the
// checks. The listing is kept as text and examined after Show has returned, along with the chosen
// command.
VJSONValue ParseAnswer(const std::string& inLine)
{
	VJSONValue value;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inLine, value), VE_OK) << inLine;
	return value;
}

} // namespace

TEST(ControlChannelContextual, LevelsAndItemsAreListedAndClicksChoose)
{
	VWindowMgr::Get().Reset();
	VContextualMenu menu(VString("test"));
	auto* main = new VMenu();
	for (const char* title : { "Cut", "Copy" }) {
		auto* item = new VMenuItem(kMenuItemCommand, VString(title));
		item->SetCommandID(VString(title));
		item->SetDelegate(&menu);
		main->AppendItem(item);
	}
	// The menu counts its items from 1 and the JSON array from 0: this disables "Cut", entry 0 of
	// the listing.
	main->GetItem(1)->SetEnabled(false);
	menu.AddMenu(VString("test"), main);

	std::string listed;
	std::string clicked;
	int round = 0;
	std::optional<StModalLoopIdle> modalIdle(std::in_place, [&] {
		// Only the first call acts. Calls one to four return true and the fifth, with round at 5,
		// returns false, which leaves turns for the click to be handled.
		if (round++ == 0) {
			listed = ExecuteControlCommand(R"({"do":"contextual"})");
			VJSONValue answer = ParseAnswer(listed);
			const VJSONArray* levels = answer.GetObject()->GetProperty(VString("levels")).GetArray();
			const VJSONObject* copy = levels->GetNth(0).GetObject()->GetProperty(VString("items")).GetArray()->GetNth(1).GetObject();
			const VJSONObject* rect = copy->GetProperty(VString("rect")).GetObject();
			const double x = rect->GetProperty(VString("left")).GetNumber() + 5;
			const double y = rect->GetProperty(VString("top")).GetNumber() + 5;
			clicked = ExecuteControlCommand("{\"do\":\"click\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}");
		}
		return round < 5;
	});
	EXPECT_TRUE(menu.Show(VPoint{ 40, 50 }, nullptr, 0));
	modalIdle.reset();
	EXPECT_EQ(menu.GetSelectedCommandID().ToUTF8(), "Copy");
	EXPECT_EQ(clicked, "{\"ok\":true}");

	// Checked out here because a fatal gtest assertion returns without a value, which the hook's
	// lambda, returning bool, does not allow.
	VJSONValue answer = ParseAnswer(listed);
	const VJSONArray* levels = answer.GetObject()->GetProperty(VString("levels")).GetArray();
	ASSERT_NE(levels, nullptr);
	ASSERT_EQ(levels->GetCount(), 1u);
	const VJSONArray* items = levels->GetNth(0).GetObject()->GetProperty(VString("items")).GetArray();
	ASSERT_EQ(items->GetCount(), 2u);
	EXPECT_FALSE(items->GetNth(0).GetObject()->GetProperty(VString("enabled")).GetBool());
	EXPECT_TRUE(items->GetNth(1).GetObject()->GetProperty(VString("enabled")).GetBool());

	// With no menu shown the list is empty.
	VJSONValue none = ParseAnswer(ExecuteControlCommand(R"({"do":"contextual"})"));
	EXPECT_EQ(none.GetObject()->GetProperty(VString("levels")).GetArray()->GetCount(), 0u);
	VWindowMgr::Get().Reset();
}
