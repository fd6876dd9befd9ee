// The event log: one entry a call whatever the text holds, its severity from the code's top
// bits, read back through a capturing sink.

#include "platform/win/EventLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

struct Entry {
	EEventLogType fType;
	uint32_t fCode;
	std::string fText;
};

// Keeps a copy of each entry in order of arrival, so a test can still inspect them after the sink
// has been taken out.
class CapturingSink : public IEventLogSink {
public:
	void WriteEntry(EEventLogType inType, uint32_t inCode, const std::string& inText) override { fEntries.push_back({ inType, inCode, inText }); }
	std::vector<Entry> fEntries;
};

} // namespace

TEST(EventLog, ControlCharactersCannotSplitOrForgeEntries)
{
	// Backslashes are doubled so that a real line feed, written as \n, differs from a typed
	// backslash and n, written as \\n. The nul case passes its length, 5, since a plain literal
	// would end at the nul. U+0085, U+2028 and U+2029 also break lines and are matched as whole
	// UTF-8 sequences; other characters and a cut sequence pass unchanged.
	const std::pair<std::string, std::string> cases[] = {
		{ "plain text", "plain text" },
		{ "line\nforged entry", "line\\nforged entry" },
		{ "cr\rlf\ttab", "cr\\rlf\\ttab" },
		{ "back\\n slash", "back\\\\n slash" },
		{ std::string("nul\0x", 5), "nul\\x00x" },
		{ "esc\x1b[31m del\x7f", "esc\\x1B[31m del\\x7F" },
		{ "next line \xC2\x85 sep \xE2\x80\xA8 para \xE2\x80\xA9", "next line \\u0085 sep \\u2028 para \\u2029" },
		{ "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC" },
		{ "cut \xC2", "cut \xC2" },
	};
	for (const auto& [text, escaped] : cases)
		EXPECT_EQ(EscapeEventLogText(text), escaped) << text;
}

TEST(EventLog, OneEntryACallWithTheCodesSeverity)
{
	CapturingSink sink;
	SetEventLogSink(&sink);
	// The top two bits choose the type: 0x4 is 01, information; 0x8 is 10, warning; 0xC is 11,
	// error; and a small code such as 2 has 00, success.
	LogEvent(0x40000008u, "information");
	LogEvent(0x80000006u, "warning\nwith two lines");
	LogEvent(0xC0000007u, "error");
	LogEvent(2, "opened");
	// The sink is a local object registered by address, so it must be taken out before the test
	// returns. Doing it ahead of the ASSERT covers the early exit too.
	SetEventLogSink(nullptr);
	ASSERT_EQ(sink.fEntries.size(), 4u);
	EXPECT_EQ(sink.fEntries[0].fType, eEventLogInformation);
	EXPECT_EQ(sink.fEntries[1].fType, eEventLogWarning);
	EXPECT_EQ(sink.fEntries[1].fText, "warning\\nwith two lines");
	EXPECT_EQ(sink.fEntries[2].fType, eEventLogError);
	EXPECT_EQ(sink.fEntries[2].fCode, 0xC0000007u);
	EXPECT_EQ(sink.fEntries[3].fType, eEventLogSuccess);
}

TEST(EventLog, TheLoggerReportsOnlyWithItsSourceOpen)
{
	CLogger closed;
	EXPECT_FALSE(closed.IsSourceOpen());
	EXPECT_EQ(closed.ReportEvent(eEventLogError, 0xC0000007u, 0, nullptr, { "lost" }), -1);
	EXPECT_EQ(closed.OpenSource(""), -1) << "a source needs a name";
	EXPECT_EQ(closed.OpenSource("qz-test-source"), 0);
	EXPECT_EQ(closed.ReportEvent(eEventLogInformation, 2, 0, nullptr, { "opened" }), 0);
	closed.CloseSource();
	EXPECT_EQ(closed.ReportEvent(eEventLogInformation, 2, 0, nullptr, { "opened" }), -1);

	// Holds only if no earlier test in the process left a logger installed, which is why this one
	// deletes its own at the end.
	EXPECT_EQ(GetEventLogger(), nullptr);
	InstallEventLogger("qz-test-source", "QzMSG.DLL");
	ASSERT_NE(GetEventLogger(), nullptr);
	EXPECT_TRUE(GetEventLogger()->IsSourceOpen());
	EXPECT_EQ(GetEventLogger()->GetSourceName(), "qz-test-source");
	InstallEventLogger("qz-second-source");
	EXPECT_EQ(GetEventLogger()->GetSourceName(), "qz-second-source") << "one logger a process";
	DeleteEventLogger();
	EXPECT_EQ(GetEventLogger(), nullptr);
	// Deleting again with no logger installed must be harmless.
	DeleteEventLogger();
}

TEST(EventLog, LogEventExKeepsTheTypeGivenAndJoinsTheStrings)
{
	CapturingSink sink;
	SetEventLogSink(&sink);
	const uint8_t data[] = { 0xDE, 0xAD };
	// The strings are joined with single spaces, and a line feed inside one is still escaped. The
	// two data bytes do not show in the text.
	LogEventEx(eEventLogWarning, 2, sizeof data, data, { "TCP/IP", "listener\nfailed", "42" });
	// The code's top bits say error, yet the given type wins. An empty list still makes an entry,
	// with empty text.
	LogEventEx(eEventLogSuccess, 0xC0000009u, 0, nullptr, {});
	SetEventLogSink(nullptr);
	ASSERT_EQ(sink.fEntries.size(), 2u);
	EXPECT_EQ(sink.fEntries[0].fType, eEventLogWarning) << "not the code's own type";
	EXPECT_EQ(sink.fEntries[0].fText, "TCP/IP listener\\nfailed 42");
	EXPECT_EQ(sink.fEntries[1].fType, eEventLogSuccess);
	EXPECT_EQ(sink.fEntries[1].fText, "");
}
