// The character set a page names for itself, found in its bytes.

#include "web/tags/SniffPageCharSet.h"

#include "platform/base/VTextConverters.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// A name the converters don't know comes back as 0, the value the tests also use for a page that
// names nothing.
CharSet Named(const char* inName) { return VTextConverters::GetCharSetFromName(VString(inName)); }

CharSet Sniff(const std::string& inBytes, bool inWithBOM = false)
{
	// Starting at -1 makes a search that leaves the result unset fail: with an answer of false and
	// -1 still in place, found != 0 is true and the two sides differ.
	CharSet found = CharSet(-1);
	bool answered = inWithBOM ? SniffPageCharSetWithBOM(inBytes.data(), inBytes.size(), found) : SniffPageCharSet(inBytes.data(), inBytes.size(), found);
	EXPECT_EQ(answered, found != 0) << inBytes;
	return found;
}

} // namespace

TEST(SniffPageCharSet, MetaAndXMLDeclarations)
{
	// If either name were unknown here, its rows would expect 0 and pass when the search had found
	// nothing.
	ASSERT_NE(Named("ISO-8859-1"), 0);
	ASSERT_NE(Named("windows-1252"), 0);
	struct Row {
		const char* fName;
		std::string fBytes;
		CharSet fExpected;
	};
	// Only declarations count: the same charset text in the body gives 0, and a META naming an
	// unknown set doesn't end the search.
	const Row rows[] = {
		{ "META in capitals", "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\"></HEAD>", Named("ISO-8859-1") },
		{ "XML declaration in single quotes", "<?xml version='1.0' encoding='windows-1252'?><page/>", Named("windows-1252") },
		{ "XML declaration without encoding, then META", "<?xml version=\"1.0\"?><html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", VTC_UTF_8 },
		{ "unknown set passed over for the next META", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=no-such-set\"><meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">", Named("ISO-8859-1") },
		{ "spaces around the equals sign", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset = ISO-8859-1 \">", Named("ISO-8859-1") },
		{ "nothing named", "<html><body>charset=ISO-8859-1</body></html>", CharSet(0) },
		{ "META without a charset", "<meta http-equiv=\"Content-Type\" content=\"text/html\">", CharSet(0) },
		{ "empty", "", CharSet(0) },
	};
	for (const Row& row : rows)
		EXPECT_EQ(Sniff(row.fBytes), row.fExpected) << row.fName;
}

TEST(SniffPageCharSet, ByteOrderMarkFirst)
{
	// With the mark honoured, UTF-8 wins over the META; without it, the three leading bytes must
	// not hide the META behind them.
	std::string bytes = "\xEF\xBB\xBF<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">";
	EXPECT_EQ(Sniff(bytes, true), VTC_UTF_8);
	EXPECT_EQ(Sniff(bytes, false), Named("ISO-8859-1"));
}
