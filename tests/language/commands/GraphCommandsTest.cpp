// The graph commands from methods: graph_draw and graph_options_set make pictures whose SVG
// xmllint accepts and rsvg-convert renders, with the axis labels the scaling computes, the x
// values within given limits, and the failures that leave the picture as it was.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

std::string Replace(std::string inText, const std::string& inFrom, const std::string& inTo)
{
	for (size_t at = inText.find(inFrom); at != std::string::npos; at = inText.find(inFrom, at + inTo.size()))
		inText.replace(at, inFrom.size(), inTo);
	return inText;
}

std::string RunIn(const qztest::TempFolder& inFolder, const std::string& inMethod)
{
	return "\n" + qztest::RunMethod(Replace(inMethod, "DIR", inFolder.GetPath().string()));
}

bool Has(const std::string& inOutput, const std::string& inLine)
{
	return inOutput.find("\n" + inLine + "\n") != std::string::npos;
}

// The method lines that write picture $p's image into DIR/NAME.bin.
std::string Save(const std::string& inName)
{
	return "blob_size_set($b;0)\nblob_write_variable($p;$b)\nblob_write_document(\"DIR/" + inName + ".bin\";$b)\n";
}

// The SVG inside the variable image of a picture; empty when there is none.
std::string SvgOf(const qztest::TempFolder& inFolder, const std::string& inName)
{
	const std::string image = qztest::ReadFile(inFolder.Path(inName + ".bin"));
	const size_t start = image.find("<?xml");
	const size_t end = image.rfind("</svg>");
	if (start == std::string::npos || end == std::string::npos || end < start)
		return "";
	return image.substr(start, end + 6 - start);
}

// The texts of the y axis labels (right-aligned texts).
std::vector<std::string> YLabels(const std::string& inSvg)
{
	std::vector<std::string> labels;
	const std::regex pattern("text-anchor=\"end\"[^>]*>([^<]*)<");
	for (std::sregex_iterator it(inSvg.begin(), inSvg.end(), pattern), end; it != end; ++it)
		labels.push_back((*it)[1]);
	return labels;
}

size_t Count(const std::string& inText, const std::string& inPart)
{
	size_t n = 0;
	for (size_t at = inText.find(inPart); at != std::string::npos; at = inText.find(inPart, at + 1))
		++n;
	return n;
}

const char* const kSeries = R"(
array_declare_text($x;3)
$x{1}:="Jan"
$x{2}:="Feb"
$x{3}:="Mar"
array_declare_real($y1;3)
$y1{1}:=3
$y1{2}:=7
$y1{3}:=12
array_declare_real($y2;3)
$y2{1}:=-3.2
$y2{2}:=41
$y2{3}:=5
array_declare_real($xn;3)
$xn{1}:=1
$xn{2}:=2.5
$xn{3}:=6
)";

} // namespace

TEST(GraphCommands, EveryTypeDrawsSvgThatRenders)
{
	qztest::TempFolder folder("qz-graph-types");
	std::string method = kSeries;
	std::vector<std::string> names;
	for (int type : { 1, 2, 3, 4, 5, 6, 7, 8, 2007 }) {
		const std::string name = "t" + std::to_string(type);
		method += "graph_draw($p;" + std::to_string(type) + ";$x;$y1;$y2)\n$ok_" + name + ":=OK\n" + Save(name);
		names.push_back(name);
	}
	for (int type : { 4, 5, 6 }) {
		const std::string name = "p" + std::to_string(type);
		method += "graph_draw($p;" + std::to_string(type) + ";$xn;$y1;$y2)\ngraph_options_set($p;0;0;0;0;boolean_true)\n$ok_" + name + ":=OK\n" + Save(name);
		names.push_back(name);
	}
	const std::string output = RunIn(folder, method);
	for (const std::string& name : names) {
		EXPECT_TRUE(Has(output, "$ok_" + name + "=1")) << name << output;
		const std::string svg = SvgOf(folder, name);
		ASSERT_FALSE(svg.empty()) << name;
		const std::string svgPath = folder.Path(name + ".svg");
		std::ofstream(svgPath) << svg;
		EXPECT_EQ(qztest::RunCommand("xmllint --noout " + Quote(svgPath) + " 2>&1").fStatus, 0) << name;
		const std::string png = folder.Path(name + ".png");
		EXPECT_EQ(qztest::RunCommand("rsvg-convert -o " + Quote(png) + " " + Quote(svgPath) + " 2>&1").fStatus, 0) << name;
		// More than the white background and one colour: something was drawn.
		const qztest::CommandResult colours = qztest::RunCommand("convert " + Quote(png) + " -format %k info:");
		EXPECT_GT(std::atoi(colours.fOutput.c_str()), 3) << name << colours.fOutput;
	}
	// The proportional stylesheets place the x values by value: 1, 2.5 and 6 over the grid.
	EXPECT_NE(SvgOf(folder, "p4").find("<polyline"), std::string::npos);
	EXPECT_NE(SvgOf(folder, "t4"), SvgOf(folder, "p4"));
	// Type 8 gets the stylesheet folder as its base.
	EXPECT_NE(SvgOf(folder, "t8").find("xml:base=\"file://"), std::string::npos);
	EXPECT_NE(SvgOf(folder, "t8").find("/XSL/\""), std::string::npos);
}

