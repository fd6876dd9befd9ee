// A 2 MB JSON form description loaded as a project form and its header built, against
// nlohmann-json parsing the same bytes (the floor: loading is a parse plus the form's work).

#include "database/application/VQzDatabase.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "platform/base/VFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

MemHandle ReadAnyObject(const VJSONForm&, const VString& inName, const VJSONObject&)
{
	MemHandle record = NewDescriptionRecord(kRecordKindVariable, 64);
	if (record)
		*GetRecordHeader(record)->fName = inName;
	return record;
}

// Pages of objects of the shapes forms have, with some shared parts referenced.
struct FormFile {
	FormFile()
	{
		fFolder = fs::temp_directory_path() / ("qz-bench-forms-" + std::to_string(getpid()));
		fs::create_directories(fFolder);
		std::ostringstream s;
		s << R"({"windowTitle": "Orders", "windowMinWidth": 400, "events": ["onLoad", "onClick", 27], "shared": {"font": {"fontFamily": "Helvetica", "fontSize": 12}}, "pages": [null)";
		for (int page = 1; s.tellp() < 2'000'000; ++page) {
			s << R"(, {"objects": {)";
			for (int i = 0; i < 200; ++i) {
				s << (i ? "," : "") << "\"field" << page << "_" << i << R"(": {"type": "input", "left": )" << (i % 10) * 60 << R"(, "top": )" << (i / 10) * 24
				  << R"(, "width": 55, "height": 20, "dataSource": "[Orders]Field)" << i << R"(", "events": ["onDataChange", "onLosingFocus"], "fill": "#ffffff", "stroke": "automatic", "borderStyle": "solid", "font": {"$ref": "#/shared/font"}})";
			}
			s << "}}";
		}
		s << "]}";
		fText = s.str();
		std::ofstream(fFolder / "Orders.json", std::ios::binary) << fText;
	}
	~FormFile()
	{
		std::error_code ec;
		fs::remove_all(fFolder, ec);
	}
	fs::path fFolder;
	std::string fText;
};

const FormFile& Sample()
{
	static FormFile sFile;
	return sFile;
}

void BM_LoadFormAndBuildHeader(benchmark::State& state)
{
	const FormFile& file = Sample();
	RegisterJSONObjectReader("input", ReadAnyObject);
	VQzDatabase database(nullptr);
	database.SetStructureFilePath(VString((file.fFolder / "structure.qzs").string()));
	for (auto _ : state) {
		VRefPtr<VFormInfo> info(LoadProjectFormByPath(&database, nullptr, nullptr, "Orders.json"), false);
		MemHandle header = info ? info->BuildFormHeader() : nullptr;
		if (!header)
			state.SkipWithError("no form");
		benchmark::DoNotOptimize(header);
		DisposeFormHeaderRecord(header);
	}
	UnregisterJSONObjectReader("input");
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.fText.size()));
}
BENCHMARK(BM_LoadFormAndBuildHeader)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseOfTheSameFile(benchmark::State& state)
{
	const FormFile& file = Sample();
	for (auto _ : state) {
		std::ifstream in(file.fFolder / "Orders.json", std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		nlohmann::ordered_json value = nlohmann::ordered_json::parse(bytes);
		benchmark::DoNotOptimize(value);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.fText.size()));
}
BENCHMARK(BM_NlohmannParseOfTheSameFile)->Unit(benchmark::kMillisecond);

} // namespace
