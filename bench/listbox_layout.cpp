// A list box of a form definition with 200 columns: its "LBOX" record written (the description
// bag in its stream form, behind the frame's "GDTL" head) and read back into a new list box,
// against nlohmann-json parsing the JSON description of the same columns (each column's,
// header's and footer's object). The issue asks the records to stay within twice the parse.

#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/listbox/VLayoutGrid.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "runtime/memory/MemHandles.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

using namespace ulmo;

namespace {

// Both benchmarks start from the list box that MakeListBox builds. One writes it into a memory
// handle as IFF chunks and reads it back into a second, reused grid, all inside the timed loop.
// The other turns it into JSON text once, before timing, and measures only the parse. Each leaves
// its data size in a counter, so the times can be set against the bytes handled.
constexpr int32_t kColumns = 200;

std::unique_ptr<VLayoutGrid> MakeListBox()
{
	auto grid = std::make_unique<VLayoutGrid>(VLayoutGrid::GetListBoxKind());
	grid->SetName(VString("Orders"));
	grid->SetFrameRect({ 0, 0, 400, 1200 });
	// The insertion that follows adds 199 columns, so the total of 200 relies on the grid holding
	// one column by then.
	grid->SetDefaults();
	(void)grid->InsertColumns(1, kColumns - 1);
	VGridView* view = grid->GetGridView();
	for (int32_t i = 1; i <= kColumns; ++i) {
		// Widths cycle through 60 to 99: column 1 gets 61, column 39 gets 99, column 40 gets 60.
		view->GetGridColumn(i)->SetWidth(60 + i % 40);
		VString title("Column title ");
		title.AppendLong(i);
		view->GetGridHeader(i)->SetTitle(title);
	}
	return grid;
}

std::string JSONDescription(const VLayoutGrid& inGrid)
{
	VGridView* view = inGrid.GetGridView();
	VRefPtr<VJSONArray> columns(new VJSONArray, false);
	for (int32_t i = 1; i <= view->GetColumnCount(); ++i) {
		VRefPtr<VJSONObject> column(view->GetGridColumn(i)->WriteJSON(), false);
		VRefPtr<VJSONObject> header(view->GetGridHeader(i)->WriteJSON(), false);
		VRefPtr<VJSONObject> footer(view->GetGridFooter(i)->WriteJSON(), false);
		// Header and footer go inside their column's object, so the array keeps one element per
		// column.
		column->SetProperty(VString("header"), VJSONValue(header.Get()));
		column->SetProperty(VString("footer"), VJSONValue(footer.Get()));
		columns->Push(VJSONValue(column.Get()));
	}
	VRefPtr<VJSONObject> listbox(new VJSONObject, false);
	listbox->SetProperty(VString("columns"), VJSONValue(columns.Get()));
	VString text;
	(void)VJSONValue(listbox.Get()).Stringify(text);
	return text.ToUTF8();
}

void BM_ListBoxRecordsWrittenAndRead(benchmark::State& state)
{
	const std::unique_ptr<VLayoutGrid> grid = MakeListBox();
	VLayoutGrid copy(VLayoutGrid::GetListBoxKind());
	int64_t bytes = 0;
	for (auto _ : state) {
		MemHandle data = NewMemHandle(0);
		IFFContext root, group;
		LayoutSpecWriter specs;
		// The && chain stops at the first step that fails. The group starts with an unknown size
		// because its length is settled only once the records are written, and it has to end
		// before the root closes.
		bool done = data && IFFOpenHandleRoot(data, 0, true, root) == 0 && IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("OBJS"), group) == 0 && grid->WriteIFF(group, specs) == 0
			&& IFFEndGroup(group) == 0 && IFFCloseRoot(root) == 0;
		IFFContext reading, objects;
		done = done && IFFOpenHandleRoot(data, 0, false, reading) == 0 && IFFNextChunk(reading) == kIFF_FORM && IFFOpenReadGroup(reading, objects) == 0;
		int32_t id = done ? IFFNextChunk(objects) : 0;
		// Skips the chunks that may stand ahead of the list box. An id of 0, set when an earlier
		// step failed, ends the loop at once and fails the test for kIFF_GDTL.
		while (id == MakeIFFID("draw") || id == MakeIFFID("font"))
			id = IFFNextChunk(objects);
		// The same grid receives every iteration's records, so it is reset before each read.
		copy.ResetForChunk();
		done = done && id == kIFF_GDTL && copy.ReadIFF(objects) == 0 && copy.GetColumnCount() == kColumns;
		if (!done)
			state.SkipWithError("the records did not read back");
		IFFCloseReadGroup(objects);
		(void)IFFCloseRoot(reading);
		// The size has to be taken before the handle is disposed of.
		bytes = GetMemHandleSize(data);
		DisposeMemHandle(data);
	}
	state.counters["recordBytes"] = double(bytes);
}
BENCHMARK(BM_ListBoxRecordsWrittenAndRead)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseOfTheJSONDescription(benchmark::State& state)
{
	const std::string text = JSONDescription(*MakeListBox());
	for (auto _ : state) {
		nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
		benchmark::DoNotOptimize(value);
	}
	state.counters["jsonBytes"] = double(text.size());
}
BENCHMARK(BM_NlohmannParseOfTheJSONDescription)->Unit(benchmark::kMillisecond);

} // namespace
