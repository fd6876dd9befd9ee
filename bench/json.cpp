// Parse and write of a 1 MB JSON text, and its binary form. nlohmann-json parses the same
// text as a reference point.

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <random>
#include <string>

using namespace ulmo;

namespace {

// About 1 MB of records of the kinds applications exchange: names, numbers, flags, dates,
// nested objects and short arrays, with some non-ASCII text and escapes.
const std::string& SampleText()
{
	static const std::string text = [] {
		std::mt19937 random(42);
		std::string s = "[";
		const char* names[] = { "Jürgen", "Ana", "Zoë", "Li \\\"Wei\\\"", "Marie-Ève", "O'Brien" };
		for (int i = 0; s.size() < 1'000'000; ++i) {
			if (i)
				s += ",";
			s += "{\"id\":" + std::to_string(i);
			s += ",\"name\":\"" + std::string(names[random() % 6]) + " " + std::to_string(random() % 1000) + "\"";
			s += ",\"score\":" + std::to_string(double(random() % 100000) / 7.0);
			s += ",\"active\":" + std::string(random() % 2 ? "true" : "false");
			s += ",\"created\":\"2024-0" + std::to_string(1 + random() % 9) + "-1" + std::to_string(random() % 10) + "T08:30:00.000Z\"";
			s += ",\"address\":{\"street\":\"" + std::to_string(random() % 500) + " Main Street\\nBuilding B\",\"zip\":\"" + std::to_string(10000 + random() % 89999) + "\",\"geo\":[" + std::to_string(random() % 180) + ".25,-" + std::to_string(random() % 90) + ".5]}";
			s += ",\"tags\":[\"alpha\",\"beta\",null]}";
		}
		s += "]";
		return s;
	}();
	return text;
}

const VString& SampleVString()
{
	static const VString text(SampleText());
	return text;
}

const VJSONValue& SampleValue()
{
	static const VJSONValue value = [] {
		VJSONValue v;
		if (VJSONImporter::ParseUTF8(SampleText(), v, JSON_IMPORT_DATES) != VE_OK)
			std::abort(); // the sample is the bench's own text: it must parse
		return v;
	}();
	return value;
}

void BM_ParseUTF8(benchmark::State& state)
{
	const std::string& text = SampleText();
	for (auto _ : state) {
		VJSONValue v;
		if (VJSONImporter::ParseUTF8(text, v) != VE_OK)
			state.SkipWithError("parse failed");
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseUTF8)->Unit(benchmark::kMillisecond);

void BM_ParseVString(benchmark::State& state)
{
	const VString& text = SampleVString();
	for (auto _ : state) {
		VJSONValue v;
		if (VJSONImporter::ParseString(text, v) != VE_OK)
			state.SkipWithError("parse failed");
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SampleText().size()));
}
BENCHMARK(BM_ParseVString)->Unit(benchmark::kMillisecond);

void BM_ParseWithDates(benchmark::State& state)
{
	const std::string& text = SampleText();
	for (auto _ : state) {
		VJSONValue v;
		if (VJSONImporter::ParseUTF8(text, v, JSON_IMPORT_DATES) != VE_OK)
			state.SkipWithError("the sample did not parse");
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseWithDates)->Unit(benchmark::kMillisecond);

void BM_ParseNlohmannReference(benchmark::State& state)
{
	const std::string& text = SampleText();
	for (auto _ : state) {
		nlohmann::ordered_json j = nlohmann::ordered_json::parse(text);
		benchmark::DoNotOptimize(j);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseNlohmannReference)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state)
{
	const VJSONValue& value = SampleValue();
	VJSONWriter writer(sLONG(state.range(0)));
	VString text;
	for (auto _ : state) {
		if (writer.StringifyValue(value, text) != VE_OK)
			state.SkipWithError("the sample could not be written");
		benchmark::DoNotOptimize(text);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SampleText().size()));
}
BENCHMARK(BM_Write)->Arg(JSON_WRITER_DEFAULT)->Arg(JSON_WRITER_INDENT)->Unit(benchmark::kMillisecond);

void BM_BinaryWrite(benchmark::State& state)
{
	const VJSONValue& value = SampleValue();
	for (auto _ : state) {
		VJSONBinaryWriter writer;
		if (writer.WriteValue(value) != VE_OK)
			state.SkipWithError("the sample could not be written");
		benchmark::DoNotOptimize(writer.GetData());
	}
}
BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond);

void BM_BinaryRead(benchmark::State& state)
{
	VJSONBinaryWriter writer;
	if (writer.WriteValue(SampleValue()) != VE_OK)
		state.SkipWithError("the sample could not be written");
	for (auto _ : state) {
		VJSONValue v;
		if (VJSONBinaryImporter(writer.GetData(), writer.GetSize()).Parse(v) != VE_OK)
			state.SkipWithError("read failed");
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(writer.GetSize()));
}
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);

} // namespace
