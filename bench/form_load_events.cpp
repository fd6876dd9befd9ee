// onLoad sent to a form whose every object asks for it (no method runs for them), from 4,000
// to 32,000 objects: the round is linear, each step twice the objects, about twice the time.

#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace ulmo;

namespace {

std::string MakeFormText(int inObjects)
{
	std::string objects;
	for (int i = 0; i < inObjects; ++i) {
		if (!objects.empty())
			objects += ",";
		objects += "\"t" + std::to_string(i) + R"(": {"type": "text", "text": "x", "events": ["onLoad"], "left": )" + std::to_string(i % 100 * 10) + ", \"top\": " + std::to_string(i / 100 * 10)
			+ ", \"width\": 8, \"height\": 8}";
	}
	return R"({"pages": [{"objects": {}}, {"objects": {)" + objects + "}}]}";
}

void BM_FormLoadEvents_Round(benchmark::State& state)
{
	static const bool sPainters = (VI_Manager::Create(), true);
	benchmark::DoNotOptimize(sPainters);
	VJSONValue value;
	(void)VJSONImporter::ParseUTF8(MakeFormText(int(state.range(0))), value);
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Bench", nullptr, value.GetObject()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	VFormContext context(nullptr, nullptr, nullptr, false);
	if (!info || !context.LoadForm(*info, VString(), true, false, 0)) {
		state.SkipWithError("the form did not load");
		return;
	}
	saisierec entry(&context);
	for (auto _ : state)
		entry.SendEventToObjectsAndForm(kFormEventLoad);
	state.counters["objects"] = double(context.GetCurrentObjects().size());
	// The events logged in a round (each object's).
	state.counters["events"] = double(entry.GetEventLog().size()) / double(state.iterations());
}
BENCHMARK(BM_FormLoadEvents_Round)->RangeMultiplier(2)->Range(4000, 32000)->Unit(benchmark::kMillisecond);

} // namespace
