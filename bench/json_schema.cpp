// Validation of a 5 MB document on a draft-4 schema: VJSONValidator (what json_schema_validate
// runs) against valijson alone on nlohmann-json values and python3-jsonschema's Draft4Validator,
// each timing its validation only. The targets: at most 0.5x Python, within 1.5x of valijson.

#include "PythonTiming.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValidator.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

const char kSchema[] = R"({"type":"array","items":{"type":"object","required":["id","name","score","active","address"],)"
	R"("properties":{"id":{"type":"integer","minimum":0},"name":{"type":"string","maxLength":64,"pattern":"^[A-Za-z]"},)"
	R"("score":{"type":"number"},"active":{"type":"boolean"},"tags":{"type":"array","items":{"enum":["alpha","beta","gamma"]},"uniqueItems":true},)"
	R"("address":{"type":"object","additionalProperties":false,"properties":{"street":{"type":"string"},"zip":{"type":"string","minLength":5},)"
	R"("geo":{"type":"array","minItems":2,"maxItems":2,"items":{"type":"number"}}}}}}})";

// About 5 MB of records the schema accepts.
const std::string& DocumentText()
{
	static const std::string text = [] {
		std::string s = "[";
		for (int i = 0; s.size() < 5'000'000; ++i) {
			if (i)
				s += ",";
			s += "{\"id\":" + std::to_string(i) + ",\"name\":\"Name " + std::to_string(i % 977) + "\",\"score\":" + std::to_string(i % 1000) + ".5";
			s += ",\"active\":" + std::string(i % 2 ? "true" : "false") + ",\"tags\":[\"alpha\",\"beta\"]";
			s += ",\"address\":{\"street\":\"" + std::to_string(i % 500) + " Main Street\",\"zip\":\"" + std::to_string(10000 + i % 89999) + "\",\"geo\":[1.25,-2.5]}}";
		}
		return s + "]";
	}();
	return text;
}

VJSONValue Parsed(const std::string& inText)
{
	VJSONValue value;
	if (VJSONImporter::ParseUTF8(inText, value) != VE_OK)
		std::abort(); // the bench's own texts: they must parse
	return value;
}

void BM_VJSONValidator(benchmark::State& ioState)
{
	const VJSONValue document = Parsed(DocumentText());
	const VJSONValue schema = Parsed(kSchema);
	for (auto _ : ioState) {
		VRefPtr<VJSONArray> errors(new VJSONArray, false);
		if (!VJSONValidator(document, schema).Validate(errors.Get()))
			ioState.SkipWithError("the document was refused");
	}
}
BENCHMARK(BM_VJSONValidator)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ValijsonAlone(benchmark::State& ioState)
{
	const nlohmann::json document = nlohmann::json::parse(DocumentText());
	const nlohmann::json schemaJSON = nlohmann::json::parse(kSchema);
	for (auto _ : ioState) {
		valijson::Schema schema;
		valijson::SchemaParser parser(valijson::SchemaParser::kDraft4);
		valijson::adapters::NlohmannJsonAdapter schemaAdapter(schemaJSON);
		parser.populateSchema(schemaAdapter, schema);
		valijson::Validator validator;
		valijson::adapters::NlohmannJsonAdapter documentAdapter(document);
		if (!validator.validate(schema, documentAdapter, nullptr))
			ioState.SkipWithError("the document was refused");
	}
}
BENCHMARK(BM_ValijsonAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Python3Draft4Validator(benchmark::State& ioState)
{
	const std::string program = "import json, time\nfrom jsonschema import Draft4Validator\n"
								"schema = json.loads(r'''"
		+ std::string(kSchema) + "''')\n";
	// The document is rebuilt in Python from the same recipe, so that only the validation is timed.
	const std::string build = "s=[]\nn=0\nsize=1\n"
							  "while size<5000000:\n"
							  "    r={'id':n,'name':'Name %d'%(n%977),'score':(n%1000)+0.5,'active':n%2==1,'tags':['alpha','beta'],"
							  "'address':{'street':'%d Main Street'%(n%500),'zip':str(10000+n%89999),'geo':[1.25,-2.5]}}\n"
							  "    size+=len(json.dumps(r,separators=(',',':')))+1\n    s.append(r)\n    n+=1\n"
							  "v=Draft4Validator(schema)\nt=time.perf_counter()\nok=v.is_valid(s)\nt=time.perf_counter()-t\n"
							  "print(t if ok else -1)\n";
	qzbench::RunPythonTimed(ioState, "json_schema", program + build);
}
BENCHMARK(BM_Python3Draft4Validator)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
