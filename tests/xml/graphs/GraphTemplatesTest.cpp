// The template graph generator from methods: three test commands hand their call blocks to one
// generator (the graph_draw and graph_options_set parameters, and the number of the first
// broken rule), which fills the shipped templates of the tag language in the interpreter.

#include "xml/graphs/GraphTemplates.h"

#include "language/interpreter/InterpretedHarness.h"

#include "language/objects/VListSyntaxAnalyser.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "platform/paint/VPicture.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// The test commands have to stay above every program command in CommandLines: SetUp takes a number
// below kDrawCommand for a command of the program, and sizes the handler table by kRuleCommand,
// the highest number.
constexpr int32_t kDrawCommand = 1601;
constexpr int32_t kSettingsCommand = 1602;
constexpr int32_t kRuleCommand = 1603;

// The test commands, and the program's own commands the templates call (their grammar lines).
const std::map<int32_t, const char*>& CommandLines()
{
	static const std::map<int32_t, const char*> sLines = {
		{ kDrawCommand, "template_graph_draw : 49 : y ; E ; v' ; { v }" },
		{ kSettingsCommand, "template_graph_options_set : 49 : y ; E' ; E' ; E' ; E' ; B' ; B' ; B' ; { a }" },
		{ kRuleCommand, "L <== template_graph_rule : 49" },
		{ 10, "a <== value_to_text : 3 : e ; a' | L' ; L'" },
		{ 12, "a <== text_substring : 3 : a ; L ; L'" },
		{ 16, "L <== text_length : 3 : a" },
		{ 17, "R <== math_sine : 4 : R" },
		{ 18, "R <== math_cosine : 4 : R" },
		{ 94, "R <== math_round : 4 : R ; R" },
		{ 1509, "L <== value_type_code : 1 : e" },
	};
	return sLines;
}

// The command bodies are plain functions that receive only a call block, so they reach the
// generator through this pointer. All three share one object, which is how the settings command
// can redraw data that the draw command read earlier. It does not own the generator; the fixture's
// fGraph does.
VGraphSVG_qztags* sGraph = nullptr;
// A failed draw leaves the older picture here, so a test that must not accept that one clears it
// first.
std::string sSvg; // the picture's bytes after the last successful draw

void StoreDrawnPicture(CommandCallBlock& ioBlock, bool inDone)
{
	VPicture picture;
	if (inDone && GetParamPicture(ioBlock, 1, picture) && picture.GetData())
		sSvg.assign(picture.GetData()->GetBytes().begin(), picture.GetData()->GetBytes().end());
	// The method sees this flag as OK, 1 or 0.
	SetSuccessFlag(ioBlock, inDone);
}

void DrawBody(CommandCallBlock& ioBlock)
{
	// Drawn even when the parameters leave something unset: the rules say what is missing.
	sGraph->ReadGraphParameters(ioBlock);
	const bool done = sGraph->Generate(ioBlock);
	StoreDrawnPicture(ioBlock, done);
}

void SettingsBody(CommandCallBlock& ioBlock)
{
	// When the settings cannot be read, Generate is not called and the flag becomes 0.
	const bool done = sGraph->ReadSettingsParameters(ioBlock) && sGraph->Generate(ioBlock);
	StoreDrawnPicture(ioBlock, done);
}

void RuleBody(CommandCallBlock& ioBlock)
{
	// Gives the number of the first broken rule, or 0 when the data and options can be drawn.
	SetResultLong(ioBlock, sGraph->Validate());
}

