// New structures made from definitions: their resources, their identifier and collation, the
// stored settings; bags written as XML; definitions that name remote or local documents.

#include "app/usermode/StructureDefinition.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "platform/base/VCollator.h"
#include "platform/base/VFile.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/DBQzCollation.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace ulmo;

namespace {

VString Text(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

VRefPtr<VFile> FileAt(const std::string& inPath)
{
	return VRefPtr<VFile>(new VFile(Text(inPath)), false);
}

// Binary mode writes the bytes as given, with no newline translation. Opening drops any former
// content, and the stream closes on return, so a reader that follows sees the whole text.
void WriteText(const std::string& inPath, const std::string& inText)
{
	std::ofstream out(inPath, std::ios::binary);
	out << inText;
}

VRefPtr<VValueBag> BagOf(const std::string& inXML)
{
	VString message;
	VRefPtr<VValueBag> bag(LoadBagFromXMLText(Text(inXML), VString(), &message), false);
	// A function that returns a value cannot use ASSERT, so a parse failure is recorded here with
	// its message and the empty pointer goes back to the caller.
	EXPECT_TRUE(bag) << message.ToUTF8();
	return bag;
}

// Gives each test a temporary folder and two ways to look at a structure: as raw resource bytes,
// or as an opened database.
class StructureDefinitionTest : public ::testing::Test {
protected:
	StructureDefinitionTest()
		: fFolder("qz-definition")
	{}

	// Every resource of the structure, "TYPE id" to its bytes.
	std::map<std::string, std::string> Resources(const std::string& inStructure)
	{
		std::map<std::string, std::string> found;
		CPseudoResManager manager;
		CPseudoResDBQz* store = manager.OpenDBQz(FileAt(inStructure).Get(), nullptr, true);
		EXPECT_TRUE(store);
		// EXPECT does not stop the function, so a store that failed to open must be left here,
		// before it is used.
		if (!store)
			return found;
		std::unique_ptr<std::vector<ResType>> types(store->NewResourceTypeList());
		for (ResType type : *types) {
			// Types 0 and 1 are left out of the map, so they cannot upset a comparison of the
			// whole map.
			if (type == 0 || type == 1)
				continue;
			std::unique_ptr<std::vector<sLONG>> ids(store->NewResourceIDList(type));
			for (sLONG id : *ids) {
				int16_t err = 0;
				MemHandle handle = store->GetResource(type, id, &err);
				std::string code;
				// Takes the type's four bytes from the highest down: 0x5052517A gives "PRQz".
				for (int shift = 24; shift >= 0; shift -= 8)
					code += char((type >> shift) & 0xFF);
				// The size is passed because the contents hold zero bytes, at which a plain C
				// string would end. A resource without a handle is entered as empty, not skipped.
				found[code + " " + std::to_string(id)] = handle ? std::string(*handle, size_t(GetMemHandleSize(handle))) : std::string();
			}
		}
		store->CloseAndDelete(false);
		return found;
	}

	// A failed open is recorded and gives an empty pointer, so callers assert on the result before
	// using it. They also close the database themselves.
	VRefPtr<CDBQzDatabase> Open(const std::string& inStructure)
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* raw = nullptr;
		EXPECT_EQ(manager->OpenDatabase(inStructure, std::string(), &raw, true), VE_OK);
		return VRefPtr<CDBQzDatabase>(raw, false);
	}

	qztest::TempFolder fFolder;
};

TEST_F(StructureDefinitionTest, NewStructureHoldsTheDefaultResourcesAndNoUsers)
{
	VString message;
	ASSERT_TRUE(CreateDatabaseFromDefinition(fFolder.Path("s.QzB"), fFolder.Path("s.QzD"), nullptr, nullptr, message)) << message.ToUTF8();
	std::map<std::string, std::string> resources = Resources(fFolder.Path("s.QzB"));
	// Starts from 94 zero bytes and sets only those that differ. Numbers are stored low byte
	// first: 0x5C then 0x11 is 0x115C, or 4444.
	std::string structure(94, '\0');
	structure[0] = char(0x5C); // 4444
	structure[1] = char(0x11);
	structure[4] = 24;
	structure[8] = 24;
	structure[60] = 80;
	structure[64] = 1; // 257
	structure[65] = 1;
	// Sets bytes 78 to 81 to 1; as many bytes go in as come out, so the length stays 94.
	structure.replace(78, 4, 4, char(1));
	structure[87] = 1;
	std::string methodList(84, '\0');
	methodList[0] = methodList[1] = char(0xFF);
	const std::map<std::string, std::string> expected = {
		{ "PRQz 0", structure },
		{ "LIBA 0", std::string(4, '\0') },
		{ "OLGV 0", std::string(3, '\0') },
		{ "TPQz 0", methodList },
		{ "LiHe 0", std::string(1, '\0') },
	};
	// Comparing whole maps makes an extra resource fail the test as surely as a missing or
	// different one.
	EXPECT_EQ(resources, expected) << "nothing else: no built-in user, group or password";
	EXPECT_TRUE(std::filesystem::exists(fFolder.Path("s.QzD")));
}

TEST_F(StructureDefinitionTest, CollatorOptionsFollowTheDefinition)
{
	struct Case {
		const char* fAttributes;
		DialectCode fDialect;
		uBYTE fOptions;
	};
	// For US English the options start at 0x01; the middle wildchar attribute adds 0x02 and the
	// dead chars attribute 0x20, so both give 0x23. An attribute set to "false" counts as absent.
	// Japanese starts from a different value, 0x5D.
	const Case cases[] = {
		{ "", DC_ENGLISH_US, 0x01 },
		{ R"(collator_ignores_middle_wildchar="true")", DC_ENGLISH_US, 0x03 },
		{ R"(consider_only_dead_chars_for_keywords="true")", DC_ENGLISH_US, 0x21 },
		{ R"(collator_ignores_middle_wildchar="true" consider_only_dead_chars_for_keywords="true")", DC_ENGLISH_US, 0x23 },
		{ R"(collator_ignores_middle_wildchar="false")", DC_ENGLISH_US, 0x01 },
		{ "", DC_JAPANESE, 0x5D },
	};
	for (const Case& c : cases) {
		VRefPtr<VValueBag> definition = BagOf(std::string("<base ") + c.fAttributes + "/>");
		EXPECT_EQ(GetCollatorOptionsForDefinition(definition.Get(), c.fDialect), c.fOptions) << c.fAttributes;
	}
}

TEST_F(StructureDefinitionTest, IdentifierAndCollationComeFromTheDefinition)
{
	VRefPtr<VValueBag> japanese = BagOf(R"(<base uuid="0A1B2C3D4E5F40718293A4B5C6D7E8F9" collation_locale="ja-JP"><table name="T"><field name="F" kind="alpha"><field_extra enumeration_id="12"/></field></table></base>)");
	VString message;
	ASSERT_TRUE(CreateDatabaseFromDefinition(fFolder.Path("j.QzB"), std::string(), japanese.Get(), nullptr, message)) << message.ToUTF8();
	VRefPtr<CDBQzDatabase> database = Open(fFolder.Path("j.QzB"));
	ASSERT_TRUE(database);
	VString uuid;
	database->GetUUID().GetString(uuid);
	EXPECT_EQ(uuid.ToUTF8(), "0A1B2C3D4E5F40718293A4B5C6D7E8F9");
	DialectCode dialect = 0;
	uBYTE options = 0;
	// Dialect and options are both read out of the collation's name. 0x5D is the value the options
	// test expects for Japanese without attributes.
	ASSERT_TRUE(DBQzCollation::ParseName(database->GetCollationName().c_str(), &dialect, &options));
	EXPECT_EQ(dialect, DC_JAPANESE);
	EXPECT_EQ(options, 0x5D);
	// The description gives the collation back.
	VRefPtr<VValueBag> description(RetainStructureDefinition(*database, message), false);
	ASSERT_TRUE(description);
	EXPECT_EQ(description->GetStringOrDefault("collation_locale", VString()).ToUTF8(), "ja-JP");
	database->Close();

	// Without a uuid, each new structure gets a random one of its own.
	VRefPtr<VValueBag> anonymous = BagOf("<base/>");
	// Both structures come from the same bag, so a difference between their identifiers can only
	// arise at creation.
	ASSERT_TRUE(CreateDatabaseFromDefinition(fFolder.Path("a.QzB"), std::string(), anonymous.Get(), nullptr, message));
	ASSERT_TRUE(CreateDatabaseFromDefinition(fFolder.Path("b.QzB"), std::string(), anonymous.Get(), nullptr, message));
	VRefPtr<CDBQzDatabase> a = Open(fFolder.Path("a.QzB"));
	VRefPtr<CDBQzDatabase> b = Open(fFolder.Path("b.QzB"));
	ASSERT_TRUE(a && b);
	EXPECT_FALSE(a->GetUUID().IsNullUUID());
	EXPECT_NE(a->GetUUID(), b->GetUUID());
	a->Close();
	b->Close();
}

TEST_F(StructureDefinitionTest, SettingsFileIsStoredAsTheStructuresSettings)
{
	WriteText(fFolder.Path("app.QzSettings"), R"(<preferences><general dialect="1036"><web port="8080"/></general></preferences>)");
	VString message;
	ASSERT_TRUE(CreateDatabaseFromDefinition(fFolder.Path("s.QzB"), std::string(), nullptr, FileAt(fFolder.Path("app.QzSettings")).Get(), message)) << message.ToUTF8();
	std::map<std::string, std::string> resources = Resources(fFolder.Path("s.QzB"));
	// Checked before the lookup below, since operator[] would quietly add an empty entry for a
	// missing resource.
	ASSERT_EQ(resources.count("DBSt 0"), 1u);
	const std::string& stored = resources["DBSt 0"];
	VConstPtrStream stream(stored.data(), stored.size());
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	VValueBag settings;
	ASSERT_EQ(settings.ReadFromStream(&stream), VE_OK);
	// The root element is the bag itself, so the path starts at its child, general.
	VValueBag* web = settings.GetUniqueElementByPath(Text("general/web"));
	ASSERT_TRUE(web);
	EXPECT_EQ(web->GetLongOrDefault("port", 0), 8080);
	EXPECT_EQ(resources.count("PRQz 0"), 1u);

	// A settings file that is not one: refused.
	struct Case {
		const char* fName;
		const char* fContent;
	};
	// Each case breaks one condition: XML that is not well formed, a wrong root element, the right
	// root in a file with another extension, and a file that does not exist.
	const Case refused[] = {
		{ "bad.QzSettings", "<preferences><unclosed></preferences>" },
		{ "other.QzSettings", "<settings/>" },
		{ "plain.xml", "<preferences/>" },
		{ "missing.QzSettings", nullptr },
	};
	for (const Case& c : refused) {
		// A null content means the file is never written, which makes the missing file case.
		if (c.fContent)
			WriteText(fFolder.Path(c.fName), c.fContent);
		// Each case has its own structure name, so no attempt meets what another may have left.
		EXPECT_FALSE(CreateDatabaseFromDefinition(fFolder.Path(std::string(c.fName) + ".QzB"), std::string(), nullptr, FileAt(fFolder.Path(c.fName)).Get(), message)) << c.fName;
		EXPECT_FALSE(message.IsEmpty());
	}
}

TEST_F(StructureDefinitionTest, BagsWrittenAsXMLFiles)
{
	ulmo::StErrorContextInstaller leftErrors(false);
	VRefPtr<VValueBag> bag = BagOf(R"(<base name="a &amp; b"><table name="T"/></base>)");
	VRefPtr<VFile> plain = FileAt(fFolder.Path("plain.xml"));
	ASSERT_TRUE(WriteBagXMLToFile(*bag, Text("base"), VString(), plain.Get()));
	std::string written = qztest::ReadFile(fFolder.Path("plain.xml"));
	// rfind from position 0 can match only at the very start, so nothing may precede the XML
	// declaration. The name was parsed to "a & b" and must be escaped again on writing.
	EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<base name=\"a &amp; b\">", 0), 0u) << written;
	EXPECT_EQ(written.find("DOCTYPE"), std::string::npos);
	// Writes over the same file, now with a DTD name, which adds the DOCTYPE line between the
	// declaration and the root. The descriptor test below compares against this second content.
	ASSERT_TRUE(WriteBagXMLToFile(*bag, Text("base"), Text("base.dtd"), plain.Get()));
	EXPECT_NE(qztest::ReadFile(fFolder.Path("plain.xml")).find("\n<!DOCTYPE base SYSTEM \"base.dtd\" >\n<base "), std::string::npos);
	EXPECT_FALSE(WriteBagXMLToFile(*bag, Text("base"), VString(), nullptr));

	// Through a descriptor: the same text, replacing a longer content whole.
	WriteText(fFolder.Path("desc.xml"), std::string(4000, 'x'));
	ASSERT_TRUE(WriteBagXMLToFileDesc(*bag, Text("base"), Text("base.dtd"), nullptr, FileAt(fFolder.Path("desc.xml")).Get()));
	EXPECT_EQ(qztest::ReadFile(fFolder.Path("desc.xml")), qztest::ReadFile(fFolder.Path("plain.xml")));
	// A destination that cannot be opened is a failure, not a success with nothing written.
	EXPECT_FALSE(WriteBagXMLToFileDesc(*bag, Text("base"), VString(), nullptr, FileAt(fFolder.Path("no/such/folder.xml")).Get()));
	EXPECT_FALSE(WriteBagXMLToFileDesc(*bag, Text("base"), VString(), nullptr, nullptr));
	// No style sheets here: refused, and nothing made.
	EXPECT_FALSE(WriteBagXMLToFileDesc(*bag, Text("base"), VString(), plain.Get(), FileAt(fFolder.Path("styled.xml")).Get()));
	// The style sheet argument was plain.xml, a file that exists, so the refusal does not come
	// from a missing file.
	EXPECT_FALSE(std::filesystem::exists(fFolder.Path("styled.xml")));
}

