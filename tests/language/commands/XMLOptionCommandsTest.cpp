// The XML option commands on a document's settings: values given back as set, a refused pair
// that applies nothing, the process-wide permission to resolve external entities (a parse
// over the network only with it), and pictures written in their own format or as PNG.

#include "language/commands/MethodRun.h"
#include "support/HTTPTestServers.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A 2 x 2 red JPEG.
const char* const kJpeg = "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUEBQkFBQkUDQsNFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBT/wAARCAACAAIDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAACP/EABQQAQAAAAAAAAAAAAAAAAAAAAD/xAAVAQEBAAAAAAAAAAAAAAAAAAAHCf/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/ADoDFU3/2Q==";

} // namespace

// Options are passed as pairs of selector and value. Setting checks the pairs before it applies
// them, which is why a refused value leaves even the pairs in front of it without effect.
TEST(XMLOptionCommands, SettingsOfADocument)
{
	const std::string root = "$r:=xml_root_create(\"d\")\n";
	// In the second case selector 2 is given 3 first and 4 at the end, so $d=4. In the refused one
	// the value 3 for selector 6 is the bad one, and $d and $i still read 1, their defaults.
	// Selector 7 differs from the others: set through document a, it is seen through b and through
	// n, which is created only afterwards. In the date case the value is set anew after the option
	// changes, once with the time part and once without.
	qztest::RunMethodCases({
		{ "the defaults", (root + "xml_options_get($r;1;$s;2;$d;3;$t;4;$i;5;$u;6;$p;7;$x;8;$n)").c_str(),
			{ "$s=1", "$d=1", "$t=1", "$i=1", "$u=1", "$p=1", "$x=2", "$n=1" } },
		{ "values given back as set, a later pair winning", (root + "xml_options_set($r;1;2;2;3;3;5;4;2;5;2;6;2;8;2;2;4)\nxml_options_get($r;1;$s;2;$d;3;$t;4;$i;5;$u;6;$p;8;$n)").c_str(),
			{ "$s=2", "$d=4", "$t=5", "$i=2", "$u=2", "$p=2", "$n=2" } },
		{ "a bad value in the last pair applies none", (root + "xml_options_set($r;2;3;4;2;6;3)\n$e:=<>err\nxml_options_get($r;2;$d;4;$i)").c_str(),
			{ "$e=-9919", "$d=1", "$i=1" } },
		{ "a selector outside 1 to 8 is refused", (root + "xml_options_set($r;9;1)\n$e:=<>err\n<>err:=0\nxml_options_get($r;0;$v)").c_str(), { "$e=-9919", "<>err=-9919" } },
		{ "a reference of no document with a selector", "xml_options_set(\"0000000100000001\";4;2)\n$e:=<>err\n<>err:=0\nxml_options_get(\"0000000000000000\";4;$v)", { "$e=-9915", "<>err=-9915" } },
		{ "a document reference names no open SAX writer", "xml_options_set(?12:30:00?;4;2)", { "<>err=-9915" } },
		{ "a child's reference sets its document's options", (root + "$c:=xml_element_create($r;\"c\")\nxml_options_set($c;4;2)\nxml_options_get($r;4;$i)").c_str(), { "$i=2" } },
		{ "the permission to resolve is the process's", "$a:=xml_root_create(\"a\")\n$b:=xml_root_create(\"b\")\nxml_options_set($a;7;1)\nxml_options_get($b;7;$x)\n$n:=xml_root_create(\"n\")\nxml_options_get($n;7;$y)",
			{ "$x=1", "$y=1" } },
		{ "indentation off for the export", (root + "$c:=xml_element_create($r;\"c\")\nxml_options_set($r;4;2)\nxml_export_to_variable($r;$out)").c_str(),
			{ "$out=<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?><d><c/></d>" } },
		{ "a date written by the document's date encoding", (root + "xml_options_set($r;2;2)\n$c:=xml_element_create($r;\"c\")\nxml_element_value_set($c;!2024-03-05!)\n$v:=\"\"\nxml_element_value_get($c;$v)\nxml_options_set($r;2;1)\nxml_element_value_set($c;!2024-03-05!)\n$w:=\"\"\nxml_element_value_get($c;$w)").c_str(),
			{ "$v=2024-03-05T00:00:00", "$w=2024-03-05" } },
	});
}