// Lays the grammar of the commands in CommandLines over the provider that was installed before,
// and passes on whatever it does not know itself. The buffers it gives out belong to fSyntax,
// which only the constructor fills, so they stay valid as long as this object lives.
class GraphTemplateSyntax final : public ICommandSyntaxProvider {
public:
	explicit GraphTemplateSyntax(ICommandSyntaxProvider& inOthers)
		: fOthers(inOthers)
	{
		for (const auto& [command, line] : CommandLines()) {
			VString name;
			int32_t theme = 0;
			// fSyntax[command] makes an entry even when the analysis fails. fAnalysed therefore
			// records the successes, and it is the list that GetCommandSyntax consults.
			if (VListSyntaxAnalyser().AnalyseSyntax(VString(line), fSyntax[command], name, theme))
				fAnalysed.push_back(command);
		}
	}
	bool GetCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable) override
	{
		if (std::find(fAnalysed.begin(), fAnalysed.end(), inCommand) == fAnalysed.end())
			return fOthers.GetCommandSyntax(inCommand, outBuffer, outSize, outAvailable);
		*outBuffer = static_cast<const uBYTE*>(fSyntax[inCommand].GetDataPtr());
		*outSize = int32_t(fSyntax[inCommand].GetDataSize());
		*outAvailable = true;
		return true;
	}
	uint64_t GetSyntaxGeneration() override { return fGeneration; }
	uBYTE GetCommandResultKind(int32_t inCommand) override
	{
		// These kinds must agree with the result letter of the same command in CommandLines: L is
		// a long integer, R a real, and a text.
		switch (inCommand) {
			case kRuleCommand:
			case 16:
			case 1509: return lkLongInteger;
			case 17:
			case 18:
			case 94: return lkReal;
			case 10:
			case 12: return lkUnicodeText;
			default: return fOthers.GetCommandResultKind(inCommand);
		}
	}

private:
	ICommandSyntaxProvider& fOthers;
	std::map<int32_t, VSyntaxBuffer> fSyntax;
	std::vector<int32_t> fAnalysed;
	// Taken once, since the syntaxes do not change after construction.
	uint64_t fGeneration = NewCommandSyntaxGeneration();
};

// Builds an interpreter in which methods can call the three test commands next to the few real
// commands the templates use. For that it replaces the handler tables and the syntax provider
// before the process is made. Each test starts with a new generator and no picture.
class GraphTemplatesTest : public InterpretedTest {
protected:
	void SetUp() override
	{
		InterpretedTest::SetUp();
		// Templates are written in object notation, as new applications accept it.
		fDatabase.SetAcceptsDotSyntax(true);
		// The special folders resolve through the process.
		if (!VProcess::Get())
			fProcess = std::make_unique<VProcess>();
		// The program's table is copied, so that the entries changed below are the fixture's own.
		fHandlers.assign(GetLanguageCommandTable(false).fHandlers, GetLanguageCommandTable(false).fHandlers + GetLanguageCommandTable(false).fCount);
		// The handler of command n is at index n - 1, so 1603 entries reach exactly to
		// kRuleCommand. Numbers without a handler hold null.
		fHandlers.resize(size_t(kRuleCommand), nullptr);
		for (const auto& [command, line] : CommandLines()) {
			fCatalog.SetCommand(command, VString(line));
			if (command < kDrawCommand) {
				// A program command must have a body here, or the templates would fail later in a
				// way that is harder to trace.
				const CommandRow* row = FindCommandRow(command);
				ASSERT_TRUE(row && row->fBody) << line;
				fHandlers[size_t(command - 1)] = row->fBody;
			}
		}
		fHandlers[size_t(kDrawCommand - 1)] = &DrawBody;
		fHandlers[size_t(kSettingsCommand - 1)] = &SettingsBody;
		fHandlers[size_t(kRuleCommand - 1)] = &RuleBody;
		// The table points into fHandlers, which is why that vector is a member and is not resized
		// after this line.
		const LanguageCommandTable table{ fHandlers.data(), int32_t(fHandlers.size()) };
		SetLanguageCommandTables(table, table);
		// The provider installed so far is fetched before Install replaces it, because the new one
		// falls back on it.
		fSyntax = std::make_unique<GraphTemplateSyntax>(CommandSyntaxProviderSlot().Get());
		CommandSyntaxProviderSlot().Install(fSyntax.get());
		fContext = NewProcess();
		ASSERT_TRUE(fContext);
		fInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
		ASSERT_NE(fInterpreted, nullptr);
		fGraph = VRefPtr<VGraphSVG_qztags>(new VGraphSVG_qztags, false);
		sGraph = fGraph.Get();
		sSvg.clear();
		// The rule texts come from the localization manager. One is made, in English, only if no
		// other has been set.
		if (!GetApplicationLocalizationManager()) {
			VRefPtr<VFolder> resources(RetainApplicationResourcesFolder(), false);
			VRefPtr<VQzLocalizationManager> english(resources ? CreateLocalizationManager(nullptr, kDialectEnglishUS, resources.Get()) : nullptr, false);
			SetApplicationLocalizationManager(english.Get());
		}
	}
	void TearDown() override
	{
		// The plain pointer is cleared before the generator it points to is released.
		sGraph = nullptr;
		fGraph = nullptr;
		InterpretedTest::TearDown();
	}

