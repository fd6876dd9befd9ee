// The XML preference store: values, arrays and records by element path, the file it is bound
// to, and property lists.

#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/markup/VXmlPrefsFile.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

using namespace ulmo;

namespace {

std::string Text(VXmlPrefs& inPrefs)
{
	VString text;
	return inPrefs.Serialize(false, nullptr, &text, nullptr) ? text.ToUTF8() : std::string("<none>");
}

bool Parse(VXmlPrefs& ioPrefs, const std::string& inXML)
{
	return ioPrefs.ParseBuffer(inXML.data(), inXML.size(), false);
}

// Binary mode keeps the byte order mark and line ends as they are on disk. A file that cannot be
// opened reads as an empty string.
std::string Read(const std::string& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::stringstream all;
	all << in.rdbuf();
	return all.str();
}

// A record of two fields, as the stores' record kinds are.
class Pair final : public VXmlComplexNode {
public:
	Pair()
		: VXmlComplexNode("Pair", 2)
	{}
	Pair(const char* inName, const char* inValue)
		: Pair()
	{
		fName = inName;
		fValue = inValue;
	}
	// Gives a blank record of the same kind; the field values are not carried over.
	VXmlComplexNode* Clone() const override { return new Pair; }
	bool GetFieldName(sLONG inIndex, VString& outName) const override
	{
		if (inIndex < 1 || inIndex > 2)
			return false;
		outName = inIndex == 1 ? "Name" : "Value";
		return true;
	}
	bool GetFieldValue(sLONG inIndex, VString& outValue) const override
	{
		if (inIndex < 1 || inIndex > 2)
			return false;
		outValue = inIndex == 1 ? fName : fValue;
		return true;
	}
	bool SetFieldValue(sLONG inIndex, const VString& inValue) override
	{
		(inIndex == 1 ? fName : fValue) = inValue;
		return inIndex == 1 || inIndex == 2;
	}
	VString fName, fValue;
};

} // namespace

TEST(VXmlPrefs, WritesCreateTheDocumentAndTheElementsOfThePath)
{
	VXmlPrefs prefs;
	VString text;
	EXPECT_FALSE(prefs.GetString("/Prefs/A/B", &text)) << "no document";
	ASSERT_TRUE(prefs.SetString("/Prefs/A/B", "x"));
	EXPECT_TRUE(prefs.GetString("Prefs/A/B", &text));
	EXPECT_EQ(text.ToUTF8(), "x");
	EXPECT_FALSE(prefs.GetString("/Other/A/B", &text)) << "the first segment names the root";
	// An index past the elements there makes the ones in between.
	ASSERT_TRUE(prefs.SetLong("/Prefs/List/Entry[3]", 30));
	// The text is compared from the root on, which leaves out whatever is written before it.
	// Entry[3] on an empty list makes two empty entries and then the one that holds 30.
	EXPECT_EQ(Text(prefs).substr(Text(prefs).find("<Prefs>")), "<Prefs><A><B>x</B></A><List><Entry/><Entry/><Entry>30</Entry></List></Prefs>");
	sLONG value = 0;
	EXPECT_TRUE(prefs.GetLong("/Prefs/List/Entry[3]", value));
	EXPECT_EQ(value, 30);
	// Only names an element can have are made.
	EXPECT_FALSE(prefs.SetString("/Prefs/A b", "x"));
	// The explicit length keeps the null character inside the name; a plain C string would end at
	// A and name a valid element.
	EXPECT_FALSE(prefs.SetString(VString(std::u16string_view(u"/Prefs/A\0B", 11)), "x"));
	EXPECT_FALSE(VXmlPrefs().SetString("/1st/A", "x")) << "nor a root of such a name";
	EXPECT_FALSE(prefs.SetString("/Prefs/Many[100000000]", "x")) << "nor a hundred million fillers";
	// A namespace set before the first write is the root's.
	VXmlPrefs spaced;
	// There is no document yet, so the store has to remember the namespace until SetLong creates
	// the root.
	spaced.SetNamespaceURI("http://example.com/reserved/2004/keyboardmapping");
	ASSERT_TRUE(spaced.SetLong("/KeyboardMapping/Version", 1));
	EXPECT_NE(Text(spaced).find("<KeyboardMapping xmlns=\"http://example.com/reserved/2004/keyboardmapping\">"), std::string::npos) << Text(spaced);
}

