// Element trees read without the parsers' module are the trees the module reads: texts, first
// texts and their nodes, attributes in order, local names with namespaces.

#include "../base/RandomXML.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "platform/base/VXMLParsers.h"
#include "platform/markup/VXMLElementTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

using namespace ulmo;

namespace {

constexpr sLONG kDepth = 256;

// Flattens a tree into one string, children in document order, so that one equality compares two
// whole trees. An element c with the attribute a=1 and nothing else gives <c a=[1] first=none
// text=[]></>; the brackets keep empty values visible.
std::string Dump(const VXMLElement& inElement)
{
	std::string dump = "<" + inElement.fName.ToUTF8();
	for (const auto& [name, value] : inElement.fAttributes)
		dump += " " + name.ToUTF8() + "=[" + value.ToUTF8() + "]";
	// An empty first text node and no first text node must not look alike: one prints first=[],
	// the other first=none.
	dump += inElement.fFirstChildIsText ? " first=[" + inElement.fFirstText.ToUTF8() + "]" : std::string(" first=none");
	dump += " text=[" + inElement.fText.ToUTF8() + "]>";
	for (const VXMLElement& child : inElement.fChildren)
		dump += Dump(child);
	return dump + "</>";
}

// Whether the plain reader read the file; when it did, its tree is the module's.
bool ReadsAsTheModule(const std::string& inPath, bool inNamespaces, const std::string& inWhat, sLONG inDepth = kDepth)
{
	VXMLElement plain;
	// False stands for whatever made the plain reader decline, a missing file included; the module
	// is not asked then.
	if (!ReadPlainXMLElementTree(inPath, inNamespaces, inDepth, plain))
		return false;
	IXMLParsers* parsers = GetXMLParsers();
	EXPECT_NE(parsers, nullptr);
	// The expectation has already failed the test; returning here only keeps the null pointer from
	// being used.
	if (!parsers)
		return true;
	VXMLElement full;
	VString message;
	// The plain reader may decline what the module accepts, but not the reverse, so a refusal here
	// is a failure. Both get the same path, namespace flag and depth.
	EXPECT_TRUE(parsers->ReadElementTree(inPath, inNamespaces, inDepth, full, message)) << inWhat << ": read plain, refused by the module: " << message.ToUTF8();
	EXPECT_EQ(Dump(plain), Dump(full)) << inWhat;
	return true;
}

} // namespace

TEST(VPlainXMLElementTree, ReadsWhatIsPlainAsTheModuleAndLeavesTheRest)
{
	qztest::TempFolder folder("qz-plain-tree");
	struct Case {
		const char* fXML;
		bool fNamespaces;
		// The result expected from ReadsAsTheModule: true when the plain reader takes the text
		// itself.
		bool fPlain;
	};
	const Case cases[] = {
		// Text nodes: runs between children, comments, instructions and CDATA sections.
		{ "<r>lead<c>x</c>mid<!-- c -->tail</r>", false, true },
		{ "<r><!-- c -->after a comment</r>", false, true },
		{ "<r><![CDATA[<cdata>]]>then text</r>", false, true },
		{ "<r>text<![CDATA[cdata]]>&amp;more<?p?>last</r>", false, true },
		{ "<r>\n  <c a='1' b=\"2\" c=\"x\r\ny\"/>\n  <d/>\n</r>\n", false, true },
		{ "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict><key>K</key><string>\xC3\xA9t\xC3\xA9</string></dict></plist>", false, true },
		{ "<r a=\"1\"><c xml:lang=\"en\">t</c></r>", false, true },
		{ "<q:r xmlns:q=\"urn:q\"><q:c/></q:r>", false, true },
		// Left to the module.
		{ "<q:r xmlns:q=\"urn:q\"><q:c/></q:r>", true, false },
		{ "<r xmlns:q=\"urn:q\" q:a=\"1\"/>", true, false },
		{ "<r xmlns=\"urn:r\" a=\"1\"/>", true, false }, // declarations are listed apart
		{ "<r><![CDATA[]]></r>", false, false },
		{ "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>", false, false },
		{ "<r>\xE9</r>", false, false },
		{ "<r>&nbsp;</r>", false, false },
		{ "<r>", false, false },
	};
	int n = 0;
	for (const Case& c : cases) {
		std::string path = folder.Path("case" + std::to_string(n++) + ".xml");
		qztest::WriteFile(path, c.fXML);
		EXPECT_EQ(ReadsAsTheModule(path, c.fNamespaces, c.fXML), c.fPlain) << c.fXML;
	}
	EXPECT_FALSE(ReadsAsTheModule(folder.Path("missing.xml"), false, "missing"));
	std::string deep = folder.Path("deep.xml");
	qztest::WriteFile(deep, "<r><a><b><c/></b></a></r>");
	// The root counts as depth 0, so a is 1, b is 2 and c is 3: a limit of 3 takes the file and a
	// limit of 2 does not.
	EXPECT_TRUE(ReadsAsTheModule(deep, false, "at the depth", 3));
	EXPECT_FALSE(ReadsAsTheModule(deep, false, "past the depth", 2));

	// The shipped type identifiers are plain.
	EXPECT_TRUE(ReadsAsTheModule(QZ_SOURCE_SHARE_DIR "/BasicUTIs.plist", false, "BasicUTIs.plist"));
}

TEST(VPlainXMLElementTree, RandomDocumentsReadAsTheModuleReadsThem)
{
	qztest::TempFolder folder("qz-plain-tree");
	std::string path = folder.Path("random.xml");
	// The fixed seed gives the same sequence on each run, so a failing document comes up again.
	std::mt19937 random(37);
	size_t plain = 0;
	for (int n = 0; n < 600; ++n) {
		std::string text = qztest::RandomXMLDocument(random);
		qztest::WriteFile(path, text);
		// Adds 1 for each document the plain reader took. Even rounds read with namespaces, odd
		// ones without.
		plain += ReadsAsTheModule(path, n % 2 == 0, text);
	}
	// A reader that declined everything would pass each comparison above, so more than 100 of the
	// 600 documents must really have been read plain.
	EXPECT_GT(plain, 100u);
}
