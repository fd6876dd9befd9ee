// The control channel's typed text: characters as keys, those past U+FFFF whole through the
// input method's client.

#include "app/win32/ControlChannel.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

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

TEST(ControlChannelText, CharactersPastTheBasicPlaneArriveWhole)
{
	VWindowMgr& server = VWindowMgr::Get();
	server.Reset();
	TypedKeys keys;
	Commits commits;
	server.SetEventSink(&keys);
	VIMEManager::Get().SetClient(&commits);
	// "a", U+1F600 (two UTF-16 units), "é", a lone high surrogate (read as U+FFFD).
	const std::string answer = ExecuteControlCommand("{\"do\":\"text\",\"text\":\"a\\ud83d\\ude00\\u00e9\\ud83d\"}");
	VIMEManager::Get().RemoveClient(&commits);
	server.SetEventSink(nullptr);
	EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
	EXPECT_EQ(keys.fDown, (std::vector<uint32_t>{ 'a', 0xE9, 0xFFFD }));
	ASSERT_EQ(commits.fTexts.size(), 1u);
	EXPECT_EQ(commits.fTexts[0].GetLength(), 2);
	EXPECT_EQ(commits.fTexts[0].GetUniChar(1), 0xD83D);
	EXPECT_EQ(commits.fTexts[0].GetUniChar(2), 0xDE00);
}