TEST(XMLOptionCommands, PicturesInTheirOwnFormatOrAsPNG)
{
	// The same picture is written twice around the change of option 6, so $png shows the default
	// and $own the picture's own format.
	const std::string method = std::string("variable_declare_picture($p)\nblob_base64_decode(\"") + kJpeg + "\";$p)\n"
		"$r:=xml_root_create(\"d\")\n"
		"xml_element_value_set($r;$p)\nxml_element_value_get($r;$png)\n"
		"xml_options_set($r;6;2)\n"
		"xml_element_value_set($r;$p)\nxml_element_value_get($r;$own)\n";
	// The added newline lets a search for "\n$own=" also find a variable printed on the first line
	// of the output.
	std::string output = "\n" + qztest::RunMethod(method);
	// The closing newline is part of the search, so the value has to be the whole JPEG text and
	// not just begin with it.
	EXPECT_NE(output.find("\n$own=" + std::string(kJpeg) + "\n"), std::string::npos) << output;
	EXPECT_NE(output.find("\n$png=iVBORw0KGgo"), std::string::npos) << output;
}

// A refused fetch and a server that cannot be reached could both end in a parse error, so the
// server's own log of requests is what tells whether the network was used.
TEST(XMLOptionCommands, NetworkParseOnlyWithThePermission)
{
	qztest::TempFolder served("qz-xml-options-served");
	// The log is kept outside the served folder, so the server offers nothing but the document.
	qztest::TempFolder logs("qz-xml-options-log");
	qztest::WriteFile(served.Path("doc.xml"), "<?xml version=\"1.0\"?>\n<a>fetched<b/></a>\n");
	const int port = qztest::FreePort();
	qztest::LocalPeer server;
	ASSERT_TRUE(server.Start({ "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", served.GetPath().string(), std::to_string(port) }, logs.Path("log")));
	// The server needs a moment before it accepts connections; a parse started earlier could fail
	// for that reason alone.
	ASSERT_TRUE(qztest::WaitUntil([&] { return qztest::IsListening(port); }));
	const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/doc.xml";
	// The log is read anew at each call, so the count covers the requests up to that moment.
	auto requests = [&] {
		std::string log = qztest::ReadFile(logs.Path("log"));
		size_t count = 0;
		for (size_t at = log.find("\"GET /doc.xml"); at != std::string::npos; at = log.find("\"GET /doc.xml", at + 1))
			++count;
		return count;
	};

	// The run without the permission comes first, so a count of 0 speaks for it alone and the
	// later count of 1 belongs to the second run.
	std::string refused = qztest::RunMethod("$r:=xml_parse_source(\"" + url + "\")\n");
	EXPECT_NE(refused.find("<>err=-9935"), std::string::npos) << refused;
	EXPECT_EQ(requests(), 0u) << "fetched without the permission";

	// The permission is given through $o, a document unrelated to the one being fetched; it works
	// for the parse because it is kept for the process and not for the document.
	std::string fetched = "\n" + qztest::RunMethod("$o:=xml_root_create(\"o\")\nxml_options_set($o;7;1)\n$r:=xml_parse_source(\"" + url + "\")\nxml_element_value_get($r;$v)\n$n:=xml_element_count($r;\"b\")\n");
	EXPECT_NE(fetched.find("\n$v=fetched\n"), std::string::npos) << fetched;
	EXPECT_NE(fetched.find("\n$n=1\n"), std::string::npos) << fetched;
	EXPECT_EQ(requests(), 1u);
}
