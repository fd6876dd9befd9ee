// Reading bags from XML where the cost once grew faster than the text: an element with many
// distinct child names, and documents that refer to one large entity many times (refused).

#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace ulmo;

namespace {

void BM_ReadDistinctChildNames(benchmark::State& state)
{
	std::string xml = "<base>";
	for (int64_t i = 0; i < state.range(0); ++i)
		xml += "<n" + std::to_string(i) + " v=\"1\"/>";
	xml += "</base>";
	VString text(xml.c_str());
	for (auto _ : state) {
		VValueBag bag;
		if (bag.LoadFromXML(text) != VE_OK)
			state.SkipWithError("not read");
		benchmark::DoNotOptimize(bag.GetElementNamesCount());
	}
	state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadDistinctChildNames)->RangeMultiplier(4)->Range(1250, 20000)->Unit(benchmark::kMillisecond)->Complexity();

// A 127 KB document whose references would add 1.3 G characters.
void BM_RefuseQuadraticEntityExpansion(benchmark::State& state)
{
	std::string xml = "<!DOCTYPE base [<!ENTITY e \"" + std::string(100000, 'a') + "\">]><base>";
	for (int i = 0; i < 9000; ++i)
		xml += "&e;";
	xml += "</base>";
	VString text(xml.c_str());
	for (auto _ : state) {
		VValueBag bag;
		if (bag.LoadFromXML(text) == VE_OK)
			state.SkipWithError("read");
	}
}
BENCHMARK(BM_RefuseQuadraticEntityExpansion)->Unit(benchmark::kMicrosecond);

} // namespace
