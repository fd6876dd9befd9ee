// Method paths: each kind's text, names escaped on the way out and back, texts of no known
// shape kept as they stand, and the database method names.

#include "language/registry/VMethodPath.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// One parsed path: fText is both the input and the text expected back, and an empty string stands
// for a part the kind does not carry.
struct PathCase {
	const char* fText;
	int32_t fKind;
	const char* fName;
	const char* fTable;
	const char* fObject;
};

TEST(VMethodPath, ParsesEachKindAndWritesTheSameTextBack)
{
	const PathCase cases[] = {
		{ "a%2Fb", VMethodPath::kProjectMethod, "a/b", "", "" },
		{ "[databaseMethod]/onStartup", VMethodPath::kDatabaseMethod, "onStartup", "", "" },
		{ "[projectForm]/Input/{formMethod}", VMethodPath::kProjectForm, "Input", "", "" },
		{ "[projectForm]/In%3Fput/ok%7Cno", VMethodPath::kProjectForm, "In?put", "", "ok|no" },
		{ "[trigger]/Customers", VMethodPath::kTrigger, "", "Customers", "" },
		{ "[tableForm]/T%3A1/List/{formMethod}", VMethodPath::kTableForm, "List", "T:1", "" },
		{ "[tableForm]/T/List/Button%25", VMethodPath::kTableForm, "List", "T", "Button%" },
		// Known prefixes with another number of parts stay unparsed.
		{ "[trigger]/T/extra", VMethodPath::kNone, "", "", "" },
		{ "[tableForm]/T/List", VMethodPath::kNone, "", "", "" },
	};
	for (const PathCase& c : cases) {
		SCOPED_TRACE(c.fText);
		VMethodPath path{ VString(c.fText) };
		EXPECT_EQ(path.GetKind(), c.fKind);
		EXPECT_EQ(path.GetName().ToUTF8(), c.fName);
		EXPECT_EQ(path.GetTableName().ToUTF8(), c.fTable);
		EXPECT_EQ(path.GetObjectName().ToUTF8(), c.fObject);
		VString text;
		// Writing back escapes the decoded names again, so the comparison also fixes the form of
		// an escape: a percent sign and two upper-case hex digits, as in "a/b" giving "a%2Fb".
		path.GetPathText(text);
		EXPECT_EQ(text.ToUTF8(), c.fText);
	}
	// Further parts of a project method's path are ignored.
	VMethodPath extra{ VString("Name/more") };
	EXPECT_EQ(extra.GetKind(), VMethodPath::kProjectMethod);
	EXPECT_EQ(extra.GetName().ToUTF8(), "Name");
	// Empty text does not count as a project method with an empty name.
	EXPECT_EQ(VMethodPath(VString("")).GetKind(), VMethodPath::kNone);
}

TEST(VMethodPath, SettersEscapeEveryReservedCharacter)
{
	VMethodPath path;
	path.SetTableFormObject(VString("a\\b/c:d"), VString("*?\"<>|%"), VString("x"));
	VString text;
	path.GetPathText(text);
	// The percent sign is escaped like the rest (0x25 gives %25); left bare, it would be taken for
	// the start of an escape on the way back.
	EXPECT_EQ(text.ToUTF8(), "[tableForm]/a%5Cb%2Fc%3Ad/%2A%3F%22%3C%3E%7C%25/x");
	VMethodPath back(text);
	EXPECT_EQ(back.GetTableName().ToUTF8(), "a\\b/c:d");
	EXPECT_EQ(back.GetName().ToUTF8(), "*?\"<>|%");
	// Spaces and accented letters are not reserved and pass unchanged.
	path.SetProjectMethod(VString("plain é"));
	path.GetPathText(text);
	EXPECT_EQ(text.ToUTF8(), "plain é");
	EXPECT_TRUE(path.GetTableName().IsEmpty()) << "a setter clears the path first";
	// A lone "%" at the end is dropped.
	VString decoded;
	DecodePathPart(VString("ab%"), decoded);
	EXPECT_EQ(decoded.ToUTF8(), "ab");
	// %41 is a whole escape and gives A; the second percent sign has one digit after it, so the
	// sign is dropped and the 4 stays as a plain character.
	DecodePathPart(VString("%41%4"), decoded);
	EXPECT_EQ(decoded.ToUTF8(), "A4");
}

TEST(VMethodPath, DatabaseMethodNamesAreOneToSixteen)
{
	// Starting from -1 shows that a failed lookup still writes 0.
	int32_t number = -1;
	EXPECT_FALSE(GetDatabaseMethodNumber(VString("none"), number));
	EXPECT_EQ(number, 0);
	EXPECT_TRUE(GetDatabaseMethodNumber(VString("onRESTAuthentication"), number));
	EXPECT_EQ(number, 16);
	EXPECT_TRUE(GetDatabaseMethodNumber(VString("onStartup"), number));
	EXPECT_EQ(number, 1);
	// The lookup is case-sensitive.
	EXPECT_FALSE(GetDatabaseMethodNumber(VString("onstartup"), number));
	EXPECT_EQ(GetDatabaseMethodIndex(VString("onExit")), 3);
	EXPECT_EQ(GetDatabaseMethodIndex(VString("none")), 0);
	// The index form has no success flag, so an unknown name and "none" both come out as 0.
	EXPECT_EQ(GetDatabaseMethodIndex(VString("noSuchMethod")), 0);
	VString name;
	EXPECT_TRUE(GetDatabaseMethodName(3, name));
	EXPECT_EQ(name.ToUTF8(), "onExit");
	// The name lookup does not reverse "none": 0 is refused just as 17 is.
	EXPECT_FALSE(GetDatabaseMethodName(0, name));
	EXPECT_FALSE(GetDatabaseMethodName(17, name));
}

} // namespace