TEST(VXmlPrefs, ReadsTypedValues)
{
	VXmlPrefs prefs;
	ASSERT_TRUE(Parse(prefs, "<P><T>TrUe</T><F>false</F><Y>yes</Y><N>-12</N><C><!--note-->x</C><D>1970-01-01T01:30:05.250Z</D>"
							 "<When>2026-03-04T05:06:07.008Z</When><R>2.5</R></P>"));
	struct Case {
		const char* fPath;
		bool fRead;
		uBYTE fValue;
	};
	for (const Case& c : { Case{ "/P/T", true, 1 }, Case{ "/P/F", true, 0 }, Case{ "/P/Y", false, 7 }, Case{ "/P/Missing", false, 7 } }) {
		// Starts at 7, a value no boolean reads as, to show that a failed read leaves the variable
		// alone: yes and a missing element both end with 7.
		uBYTE value = 7;
		EXPECT_EQ(prefs.GetBoolean(c.fPath, value), c.fRead) << c.fPath;
		EXPECT_EQ(value, c.fValue) << c.fPath;
	}
	sLONG number = 0;
	EXPECT_TRUE(prefs.GetLong("/P/N", number));
	EXPECT_EQ(number, -12);
	// Starts filled, so the empty result below proves that the read overwrote it.
	VString text("left");
	EXPECT_TRUE(prefs.GetString("/P/C", &text)) << "a comment first reads as empty";
	EXPECT_TRUE(text.IsEmpty());
	VDuration duration;
	EXPECT_TRUE(prefs.GetDuration("/P/D", &duration));
	// The duration is written as a time counted from 1970: 01:30:05 is 90 * 60 + 5 = 5405 seconds,
	// or 5405000 milliseconds. The .250 is dropped.
	EXPECT_EQ(duration.ConvertToMilliseconds(), (90 * 60 + 5) * 1000);
	// The element exists, but -12 is not a date and time.
	EXPECT_FALSE(prefs.GetDuration("/P/N", &duration));
	VTime when;
	EXPECT_TRUE(prefs.GetValue("/P/When", when));
	EXPECT_EQ(when.GetYear(), 2026);
	EXPECT_EQ(when.GetMillisecond(), 8);
	VReal real;
	EXPECT_TRUE(prefs.GetValue("/P/R", real));
	EXPECT_EQ(real.GetReal(), 2.5);

	// The written forms read back as the values.
	VXmlPrefs written;
	// The boolean is given as 2, and still comes out as True.
	ASSERT_TRUE(written.SetBoolean("/P/B", 2) && written.SetDuration("/P/D", VDuration((3 * 3600 + 4 * 60 + 5) * 1000LL)) && written.SetTime("/P/When", when));
	EXPECT_NE(Text(written).find("<B>True</B>"), std::string::npos);
	VDuration back;
	VTime backWhen;
	EXPECT_TRUE(written.GetDuration("/P/D", &back) && written.GetValue("/P/When", backWhen));
	EXPECT_EQ(back.ConvertToMilliseconds(), (3 * 3600 + 4 * 60 + 5) * 1000LL);
	EXPECT_EQ(backWhen.GetStamp(), when.GetStamp());
}

