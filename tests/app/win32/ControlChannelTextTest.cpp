// The control channel's typed text and keys: characters as keys, a text with one past U+FFFF
// as one commit of the input method, queued with the keys; keys by code or by name.

#include "app/win32/ControlChannel.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

// A text that holds a character past U+FFFF comes as one commit of the whole text (its client
// takes it when the commit is taken; without a client its other characters come as keys);
// other texts come as keys. The input method's verbs are queued as the keys are.
TEST(ControlChannelText, TypedInTheirOrder)
{
	struct Typed : IPaneEventSink {
		std::vector<VPaneEvent> fEvents;
		void PostPaneEvent(const VPaneEvent& inEvent) override
		{
			if (inEvent.fType != kKeyUpEvent)
				fEvents.push_back(inEvent);
		}
		// Each as a letter (its key, m a preedit, c a commit), the input method's delivered.
		std::string Deliver()
		{
			std::string letters;
			for (const VPaneEvent& event : std::exchange(fEvents, {}))
				if (VWindowMgr::Get().DeliverInputMethodEvent(event))
					letters += event.fType == kCompositionEvent ? 'm' : 'c';
				else
					letters += char(event.fKey);
			return letters;
		}
	} typed;
	struct Client : IIMEClient {
		std::vector<std::string> fCalls;
		void IMESetMarkedText(const VString& inText, sLONG inCursor) override { fCalls.push_back("mark " + inText.ToUTF8() + " " + std::to_string(inCursor)); }
		void IMECommitText(const VString& inText) override { fCalls.push_back("commit " + inText.ToUTF8()); }
	} client;
	VWindowMgr& server = VWindowMgr::Get();
	server.Reset();
	server.SetEventSink(&typed);
	VIMEManager::Get().SetClient(&client);
	// "ab", U+1F600 (two UTF-16 units), "cd".
	const std::string mixed = "{\"do\":\"text\",\"text\":\"ab\\ud83d\\ude00cd\"}";
	const std::string answer = ExecuteControlCommand(mixed);
	EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
	EXPECT_TRUE(client.fCalls.empty());
	EXPECT_EQ(typed.Deliver(), "c");
	EXPECT_EQ(client.fCalls, std::vector<std::string>{ "commit ab\xF0\x9F\x98\x80" "cd" });
	(void)ExecuteControlCommand("{\"do\":\"text\",\"text\":\"xy\"}");
	(void)ExecuteControlCommand("{\"do\":\"compose\",\"text\":\"ka\",\"cursor\":1}");
	(void)ExecuteControlCommand("{\"do\":\"key\",\"key\":\"Tab\"}");
	(void)ExecuteControlCommand("{\"do\":\"commit\",\"text\":\"\\u304b\"}");
	EXPECT_EQ(client.fCalls.size(), 1u);
	EXPECT_EQ(typed.Deliver(), "xym\tc");
	EXPECT_EQ(client.fCalls, (std::vector<std::string>{ "commit ab\xF0\x9F\x98\x80" "cd", "mark ka 1", "commit \xE3\x81\x8B" }));
	VIMEManager::Get().RemoveClient(&client);
	(void)ExecuteControlCommand(mixed);
	EXPECT_EQ(typed.Deliver(), "c");
	EXPECT_EQ(typed.Deliver(), "abcd");
	server.SetEventSink(nullptr);
	EXPECT_EQ(client.fCalls.size(), 3u);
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