TEST_F(StructureDefinitionTest, DefinitionsNeverFetchOrReadWhatTheyName)
{
	// A marker that can be searched for: it turns up in the parsed bag only if the local entity
	// was read.
	WriteText(fFolder.Path("secret.txt"), "TOP-SECRET-TEXT");
	// Names three outside documents: a remote DTD, a local file and a remote entity, with both
	// entities used inside note. Names under .invalid are reserved never to resolve.
	std::string definition = "<?xml version=\"1.0\"?>\n"
							 "<!DOCTYPE base SYSTEM \"http://qz.invalid/dtd/2007/base.dtd\" [\n"
							 "  <!ENTITY secret SYSTEM \"file://"
		+ fFolder.Path("secret.txt") + "\">\n"
									   "  <!ENTITY remote SYSTEM \"http://qz.invalid/entity.txt\">\n"
									   "]>\n"
									   "<base><table name=\"T\"><note>&secret;&remote;</note></table></base>\n";
	WriteText(fFolder.Path("structure.xml"), definition);
	VString message;
	VRefPtr<VValueBag> bag(ParseStructureDefinition(FileAt(fFolder.Path("structure.xml")).Get(), &message), false);
	// The outside references must not make the parse fail; the definition is still read without
	// them.
	ASSERT_TRUE(bag) << message.ToUTF8();
	VString xml;
	bag->DumpXML(xml, Text("base"), false);
	EXPECT_EQ(xml.ToUTF8().find("TOP-SECRET"), std::string::npos) << xml.ToUTF8();
	// The table around the unresolved entities is kept, and the bag is still good enough to create
	// a structure from.
	EXPECT_EQ(bag->GetElementsCount("table"), 1);
	ASSERT_TRUE(CreateDatabaseFromDefinition(fFolder.Path("s.QzB"), fFolder.Path("s.QzD"), bag.Get(), nullptr, message)) << message.ToUTF8();

	EXPECT_FALSE(ParseStructureDefinition(FileAt(fFolder.Path("missing.xml")).Get(), &message));
	// Well-formed XML, so the refusal rests on the root element's name alone.
	WriteText(fFolder.Path("other.xml"), "<table/>");
	EXPECT_FALSE(ParseStructureDefinition(FileAt(fFolder.Path("other.xml")).Get(), &message)) << "the root must be base";
}

} // namespace