	// Runs the method; the language errors it raised, by number, with their descriptions.
	int16_t RunCollecting(const std::string& inText, std::vector<std::pair<int32_t, std::string>>& outErrors)
	{
		StErrorContextInstaller errors(true);
		const int16_t code = Run(inText);
		// An error that stopped the method was handled: the context keeps it as its last.
		VErrorContext* kept = code != 0 && fContext->GetLastErrors() ? fContext->GetLastErrors() : errors.GetContext();
		for (const auto& error : kept->GetErrorStack()) {
			// Errors of other components are skipped. New ones are appended to outErrors, so a
			// caller that passes the same vector to several runs gets them all together.
			if (error->GetComponentSignature() != kCOMPONENT_QZRT)
				continue;
			VString description;
			error->GetErrorDescription(description);
			outErrors.emplace_back(error->GetErrorNumber(), description.ToUTF8());
		}
		return code;
	}

	std::unique_ptr<VProcess> fProcess;
	std::vector<LanguageCommandProc> fHandlers;
	std::unique_ptr<GraphTemplateSyntax> fSyntax;
	VRefPtr<VGraphSVG_qztags> fGraph;
};

// Method lines declaring $x (three texts), $y1 and $y2 (three reals each).
const char* const kArrays = "array_declare_text($x;3)\n$x{1}:=\"Jan\"\n$x{2}:=\"Feb & Mar\"\n$x{3}:=\"<Apr>\"\n"
							"array_declare_real($y1;3)\n$y1{1}:=3\n$y1{2}:=7\n$y1{3}:=12\n"
							"array_declare_real($y2;3)\n$y2{1}:=-3.2\n$y2{2}:=41\n$y2{3}:=5\n";

std::string WriteSvg(const qztest::TempFolder& inFolder, const std::string& inName, const std::string& inSvg)
{
	const std::string path = inFolder.Path(inName + ".svg");
	std::ofstream(path, std::ios::binary) << inSvg;
	return path;
}

// Counts the places where inPart starts. The search goes on one character further, so overlapping
// occurrences would count too.
size_t Count(const std::string& inText, const std::string& inPart)
{
	size_t n = 0;
	for (size_t at = inText.find(inPart); at != std::string::npos; at = inText.find(inPart, at + 1))
		++n;
	return n;
}

// A row with rule 0 is expected to draw, and one with an empty method only asks for the rule of a
// new generator.
struct RuleCase {
	const char* fName;
	const char* fMethod; // ends by drawing
	int32_t fRule;
};

} // namespace