TEST(GraphCommands, AxisLabelsFollowTheScaling)
{
	qztest::TempFolder folder("qz-graph-labels");
	const std::string output = RunIn(folder, std::string(kSeries) + "graph_draw($p;1;$x;$y1)\n" + Save("a") + "graph_draw($p;1;$x;$y2)\n" + Save("b") + "graph_options_set($p;0;0;0;100;boolean_false;boolean_false;boolean_true)\n$ok:=OK\n" + Save("c"));
	EXPECT_TRUE(Has(output, "$ok=1")) << output;
	std::vector<std::string> expected;
	for (int i = 0; i <= 12; ++i)
		expected.push_back(std::to_string(i));
	EXPECT_EQ(YLabels(SvgOf(folder, "a")), expected);
	expected.clear();
	for (int i = -5; i <= 45; i += 5)
		expected.push_back(std::to_string(i));
	EXPECT_EQ(YLabels(SvgOf(folder, "b")), expected);
	// Given y limits of 0 and 100 with y grid lines: the axis goes by 10 to 100.
	const std::vector<std::string> given = YLabels(SvgOf(folder, "c"));
	ASSERT_EQ(given.size(), 11u);
	EXPECT_EQ(given.back(), "100");
	EXPECT_GT(Count(SvgOf(folder, "c"), "stroke=\"#dddddd\""), 10u);
	EXPECT_EQ(Count(SvgOf(folder, "b"), "stroke=\"#dddddd\""), 0u);
}

TEST(GraphCommands, DateLimitsOnAProportionalAxisKeepTheDatesWithin)
{
	qztest::TempFolder folder("qz-graph-dates");
	const std::string method = R"(
array_declare_date($d;5)
$d{1}:=!2026-01-01!
$d{2}:=!2026-01-05!
$d{3}:=!2026-01-10!
$d{4}:=!2026-01-15!
$d{5}:=!2026-01-20!
array_declare_real($v;5)
$v{1}:=1
$v{2}:=2
$v{3}:=3
$v{4}:=4
$v{5}:=5
graph_draw($p;4;$d;$v)
$drawn:=OK
)" + Save("all") + "graph_options_set($p;!2026-01-04!;!2026-01-16!;0;0;boolean_true)\n$ok:=OK\n" + Save("within");
	const std::string output = RunIn(folder, method);
	EXPECT_TRUE(Has(output, "$drawn=1")) << output;
	EXPECT_TRUE(Has(output, "$ok=1")) << output;
	EXPECT_EQ(Count(SvgOf(folder, "all"), "<circle"), 5u);
	const std::string within = SvgOf(folder, "within");
	EXPECT_EQ(Count(within, "<circle"), 3u) << within;
	for (const char* kept : { "<title>2</title>", "<title>3</title>", "<title>4</title>" })
		EXPECT_NE(within.find(kept), std::string::npos) << kept;
	EXPECT_EQ(within.find("<title>1</title>"), std::string::npos);
	EXPECT_EQ(within.find("<title>5</title>"), std::string::npos);
	// The x axis is labelled by dates.
	EXPECT_NE(within.find(">2026-01-"), std::string::npos);
}

TEST(GraphCommands, FailuresLeaveThePictureAsItWas)
{
	qztest::TempFolder folder("qz-graph-failures");
	const std::string method = std::string(kSeries) + R"(
graph_draw($p;1;$x;$y1)
)" + Save("first") + R"(
array_declare_real($long;4)
graph_draw($p;4;$x;$long)
$longer:=OK
)" + Save("longer") + R"(
graph_draw($p;9;$x;$y1)
$type9:=OK
array_declare_text($none;0)
graph_draw($p;1;$none;$long)
$empty:=OK
graph_draw($p;7;$x;$y1)
$pie:=OK
graph_options_set($p;0;0;0;100)
$pieoptions:=OK
)" + Save("pie");
	const std::string output = RunIn(folder, method);
	for (const char* line : { "$longer=0", "$type9=0", "$empty=0", "$pie=1", "$pieoptions=0" })
		EXPECT_TRUE(Has(output, line)) << line << output;
	EXPECT_FALSE(SvgOf(folder, "first").empty());
	EXPECT_EQ(SvgOf(folder, "longer"), SvgOf(folder, "first"));
	// A pie is not redrawn by the options.
	EXPECT_NE(SvgOf(folder, "pie"), SvgOf(folder, "first"));
	EXPECT_NE(SvgOf(folder, "pie").find("Feb (7)"), std::string::npos);
}