TEST(VXmlPrefs, ArraysKeepTheirCountAndLoseTheirSurplus)
{
	VXmlPrefs prefs;
	ASSERT_TRUE(Parse(prefs, "<P>\n  <S>\n    <ItemsCount>5</ItemsCount>\n    <Item1>a</Item1>\n    <Item2>b</Item2>\n    <Item3>c</Item3>\n    <Item4>d</Item4>\n    <Item5>e</Item5>\n  </S>\n"
							 "  <Neg><ItemsCount>-1</ItemsCount><Item1>1</Item1><Item2>2</Item2></Neg>\n</P>"));
	std::vector<VString> strings;
	ASSERT_TRUE(prefs.GetStringArray("/P/S", &strings));
	ASSERT_EQ(strings.size(), 5u);
	EXPECT_EQ(strings[4].ToUTF8(), "e");
	// Two items replace five: the count is rewritten, Item1 and Item2 get new text, and Item3 to
	// Item5 are removed.
	ASSERT_TRUE(prefs.SetStringArray("/P/S", { VString("x"), VString("y") }));
	const std::string text = Text(prefs);
	// The line breaks and indentation of the parsed text survive around the items that stay.
	EXPECT_NE(text.find("<ItemsCount>2</ItemsCount>\n    <Item1>x</Item1>\n    <Item2>y</Item2>\n  </S>"), std::string::npos) << text;
	EXPECT_EQ(text.find("Item3"), std::string::npos);
	// A negative count reads up to the first missing item, then fails.
	std::vector<sLONG> longs;
	EXPECT_FALSE(prefs.GetLongArray("/P/Neg", longs));
	EXPECT_TRUE(longs.empty()) << "nothing appended when the read fails";
	EXPECT_FALSE(prefs.GetStringArray("/P/Neg", &strings));
	// The vector held five strings from /P/S before this call. It now holds 1, 2 and an empty one
	// for the missing Item3, so the read replaced the old content even though it failed. The array
	// of longs, by contrast, stays untouched on failure.
	EXPECT_EQ(strings.size(), 3u) << "the missing item is appended empty";

	std::vector<VTime> times(2);
	times[0].FromUTCTime(2020, 1, 2, 3, 4, 5);
	times[1].FromUTCTime(2021, 6, 7);
	ASSERT_TRUE(prefs.SetTimeArray("/P/Times", times) && prefs.SetLongArray("/P/Longs", { 4, -5 }));
	std::vector<VTime> timesBack;
	longs.clear();
	EXPECT_TRUE(prefs.GetTimeArray("/P/Times", timesBack) && prefs.GetLongArray("/P/Longs", longs));
	ASSERT_EQ(timesBack.size(), 2u);
	EXPECT_EQ(timesBack[1].GetStamp(), times[1].GetStamp());
	EXPECT_EQ(longs, (std::vector<sLONG>{ 4, -5 }));
	// An empty array is a successful read, not a missing one, and it clears the three strings left
	// from before.
	EXPECT_TRUE(prefs.SetStringArray("/P/Empty", {}) && prefs.GetStringArray("/P/Empty", &strings) && strings.empty());
}

TEST(VXmlPrefs, RecordsAndRecordArrays)
{
	VXmlPrefs prefs;
	Pair first("one", "1"), second("two", "");
	// A null entry keeps its place as an empty Pair element, so the records after it keep their
	// index.
	ASSERT_TRUE(prefs.WriteComplexNodeArray("/Root/Pairs", { &first, nullptr, &second }));
	EXPECT_EQ(Text(prefs).substr(Text(prefs).find("<Root>")),
		"<Root><Pairs><Pair><Name>one</Name><Value>1</Value></Pair><Pair/><Pair><Name>two</Name><Value></Value></Pair></Pairs></Root>");
	// The skipped entry's empty element ends the list.
	std::vector<std::unique_ptr<VXmlComplexNode>> read;
	// Pair() serves as the model for the records read. Reading stops at the empty second Pair and
	// still succeeds, so only the first record arrives and the third is not reached.
	EXPECT_TRUE(prefs.ReadComplexNodeArray("/Root/Pairs", "Pair", Pair(), read));
	ASSERT_EQ(read.size(), 1u);
	EXPECT_EQ(static_cast<Pair&>(*read[0]).fValue.ToUTF8(), "1");
	read.clear();
	EXPECT_FALSE(prefs.ReadComplexNodeArray("/Root/None", "Pair", Pair(), read));
	EXPECT_TRUE(read.empty());
	Pair single;
	// An index in the path reaches the third Pair directly, past the empty one that ends the array
	// read.
	EXPECT_TRUE(prefs.ReadComplexNode("/Root/Pairs/Pair[3]", single));
	EXPECT_EQ(single.fName.ToUTF8(), "two");
	EXPECT_FALSE(prefs.ReadComplexNode("/Root/Pairs/Pair[2]", single)) << "no field read";
	ASSERT_TRUE(prefs.SetComment("/Root/Pairs", "first") && prefs.SetComment("/Root/Pairs", "second"));
	// The second comment took the place of the first, ahead of the first child.
	EXPECT_NE(Text(prefs).find("<Pairs><!--second--><Pair>"), std::string::npos) << Text(prefs);
}

