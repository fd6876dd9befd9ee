// Styled text and styled documents beside Python 3: what styled_text_set and
// styled_text_plain_get do with 1 MB of span text (the styled text read, a range replaced,
// written back, read again and made plain) against html.parser collecting the same markup's
// text; a kvq export of 5,000 paragraphs of styled runs and 50 tables of 3 by 3 cells (what
// styled_document_export_to_variable writes) against json.dumps of the same structure.

#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocText.h"

#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace ulmo;

namespace {

constexpr size_t kSpanTextSize = 1000 * 1000;
constexpr int kParagraphs = 5000;
constexpr int kTables = 50;

// Runs of plain, bold and coloured words up to the size.
std::string SampleSpanText(size_t inSize)
{
	std::string text;
	text.reserve(inSize + 128);
	for (int i = 0; text.size() < inSize; ++i) {
		text += "plain words " + std::to_string(i) + " ";
		text += "<span style=\"font-weight:bold\">bold part</span> ";
		text += "<span style=\"color:#ff0000;font-size:14pt\">red part</span> ";
	}
	return text;
}

const std::filesystem::path& SpanTextFile()
{
	static const std::filesystem::path sPath = [] {
		std::filesystem::path path = std::filesystem::temp_directory_path() / "qz_bench_span_text.html";
		std::ofstream(path, std::ios::binary) << SampleSpanText(kSpanTextSize);
		return path;
	}();
	return sPath;
}

// Each paragraph: a plain run, a bold run and a coloured run.
VDocText SampleDocument()
{
	std::string spanText;
	for (int i = 0; i < kParagraphs; ++i)
		spanText += "Paragraph " + std::to_string(i) + " <b>with bold</b> and <span style=\"color:#0000ff\">blue words</span>\r";
	VDocParagraph content;
	(void)VDocHTMLParserSerializer::ParseSpanText(VString(spanText), content);
	VDocText document;
	document.SetContent(content);
	// A table after every hundredth paragraph, its cells filled row by row.
	for (int t = kTables - 1; t >= 0; --t) {
		const sLONG at = document.GetParagraphRanges()[size_t(t) * (kParagraphs / kTables)].first;
		document.InsertTable(at, at, 2, 3);
		// Put in from the last, the new table is the first.
		std::vector<VDocParagraph> cells(3);
		for (int c = 0; c < 3; ++c)
			cells[size_t(c)].SetText(VString("cell " + std::to_string(c)));
		document.AppendTableRow(0, cells);
	}
	return document;
}

void BM_StyledTextSetThenPlainGet(benchmark::State& ioState)
{
	std::ifstream in(SpanTextFile(), std::ios::binary);
	const VString spanText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
	const VString inserted("<i>new</i>");
	for (auto _ : ioState) {
		VSpanTextContent piece, content;
		(void)piece.Read(inserted);
		(void)content.Read(spanText);
		content.ReplaceWithContent(10, 20, piece.GetParagraph());
		const VString written = content.Write();
		VSpanTextContent again;
		(void)again.Read(written);
		benchmark::DoNotOptimize(again.GetPlainText());
	}
}
BENCHMARK(BM_StyledTextSetThenPlainGet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HTMLParserTextPython3(benchmark::State& ioState)
{
	qzbench::RunPythonTimed(ioState, "styled_text_html_parser",
		"import time, html.parser\n"
		"data = open('" + SpanTextFile().string() + "', encoding='utf-8').read()\n"
		"class Texts(html.parser.HTMLParser):\n"
		"    def __init__(self):\n"
		"        super().__init__()\n"
		"        self.parts = []\n"
		"    def handle_data(self, d):\n"
		"        self.parts.append(d)\n"
		"t = time.perf_counter()\n"
		"p = Texts()\n"
		"p.feed(data)\n"
		"p.close()\n"
		"text = ''.join(p.parts)\n"
		"print(time.perf_counter() - t)\n");
}
BENCHMARK(BM_HTMLParserTextPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_KvqExport(benchmark::State& ioState)
{
	const VDocText document = SampleDocument();
	for (auto _ : ioState)
		benchmark::DoNotOptimize(document.WriteKvq());
}
BENCHMARK(BM_KvqExport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_JSONDumpsPython3(benchmark::State& ioState)
{
	qzbench::RunPythonTimed(ioState, "styled_document_json",
		"import time, json\n"
		"def main():\n"
		"    paragraphs = [{'runs': [{'text': 'Paragraph %d ' % i}, {'text': 'with bold', 'bold': True}, {'text': ' and '},"
		"     {'text': 'blue words', 'color': '#0000ff'}]} for i in range(" + std::to_string(kParagraphs) + ")] + [{'runs': []}]\n"
		"    table = {'runs': [{'text': '\\x1f\\x1f\\x1e\\x1f\\x1f\\x1ecell 0\\x1fcell 1\\x1fcell 2\\x1e'}]}\n"
		"    for t in range(" + std::to_string(kTables) + " - 1, -1, -1):\n"
		"        paragraphs.insert(t * " + std::to_string(kParagraphs / kTables) + ", table)\n"
		"    doc = {'format': 'kvq', 'version': 1, 'paragraphs': paragraphs, 'bookmarks': [], 'images': [], 'anchored': []}\n"
		"    t = time.perf_counter()\n"
		"    s = json.dumps(doc, separators=(',', ':'), ensure_ascii=False).encode('utf-8')\n"
		"    print(time.perf_counter() - t)\n"
		"main()\n");
}
BENCHMARK(BM_JSONDumpsPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