TEST_F(GraphTemplatesTest, EachRuleIsFoundFirstAndRaisedWithItsText)
{
	// A row may break one rule while later ones go unmentioned: the number is that of the first
	// rule found broken. Rows 1 to 3 show that rule 1 covers a missing type as well as one outside
	// the known range.
	const RuleCase cases[] = {
		{ "no graph type", "template_graph_draw($p;object_create(\"yMin\";1);$x;$y1)", 1 },
		{ "graph type 9", "template_graph_draw($p;9;$x;$y1)", 1 },
		{ "graph type 0", "template_graph_draw($p;0;$x;$y1)", 1 },
		{ "graph type a text", "template_graph_draw($p;object_create(\"graphType\";\"1\");$x;$y1)", 1 },
		{ "options not an object: data alone", "template_graph_draw($p;\"x\";$x;$y1)", 3 },
		{ "labels not a collection", "$t:=\"a\"\ntemplate_graph_draw($p;1;$t;$y1)", 4 },
		{ "labels of booleans", "array_declare_boolean($b;3)\ntemplate_graph_draw($p;1;$b;$y1)", 5 },
		{ "labels of mixed kinds", "$c:=collection_create(1;\"a\";3)\ntemplate_graph_draw($p;1;$c;$y1)", 5 },
		{ "no series", "template_graph_draw($p;1;$x)", 6 },
		{ "nine series", "template_graph_draw($p;1;$x;$y1;$y1;$y1;$y1;$y1;$y1;$y1;$y1;$y1)", 7 },
		{ "a series longer than the labels", "array_declare_real($y4;4)\ntemplate_graph_draw($p;1;$x;$y1;$y4)", 9 },
		{ "a series of texts", "template_graph_draw($p;1;$x;$y1;$x)", 10 },
		{ "a series holding null", "$c:=collection_create(1)\n$c[2]:=3\ntemplate_graph_draw($p;1;$x;$c)", 10 },
		{ "a number minimum with date labels",
			"array_declare_date($d;3)\n$d{1}:=!2026-01-02!\n$d{2}:=!2026-01-03!\n$d{3}:=!2026-01-04!\n"
			"template_graph_draw($p;4;$d;$y1)\ntemplate_graph_options_set($p;1;2;0;10)",
			11 },
		{ "a text maximum with number labels", "array_declare_real($n;3)\ntemplate_graph_draw($p;4;$n;$y1)\ntemplate_graph_options_set($p;1;\"2\")", 12 },
		{ "a text y minimum", "template_graph_draw($p;object_create(\"graphType\";1;\"yMin\";\"0\");$x;$y1)", 13 },
		{ "a boolean y maximum", "template_graph_draw($p;object_create(\"graphType\";1;\"yMax\";(1=1));$x;$y1)", 14 },
		// The pie skips the label kind, the series lengths and the x limits.
		{ "a pie with labels of booleans and a short series", "array_declare_boolean($b;3)\narray_declare_real($y4;1)\ntemplate_graph_draw($p;7;$b;$y4)", 0 },
		{ "a pie with a series that is not of reals", "template_graph_draw($p;7;$x;$x)", 10 },
		{ "a bar graph", "template_graph_draw($p;1;$x;$y1;$y2)", 0 },
		{ "nothing read yet", "", 3 },
	};
	for (const RuleCase& c : cases) {
		// A new generator per case keeps data read by an earlier row from satisfying a rule in
		// this one. The last row, where nothing has been read, depends on it.
		fGraph = VRefPtr<VGraphSVG_qztags>(new VGraphSVG_qztags, false);
		sGraph = fGraph.Get();
		std::vector<std::pair<int32_t, std::string>> errors;
		const int16_t code = RunCollecting(std::string(kArrays) + "$p:=$p\n" + c.fMethod + "\n$ok:=OK", errors);
		const std::string ok = Local("ok");
		// The rule is asked in a separate run, since a broken rule stops the method that draws.
		ASSERT_EQ(Run("$rule:=template_graph_rule"), 0);
		EXPECT_EQ(Local("rule"), std::to_string(c.fRule)) << c.fName;
		if (*c.fMethod == 0)
			continue;
		if (c.fRule == 0) {
			EXPECT_EQ(code, 0) << c.fName;
			EXPECT_EQ(ok, "1") << c.fName;
			EXPECT_TRUE(errors.empty()) << c.fName << ": " << (errors.empty() ? "" : errors[0].second);
			continue;
		}
		// The error stops the method.
		EXPECT_EQ(code, -10528) << c.fName;
		// The assignment to $ok follows the draw, so it is not reached and the variable does not
		// exist.
		EXPECT_EQ(ok, "<none>") << c.fName;
		ASSERT_FALSE(errors.empty()) << c.fName;
		EXPECT_EQ(errors.back().first, -10528) << c.fName;
		VString expected;
		// Rule 7, for example, is looked up as "graphError7". The description is searched for that
		// text and need not equal it.
		ASSERT_TRUE(GetApplicationLocalizationManager()->GetXliffString(VString::Printf("graphError%d", int(c.fRule)), expected)) << c.fName;
		// An empty text would be found in any description, so the search below would prove
		// nothing.
		EXPECT_FALSE(expected.IsEmpty()) << c.fName;
		EXPECT_NE(errors.back().second.find(expected.ToUTF8()), std::string::npos) << c.fName << ": " << errors.back().second;
	}
}