// The stylesheet folder's URL reaches type 8 whole whatever quotes its path holds.
TEST(GraphCommands, AFolderPathWithBothQuotesReachesTheStylesheet)
{
	qztest::TempFolder folder("qz-graph-quotes");
	const fs::path share = fs::path(folder.Path("it's \"here\"")) / "share";
	fs::create_directories(share.parent_path());
	fs::copy(fs::path(QZ_FIXTURES_DIR).parent_path().parent_path() / "share", share, fs::copy_options::recursive);
	const char* previous = getenv("QZ_SHARE_DIR");
	const std::string kept = previous ? previous : "";
	setenv("QZ_SHARE_DIR", share.c_str(), 1);
	const std::string output = RunIn(folder, std::string(kSeries) + "graph_draw($p;8;$x;$y1)\n$ok:=OK\n" + Save("quoted"));
	if (previous)
		setenv("QZ_SHARE_DIR", kept.c_str(), 1);
	else
		unsetenv("QZ_SHARE_DIR");
	EXPECT_TRUE(Has(output, "$ok=1")) << output;
	const std::string svg = SvgOf(folder, "quoted");
	EXPECT_NE(svg.find("it%27s%20%22here%22/share/XSL/\""), std::string::npos) << svg.substr(0, 400);
}

// Without the application's XSL folder nothing is drawn and the missing folder is an error.
TEST(GraphCommands, WithoutTheStylesheetFolderNothingIsDrawn)
{
	qztest::TempFolder folder("qz-graph-nofolder");
	const fs::path share = fs::path(folder.Path("share"));
	fs::copy(fs::path(QZ_FIXTURES_DIR).parent_path().parent_path() / "share", share, fs::copy_options::recursive);
	fs::remove_all(share / "XSL");
	const char* previous = getenv("QZ_SHARE_DIR");
	const std::string kept = previous ? previous : "";
	setenv("QZ_SHARE_DIR", share.c_str(), 1);
	const std::string output = RunIn(folder, std::string(kSeries) + "graph_draw($p;1;$x;$y1)\n$ok:=OK");
	if (previous)
		setenv("QZ_SHARE_DIR", kept.c_str(), 1);
	else
		unsetenv("QZ_SHARE_DIR");
	EXPECT_TRUE(Has(output, "$ok=0")) << output;
	// A toolkit error (205 of the stream component), raised by the command itself.
	EXPECT_TRUE(Has(output, "<>err=-1")) << output;
	EXPECT_TRUE(Has(output, "Error formula=graph_draw($p;1;$x;$y1)")) << output;
	// The picture variable was never made.
	EXPECT_EQ(output.find("\n$p="), std::string::npos) << output;
}

// What the options and the data leave in the drawing: padded legends, the first series of a
// pie, the proportional flag of a type without proportional stylesheet.
TEST(GraphCommands, LegendsPiesAndFlagsAsDrawn)
{
	qztest::TempFolder folder("qz-graph-legends");
	const std::string method = std::string(kSeries) + R"(
array_declare_real($y3;3)
$y3{1}:=1
$y3{2}:=2
$y3{3}:=3
graph_draw($p;1;$x;$y1;$y2;$y3)
graph_options_set($p;0;0;0;0;boolean_false;boolean_false;boolean_false;"A";"")
$legend:=OK
)" + Save("legend") + R"(
graph_draw($p;7;$x;$y2;$y1;$y3)
$pie:=OK
)" + Save("pie") + R"(
$x{2}:=""
graph_draw($p;2;$x;$y1;$y3)
)" + Save("plain2") + R"(
graph_options_set($p;0;0;0;0;boolean_true)
$flag:=OK
)" + Save("flag2");
	const std::string output = RunIn(folder, method);
	for (const char* line : { "$legend=1", "$pie=1", "$flag=1" })
		EXPECT_TRUE(Has(output, line)) << line << output;
	// Three series: "A" and two empty labels, each with its colour.
	const std::string legend = SvgOf(folder, "legend");
	EXPECT_EQ(Count(legend, "height=\"10\" width=\"10\""), 3u) << legend;
	EXPECT_NE(legend.find(">A</text>"), std::string::npos);
	// The pie draws the first series only, by absolute value, labelled by the x values.
	const std::string pie = SvgOf(folder, "pie");
	for (const char* label : { "Jan (3.2)", "Feb (41)", "Mar (5)" })
		EXPECT_NE(pie.find(label), std::string::npos) << label << pie;
	EXPECT_EQ(pie.find("(12)"), std::string::npos);
	EXPECT_EQ(Count(pie, "<polygon"), 3u);
	// An empty x text is kept as a space; type 2 has no proportional drawing.
	EXPECT_NE(SvgOf(folder, "plain2").find("> </text>"), std::string::npos);
	EXPECT_EQ(SvgOf(folder, "flag2"), SvgOf(folder, "plain2"));
}