TEST(VXmlPrefs, NamesCompareByLocalNameUnlessTheSegmentHasAPrefix)
{
	VXmlPrefs prefs;
	ASSERT_TRUE(Parse(prefs, "<a xmlns:p=\"urn:x\"><p:b>1</p:b></a>"));
	VString text;
	EXPECT_TRUE(prefs.GetString("/a/b", &text));
	EXPECT_EQ(text.ToUTF8(), "1");
	EXPECT_TRUE(prefs.GetString("/a/p:b", &text));
	// The document has no element with the prefix q, and a prefix in the path must match the one
	// written.
	EXPECT_FALSE(prefs.GetString("/a/q:b", &text));
}

TEST(VXmlPrefs, ParsesNothingFromOutsideAndReportsWhereItFailed)
{
	VXmlPrefs prefs;
	EXPECT_FALSE(Parse(prefs, "<a><b></a>"));
	EXPECT_NE(prefs.GetLastError().ToUTF8().find("[line: 1, column"), std::string::npos) << prefs.GetLastError().ToUTF8();
	// The failed parse leaves no partial document behind.
	EXPECT_EQ(prefs.GetDocument(), nullptr);
	// An internal subset is read; an external entity is not.
	const std::string doc = "<!DOCTYPE a [<!ENTITY in \"inner\"><!ENTITY out SYSTEM \"file:///etc/hostname\">]><a><i>&in;</i><o>&out;</o></a>";
	// Called directly, since Parse passes false as the last argument and this document needs true.
	ASSERT_TRUE(prefs.ParseBuffer(doc.data(), doc.size(), true)) << prefs.GetLastError().ToUTF8();
	VString text;
	EXPECT_TRUE(prefs.GetString("/a/i", &text));
	EXPECT_EQ(text.ToUTF8(), "inner");
	EXPECT_TRUE(prefs.GetString("/a/o", &text));
	// The external entity is not an error: the parse succeeds and its element reads as empty.
	EXPECT_TRUE(text.IsEmpty()) << text.ToUTF8();
	// The store still held the document parsed above; null text drops it and counts as success.
	EXPECT_TRUE(prefs.ParseText(nullptr, false)) << "no text: an empty store";
	EXPECT_EQ(prefs.GetDocument(), nullptr);
}