TEST_F(GraphTemplatesTest, EveryTypeDrawsSvgThatRenders)
{
	qztest::TempFolder folder("qz-graph-templates");
	for (int type = 1; type <= 8; ++type) {
		// Without this, a type that draws nothing would pass on the picture of the type before it.
		sSvg.clear();
		// The method draws twice with the same generator, first plain and then with settings, and
		// sSvg holds the second picture. (1=0) and (1=1) are how the method writes false and true.
		// The last legend text has characters that XML must escape.
		ASSERT_EQ(Run(std::string(kArrays) + "$p:=$p\ntemplate_graph_draw($p;" + std::to_string(type) +
						  ";$x;$y1;$y2)\n$ok:=OK\ntemplate_graph_options_set($p;0;0;0;0;(1=0);(1=1);(1=1);\"one\";\"two & <three>\")\n$ok2:=OK"),
			0)
			<< type;
		EXPECT_EQ(Local("ok"), "1") << type;
		EXPECT_EQ(Local("ok2"), "1") << type;
		ASSERT_FALSE(sSvg.empty()) << type;
		// A tag name left in the output would mean that part of a template was not processed.
		EXPECT_EQ(sSvg.find("QzVAR"), std::string::npos) << type;
		EXPECT_NE(sSvg.find("encoding=\"UTF-8\""), std::string::npos) << type;
		const std::string name = "t" + std::to_string(type);
		const std::string svg = WriteSvg(folder, name, sSvg);
		// xmllint checks that the XML is well formed, and rsvg-convert below that it can be drawn.
		EXPECT_EQ(qztest::RunCommand("xmllint --noout " + qztest::Quote(svg) + " 2>&1").fStatus, 0) << type << "\n" << sSvg.substr(0, 2000);
		const std::string png = folder.Path(name + ".png");
		EXPECT_EQ(qztest::RunCommand("rsvg-convert -o " + qztest::Quote(png) + " " + qztest::Quote(svg) + " 2>&1").fStatus, 0) << type;
		// More than the background and one colour were drawn.
		const auto colours = qztest::RunCommand("convert " + qztest::Quote(png) + " -format %k info: 2>&1");
		EXPECT_GT(std::atoi(colours.fOutput.c_str()), 3) << type;
		// The labels arrive escaped once: texts of the x axis (not for the pie's legend) and of the legend.
		EXPECT_NE(sSvg.find("Feb &amp; Mar"), std::string::npos) << type;
		EXPECT_NE(sSvg.find("&lt;Apr&gt;"), std::string::npos) << type;
		if (type != 7) {
			EXPECT_NE(sSvg.find("two &amp; &lt;three&gt;"), std::string::npos) << type;
		}
	}
	// With this variable set, the pictures are copied out for viewing while the temporary folder
	// still exists.
	if (const char* keep = std::getenv("QZ_KEEP_GRAPHS"))
		qztest::RunCommand("cp " + qztest::Quote(folder.GetPath().string()) + "/*.png " + qztest::Quote(keep));
}

