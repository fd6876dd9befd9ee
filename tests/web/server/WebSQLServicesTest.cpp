// The texts of the SQL authentication and replication services.

#include "web/server/WebSQLServices.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace ulmo;

namespace {

// Checks two text helpers by their results alone, without a server or a database. Tickets are made
// twice from the same name and password and must differ, and splitting is run through a table of
// texts.
TEST(WebSQLServices, SessionTicketsAreSixteenDecimalBytesAndNeverRepeat)
{
	VString first("SQLQz-Salt:"), second;
	MakeSessionTicket(VString("bob"), VString("pw"), first);
	MakeSessionTicket(VString("bob"), VString("pw"), second);
	const std::string appended = first.ToUTF8();
	ASSERT_EQ(appended.rfind("SQLQz-Salt:", 0), 0u) << "appended to the text";
	// Skips the 11 characters of "SQLQz-Salt:".
	const std::string ticket = appended.substr(11);
	// 16 numbers of 1 to 3 digits: 16 to 48 digits, nothing else.
	EXPECT_TRUE(std::regex_match(ticket, std::regex("[0-9]{16,48}"))) << ticket;
	EXPECT_NE(ticket, second.ToUTF8());
}

TEST(WebSQLServices, SplitAtCharMovesTheFirstPart)
{
	struct Case {
		const char* fText;
		char fSeparator;
		const char* fPart;
		const char* fRest;
	};
	// Without a separator the whole text moves and the rest is empty. The last row starts with a
	// bracket and nothing changes, although it contains the separator.
	const Case cases[] = {
		{ "T/F,G", '/', "T", "F,G" },
		{ "F,G", ',', "F", "G" },
		{ "G", ',', "G", "" },
		{ "/F", '/', "", "F" },
		{ "[x]/F", '/', "untouched", "[x]/F" },
	};
	for (const Case& c : cases) {
		VString text(c.fText), part("untouched");
		SplitAtChar(text, c.fSeparator, part);
		EXPECT_EQ(part.ToUTF8(), c.fPart) << c.fText;
		EXPECT_EQ(text.ToUTF8(), c.fRest) << c.fText;
	}
}

} // namespace
