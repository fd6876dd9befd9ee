// The control channel's typed text and keys: characters as keys, a text with one past U+FFFF
// whole through the input method's client; keys by code or by name.

#include "app/win32/ControlChannel.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

struct TypedKeys : IPaneEventSink {
	std::vector<uint32_t> fDown;
	void PostPaneEvent(const VPaneEvent& inEvent) override
	{
		if (inEvent.fType == kKeyDownEvent)
			fDown.push_back(inEvent.fKey);
	}
};

struct Commits : IIMEClient {
	std::vector<VString> fTexts;
	void IMESetMarkedText(const VString&, sLONG) override {}
	void IMECommitText(const VString& inText) override { fTexts.push_back(inText); }
};

} // namespace

// A text that holds a character past U+FFFF goes whole to the input method's client, in its
// order; without a client its other characters come as keys. Other texts come as keys.
TEST(ControlChannelText, TypedInTheirOrder)
{
	VWindowMgr& server = VWindowMgr::Get();
	server.Reset();
	TypedKeys keys;
	Commits commits;
	server.SetEventSink(&keys);
	VIMEManager::Get().SetClient(&commits);
	// "ab", U+1F600 (two UTF-16 units), "cd".
	const std::string mixed = "{\"do\":\"text\",\"text\":\"ab\\ud83d\\ude00cd\"}";
	const std::string answer = ExecuteControlCommand(mixed);
	EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
	EXPECT_TRUE(keys.fDown.empty());
	ASSERT_EQ(commits.fTexts.size(), 1u);
	EXPECT_EQ(commits.fTexts[0].ToUTF8(), "ab\xF0\x9F\x98\x80" "cd");
	(void)ExecuteControlCommand("{\"do\":\"text\",\"text\":\"x\\u00e9\"}");
	EXPECT_EQ(keys.fDown, (std::vector<uint32_t>{ 'x', 0xE9 }));
	EXPECT_EQ(commits.fTexts.size(), 1u);
	VIMEManager::Get().RemoveClient(&commits);
	keys.fDown.clear();
	(void)ExecuteControlCommand(mixed);
	server.SetEventSink(nullptr);
	EXPECT_EQ(keys.fDown, (std::vector<uint32_t>{ 'a', 'b', 'c', 'd' }));
}

// A key by its code or by the name a form script gives it; a name's "Shift+" joins the
// modifiers asked for; an unknown name or no key is refused.
TEST(ControlChannelText, KeysByCodeOrName)
{
	struct Keys : IPaneEventSink {
		std::vector<std::pair<uint32_t, uint32_t>> fDown;
		void PostPaneEvent(const VPaneEvent& inEvent) override
		{
			if (inEvent.fType == kKeyDownEvent)
				fDown.emplace_back(inEvent.fKey, inEvent.fModifiers);
		}
	} keys;
	VWindowMgr& server = VWindowMgr::Get();
	server.Reset();
	server.SetEventSink(&keys);
	struct Row {
		const char* fLine;
		bool fOK;
	};
	for (const Row& row : { Row{ "{\"do\":\"key\",\"key\":\"Tab\"}", true }, Row{ "{\"do\":\"key\",\"key\":\"Shift+Tab\",\"modifiers\":[\"control\"]}", true },
			 Row{ "{\"do\":\"key\",\"key\":27}", true }, Row{ "{\"do\":\"key\",\"key\":\"Escape\"}", true }, Row{ "{\"do\":\"key\",\"key\":\"Tabulator\"}", false },
			 Row{ "{\"do\":\"key\"}", false }, Row{ "{\"do\":\"key\",\"key\":0}", false } }) {
		const std::string answer = ExecuteControlCommand(row.fLine);
		EXPECT_EQ(answer.find("\"ok\":true") != std::string::npos, row.fOK) << row.fLine << " " << answer;
	}
	server.SetEventSink(nullptr);
	EXPECT_EQ(keys.fDown, (std::vector<std::pair<uint32_t, uint32_t>>{ { 9, 0 }, { 9, kShiftKey | kControlKey }, { 27, 0 }, { 27, 0 } }));
}