TEST_F(GraphTemplatesTest, TheDrawingFollowsTheData)
{
	// Bars: one rectangle per value besides the background; the y limits set the labels.
	ASSERT_EQ(Run(std::string(kArrays) + "$p:=$p\ntemplate_graph_draw($p;1;$x;$y1;$y2)"), 0);
	// Only the fills of the first two series match, which leaves the background rectangle out. Two
	// series of three values make 6 bars.
	const std::regex bar("<rect [^>]*fill=\"#(4E79A7|F28E2B)\"");
	auto bars = [&] { return size_t(std::distance(std::sregex_iterator(sSvg.begin(), sSvg.end(), bar), std::sregex_iterator())); };
	EXPECT_EQ(bars(), 6u);
	// Without limits the axis ends at the smallest and largest values of both series, -3.2 and 41.
	EXPECT_NE(sSvg.find(">41</text>"), std::string::npos);
	EXPECT_NE(sSvg.find(">-3.2</text>"), std::string::npos);
	// No data is passed here. The generator still holds the series from the run before and draws
	// them again with new limits.
	ASSERT_EQ(Run("$p:=$p\ntemplate_graph_options_set($p;0;0;-10;90)"), 0);
	EXPECT_NE(sSvg.find(">-10</text>"), std::string::npos);
	EXPECT_NE(sSvg.find(">90</text>"), std::string::npos);
	EXPECT_NE(sSvg.find(">30</text>"), std::string::npos);
	EXPECT_EQ(sSvg.find(">41</text>"), std::string::npos);

	// Points on a proportional x axis: the limits drop the values outside them.
	ASSERT_EQ(Run("array_declare_real($n;4)\n$n{1}:=1\n$n{2}:=5\n$n{3}:=10\n$n{4}:=25\narray_declare_real($v;4)\n$v{1}:=1\n$v{2}:=2\n$v{3}:=3\n$v{4}:=4\n"
				  "$p:=$p\ntemplate_graph_draw($p;6;$n;$v)\n$all:=OK"),
		0);
	EXPECT_EQ(Count(sSvg, "<circle"), 4u);
	// Of the x values 1, 5, 10 and 25 only 5 and 10 lie between 4 and 12, so two circles remain.
	// The last argument makes the axis proportional.
	ASSERT_EQ(Run("$p:=$p\ntemplate_graph_options_set($p;4;12;0;0;(1=1))\n$ok:=OK"), 0);
	EXPECT_EQ(Local("ok"), "1");
	EXPECT_EQ(Count(sSvg, "<circle"), 2u);

	// A pie of the first series: one slice per value.
	ASSERT_EQ(Run(std::string(kArrays) + "$p:=$p\ntemplate_graph_draw($p;7;$x;$y1;$y2)"), 0);
	// $y2 is passed as well, so 6 paths here would mean that the pie took in the second series.
	EXPECT_EQ(Count(sSvg, "<path"), 3u);
}

TEST_F(GraphTemplatesTest, ACollectionOfDatesLabelsTheAxisWithItsDays)
{
	// With date labels the x minimum may be a text in ISO form. It lies before both dates, so both
	// labels stay, and they show the day without a time.
	ASSERT_EQ(Run("array_declare_date($d;2)\n$d{1}:=!2026-01-05!\n$d{2}:=!2026-01-06!\narray_declare_real($v;2)\n"
				  "$p:=$p\ntemplate_graph_draw($p;4;$d;$v)\ntemplate_graph_options_set($p;\"2026-01-01T00:00:00Z\")\n$ok:=OK"),
		0);
	EXPECT_EQ(Local("ok"), "1");
	EXPECT_NE(sSvg.find(">2026-01-05</text>"), std::string::npos) << sSvg;
	EXPECT_NE(sSvg.find(">2026-01-06</text>"), std::string::npos);
}