TEST(VXmlPrefsFile, SavesOnlyChangesAndDeletesWhenEmpty)
{
	qztest::TempFolder folder("qz-prefs");
	const std::string path = folder.Path("Backup.xml");
	// One file object serves the stores below in turn; false adopts its first reference.
	VRefPtr<VFile> file(new VFile(VString(path.c_str())), false);
	{
		VXmlPrefsFile prefs(file.Get());
		EXPECT_TRUE(prefs.Load(false)) << "a missing file is an empty store";
		EXPECT_EQ(prefs.GetDocument(), nullptr);
		prefs.Save();
		EXPECT_FALSE(file->Exists()) << "nothing to write";
		ASSERT_TRUE(prefs.SetLong("/PreferencesQz/Backup/Count", 7));
		prefs.Save();
	}
	const std::string saved = Read(path);
	EXPECT_EQ(saved.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with its mark";
	EXPECT_NE(saved.find("<Count>7</Count>"), std::string::npos) << saved;
	// The same content again leaves the file as it was.
	struct stat before {};
	ASSERT_EQ(::stat(path.c_str(), &before), 0);
	// Sets the file's times far into the past, so that any later write shows in the modification
	// time, however quickly the test runs.
	timespec old[2] = { { 1000000, 0 }, { 1000000, 0 } };
	ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
	{
		VXmlPrefsFile prefs(file.Get());
		ASSERT_TRUE(prefs.Load(true));
		ASSERT_TRUE(prefs.SetLong("/PreferencesQz/Backup/Count", 7));
		prefs.Save();
		struct stat after {};
		ASSERT_EQ(::stat(path.c_str(), &after), 0);
		// Writing 7 over 7 changes nothing, so Save must not touch the file and the old time
		// remains. The 8 that follows is a real change and is written.
		EXPECT_EQ(after.st_mtim.tv_sec, 1000000);
		ASSERT_TRUE(prefs.SetLong("/PreferencesQz/Backup/Count", 8));
		prefs.Save();
		EXPECT_NE(Read(path).find("<Count>8</Count>"), std::string::npos);
		// Clearing leaves no document, and Save then removes the file instead of writing an empty
		// one.
		prefs.Clear();
		prefs.Save();
		EXPECT_FALSE(file->Exists()) << "an emptied store deletes its file";
	}
	// The unnamed stream is closed by the end of this line, so Load finds the whole text.
	std::ofstream(path) << "<broken>";
	VXmlPrefsFile broken(file.Get());
	EXPECT_FALSE(broken.Load(false));
}

TEST(VXmlPrefsPlist, ReadsAndWritesStringEntries)
{
	VXmlPrefs plist;
	SetPlistString(plist, "CFBundleName", "Shop");
	SetPlistLong(plist, "Build", 42);
	SetPlistBoolean(plist, "Shared", true);
	SetPlistString(plist, "CFBundleName", "Shop & Co");
	// Setting CFBundleName again replaced its value in place: the key stays first and appears
	// once. The number and the boolean are written as string elements too.
	EXPECT_EQ(Text(plist).substr(Text(plist).find("<plist>")),
		"<plist><dict><key>CFBundleName</key><string>Shop &amp; Co</string><key>Build</key><string>42</string><key>Shared</key><string>true</string></dict></plist>");
	VString name;
	sLONG build = 0;
	bool shared = false;
	EXPECT_TRUE(GetPlistString(plist, "CFBundleName", name) && GetPlistLong(plist, "Build", build) && GetPlistBoolean(plist, "Shared", shared));
	EXPECT_EQ(name.ToUTF8(), "Shop & Co");
	EXPECT_EQ(build, 42);
	EXPECT_TRUE(shared);
	EXPECT_FALSE(GetPlistBoolean(plist, "Missing", shared));
	// The variable was true from the read before, so a missing key sets it to false, unlike
	// GetBoolean on a path, which leaves it as it was.
	EXPECT_FALSE(shared);
	// A key whose value is not a string is not one of these entries.
	VXmlPrefs other;
	ASSERT_TRUE(Parse(other, "<plist><dict><key>N</key><integer>3</integer></dict></plist>"));
	// The key is there, but an integer element follows it where a string element is required.
	EXPECT_FALSE(GetPlistString(other, "N", name));
}

TEST(VXmlPrefsPlist, AWrittenInfoPlistReadsInPythonsPlistReader)
{
	qztest::TempFolder folder("qz-plist");
	const std::string path = folder.Path("Info.plist");
	VRefPtr<VFile> file(new VFile(VString(path.c_str())), false);
	VXmlPrefsFile plist(file.Get());
	SetPlistString(plist, "CFBundleName", "Shop & Co <1>");
	SetPlistLong(plist, "Build", 42);
	SetPlistBoolean(plist, "Shared", false);
	ASSERT_EQ(plist.Save(), VE_OK);
	// Python's own plist reader serves as an independent judge. The items are sorted so that the
	// order of keys does not matter, and 2>&1 puts an error trace into fOutput, where a failed
	// check shows it.
	const qztest::CommandResult read = qztest::RunCommand("python3 -c 'import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\")); print(sorted(d.items()))' "
		+ qztest::Quote(path) + " 2>&1");
	EXPECT_EQ(read.fStatus, 0) << read.fOutput;
	// 42 and false come back in quotes because the setters store strings, not plist numbers or
	// booleans.
	EXPECT_EQ(read.fOutput, "[('Build', '42'), ('CFBundleName', 'Shop & Co <1>'), ('Shared', 'false')]\n");
}
