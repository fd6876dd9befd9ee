// The XPath literals the graph generator hands to stylesheets as parameters: xsltproc reads
// each back as the text it was made from.

#include "platform/base/VString.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"
#include "xml/graphs/GraphGenerator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// XPath 1.0 has no escape inside a string literal, so a text with one kind of quote needs the
// other around it, and a text with both kinds cannot be a single literal. The samples cover
// neither kind, one kind, both kinds and the empty text.
TEST(GraphGenerator, XPathLiteralsReadBackAsTheirText)
{
	qztest::TempFolder folder("qz-graph-literal");
	std::ofstream(folder.Path("s.xsl")) << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
										   "<xsl:output method=\"text\"/><xsl:param name=\"v\"/>"
										   "<xsl:template match=\"/\"><xsl:value-of select=\"$v\"/></xsl:template></xsl:stylesheet>";
	std::ofstream(folder.Path("d.xml")) << "<d/>";
	for (const char* text : { "file:///plain/XSL/", "file:///it's/", "say \"x\"", "a'b\"c'd", "''\"\"", "" }) {
		ulmo::VString literal;
		literal.FromUTF8(text);
		const std::string expression = MakeXPathLiteral(literal).ToUTF8();
		// --param takes an XPath expression, not plain text. Quote protects it from the shell, and
		// 2>&1 puts an error message into the compared output.
		const qztest::CommandResult result = qztest::RunCommand("xsltproc --param v " + qztest::Quote(expression) + " " + qztest::Quote(folder.Path("s.xsl")) + " " + qztest::Quote(folder.Path("d.xml")) + " 2>&1");
		EXPECT_EQ(result.fStatus, 0) << text << " " << expression;
		EXPECT_EQ(result.fOutput, text) << expression;
	}
}
