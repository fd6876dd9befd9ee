// BuildFormHeader of a 2,000-object form holding every object type and 20 list boxes of 10
// columns, against nlohmann-json parsing the same text and walking every property once (the
// floor: the readers parse, then read each property into a record).

#include "forms/descriptions/JSONObjectReaders.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

using namespace ulmo;

namespace {

const std::string& SampleText()
{
	static const std::string sText = [] {
		static const char* const kTypes[] = { "text", "input", "button", "checkbox", "radio", "dropdown", "combo", "groupBox", "tab", "rectangle", "line", "picture", "quillon", "webArea",
			"tabu", "subform", "oval", "plugin", "splitter", "progress", "ruler", "stepper", "spinner", "list", "buttonGrid", "picturePopup", "pictureButton" };
		std::ostringstream s;
		s << R"({"pages": [null, {"objects": {)";
		for (int i = 0; i < 2000; ++i) {
			s << (i ? "," : "") << "\"o" << i << "\": {";
			if (i % 100 == 0) {
				s << R"("type": "listbox", "rowHeight": "2em", "columns": [)";
				for (int c = 0; c < 10; ++c)
					s << (c ? "," : "") << R"({"name": "c)" << c << R"(", "dataSource": "a)" << c << R"(", "width": 80, "header": {"text": "H"}, "footer": {}})";
				s << "],";
			} else {
				s << "\"type\": \"" << kTypes[i % 27] << "\", ";
			}
			s << R"("left": )" << i % 40 * 20 << R"(, "top": )" << i / 40 * 20 << R"(, "width": 18, "height": 18, "dataSource": "v)" << i
			  << R"(", "fill": "#eeeeee", "stroke": "automatic", "fontSize": 12, "events": ["onClick"], "text": "t", "tooltip": "tip"})";
		}
		s << "}}]}";
		return s.str();
	}();
	return sText;
}

void BM_BuildFormHeader(benchmark::State& state)
{
	RegisterJSONFormObjectReaders();
	for (auto _ : state) {
		VJSONValue value;
		if (VJSONImporter::ParseUTF8(SampleText(), value) != VE_OK)
			state.SkipWithError("no parse");
		VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "bench", nullptr, value.GetObject()), false);
		MemHandle header = form->BuildFormHeader();
		benchmark::DoNotOptimize(header);
		DisposeFormHeaderRecord(header);
	}
}
BENCHMARK(BM_BuildFormHeader)->Unit(benchmark::kMillisecond);

// Every property read once into plain C++ values.
size_t Walk(const nlohmann::json& inValue)
{
	size_t count = 0;
	if (inValue.is_object()) {
		for (const auto& [key, member] : inValue.items())
			count += key.size() + Walk(member);
	} else if (inValue.is_array()) {
		for (const auto& element : inValue)
			count += Walk(element);
	} else if (inValue.is_string()) {
		count += inValue.get_ref<const std::string&>().size();
	} else if (inValue.is_number()) {
		count += size_t(inValue.get<double>() != 0);
	}
	return count;
}

void BM_NlohmannParseAndWalk(benchmark::State& state)
{
	for (auto _ : state) {
		nlohmann::json value = nlohmann::json::parse(SampleText());
		benchmark::DoNotOptimize(Walk(value));
	}
}
BENCHMARK(BM_NlohmannParseAndWalk)->Unit(benchmark::kMillisecond);

} // namespace