TEST_F(GraphTemplatesTest, WithoutTheTemplateFolderNothingIsDrawn)
{
	qztest::TempFolder share("qz-graph-share");
	const char* saved = std::getenv("QZ_SHARE_DIR");
	// The value is copied, because setenv may make the pointer from getenv invalid.
	const std::string previous = saved ? saved : "";
	setenv("QZ_SHARE_DIR", share.GetPath().string().c_str(), 1);
	std::vector<std::pair<int32_t, std::string>> errors;
	// A missing template is no language error, unlike a broken rule: the method runs on and finds
	// OK at 0.
	RunCollecting(std::string(kArrays) + "$p:=$p\ntemplate_graph_draw($p;1;$x;$y1)\n$ok:=OK", errors);
	const std::string ok = Local("ok");
	// A folder with the shared template but not the type's fails the same way.
	fs::create_directories(share.GetPath() / "GraphTemplates");
	// The shared template opens the svg element, and the type's template closes it. Neither is a
	// whole document alone.
	std::ofstream(share.Path("GraphTemplates/Graph_0_Template.svg")) << "<svg xmlns=\"http://www.w3.org/2000/svg\">";
	const int16_t partialCode = RunCollecting(std::string(kArrays) + "$p:=$p\ntemplate_graph_draw($p;1;$x;$y1)\n$partial:=OK", errors);
	const std::string partial = Local("partial");
	// A template of our own, with the data and options as $1 and $2.
	std::ofstream(share.Path("GraphTemplates/Graph_1_Template.svg")) << "<text>  <!--#QzVAR $1.xAxisLabels[1]-->/<!--#QzVAR $2.graphType-->  </text></svg>";
	// xAxisLabels[1] counts from 0 and so is the second label, "Feb & Mar". It arrives escaped,
	// followed by the graph type 1, and the spaces around the text are trimmed.
	RunCollecting(std::string(kArrays) + "$p:=$p\ntemplate_graph_draw($p;1;$x;$y1)\n$own:=OK", errors);
	// The environment belongs to the whole process, so it is put back before the checks. A
	// variable that was not set is removed, not left empty.
	if (saved)
		setenv("QZ_SHARE_DIR", previous.c_str(), 1);
	else
		unsetenv("QZ_SHARE_DIR");
	EXPECT_EQ(ok, "0");
	EXPECT_EQ(partial, "0") << partialCode;
	// The vector has gathered the errors of all three runs. errors[0] is evaluated only if the
	// check fails.
	EXPECT_TRUE(errors.empty()) << errors[0].second;
	EXPECT_EQ(Local("own"), "1");
	EXPECT_NE(sSvg.find("<text>Feb &amp; Mar/1</text>"), std::string::npos) << sSvg;
}

TEST(GraphTemplatesPrettyPrint, TextNodesAreTrimmedAndTheRestIndented)
{
	// The expectations are fragments that must or must not occur, so the exact layout is left open
	// apart from the indent of two spaces before <g>.
	struct Case {
		const char* fName;
		const char16_t* fInput;
		std::vector<std::string> fHas;
		std::vector<std::string> fHasNot;
	};
	const Case cases[] = {
		{ "blank text between elements goes, inner text is trimmed", u"<svg><g>\n\n  <text>  a b  </text>\n\t</g></svg>", { "<text>a b</text>", "\n  <g>" }, { "  a b", "\n\n\n" } },
		{ "a text of white space only is removed", u"<svg><text> \r\n\t </text></svg>", { "<text/>" }, { "\t" } },
		{ "text beside elements keeps its inner spaces", u"<svg><text>  x <tspan> y  z </tspan> w  </text></svg>", { "x", "<tspan>y  z</tspan>", "w" }, { "  x", "w  " } },
		{ "entities and CDATA sections", u"<svg><text> &lt;a&amp;b&gt; </text><desc><![CDATA[  kept  ]]></desc></svg>", { "<text>&lt;a&amp;b&gt;</text>", "<![CDATA[  kept  ]]>" }, {} },
		{ "comments stay", u"<svg>  <!-- note -->  <g/></svg>", { "<!-- note -->", "<g/>" }, {} },
		{ "characters past the basic plane", u"<svg><text> \U0001F600 é </text></svg>", { "<text>\xF0\x9F\x98\x80 \xC3\xA9</text>" }, {} },
	};
	for (const Case& c : cases) {
		// The cast relies on UniChar being a 16-bit unit like char16_t. The emoji U+1F600 takes
		// two such units, and they must stay together to come out as the four bytes F0 9F 98 80.
		VString text(reinterpret_cast<const UniChar*>(c.fInput));
		PrettyPrintSVG(text);
		const std::string out = text.ToUTF8();
		for (const std::string& part : c.fHas)
			EXPECT_NE(out.find(part), std::string::npos) << c.fName << ": " << out;
		for (const std::string& part : c.fHasNot)
			EXPECT_EQ(out.find(part), std::string::npos) << c.fName << ": " << out;
	}
	// A text that does not parse is left as it was.
	for (const char16_t* broken : { u"<svg><g></svg>", u"not xml", u"" }) {
		VString text(reinterpret_cast<const UniChar*>(broken));
		const VString before = text;
		PrettyPrintSVG(text);
		EXPECT_TRUE(text == before) << text.ToUTF8();
	}
}
