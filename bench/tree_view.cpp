// A tree view 600 x 800 over 100,000 items (every tenth with three children), painted into an
// image: a full paint (the rows laid out again) and a repaint from the row cache, against a
// plain Cairo and Pango program drawing the same visible rows (background, the selected row's
// band, the expand marks and the texts). Targets: the full paint within 1.5x, the repaint
// within 1.2x of the plain version. A full paint of the same rows again finds their texts
// measured; paging down measures new texts each time.

#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/treeview/VTreeView.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 800;
constexpr int kItems = 100000;

// Both sides read the same fonts.
const bool sFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

std::string ItemText(int inIndex)
{
	return "Item number " + std::to_string(inIndex) + " of the list";
}

struct ShownTree {
	VTree* fTree;
	std::unique_ptr<VTreeView> fView;
	ShownTree()
		: fTree(new VTree)
		, fView(std::make_unique<VTreeView>(nullptr, nullptr, false, true))
	{
		for (int i = 1; i <= kItems; ++i) {
			VRefPtr<VTreeItem> item = fTree->InsertNewItem(VString(ItemText(i)), i);
			if (i % 10 == 1) {
				VRefPtr<VTree> sub = item->GetSublist();
				for (int j = 1; j <= 3; ++j)
					sub->InsertNewItem(VString("child " + std::to_string(j)), -j);
			}
		}
		fView->SetCoordsBy(0, 0, kWidth, kHeight);
		fView->GetArea()->SetTree(fTree);
		fView->GetArea()->GetSelection().SetSelected(fTree->PeekItem(3), true);
		fView->UpdateLayout();
	}
	~ShownTree()
	{
		fView.reset();
		fTree->Release();
	}
};

ShownTree& Shown()
{
	static ShownTree sShown;
	return sShown;
}

void BM_TreeView_FullPaint(benchmark::State& state)
{
	VRefPtr<VImage> page = VImage::Create(kWidth, kHeight);
	VTreeView& view = *Shown().fView;
	for (auto _ : state) {
		VImageGraphicContext context(*page);
		view.InvalidateRows();
		view.Draw(context);
	}
	state.counters["rows"] = double(view.GetArea()->GetStoredRows().size());
	benchmark::DoNotOptimize(page->GetData());
}
BENCHMARK(BM_TreeView_FullPaint)->Unit(benchmark::kMillisecond);

// Each paint a page further down: rows of texts not measured before (laid out once for the
// measure and the drawing), the walk starting from the rows counted by earlier paints.
void BM_TreeView_PagingPaint(benchmark::State& state)
{
	VRefPtr<VImage> page = VImage::Create(kWidth, kHeight);
	VTreeView& view = *Shown().fView;
	for (auto _ : state) {
		VImageGraphicContext context(*page);
		if (!view.Scroll(3, 0, 1, true))
			view.GetArea()->SetVirtualPos(0, 0);
		view.Draw(context);
	}
	view.GetArea()->SetVirtualPos(0, 0);
	benchmark::DoNotOptimize(page->GetData());
}
BENCHMARK(BM_TreeView_PagingPaint)->Unit(benchmark::kMillisecond);

void BM_TreeView_CachedRepaint(benchmark::State& state)
{
	VRefPtr<VImage> page = VImage::Create(kWidth, kHeight);
	VTreeView& view = *Shown().fView;
	{
		VImageGraphicContext context(*page);
		view.InvalidateRows();
		view.Draw(context);
	}
	for (auto _ : state) {
		VImageGraphicContext context(*page);
		view.Draw(context);
	}
	benchmark::DoNotOptimize(page->GetData());
}
BENCHMARK(BM_TreeView_CachedRepaint)->Unit(benchmark::kMillisecond);

void BM_TreeView_PlainCairo(benchmark::State& state)
{
	cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 11px");
	int rowHeight = Shown().fView->GetArea()->GetRowHeight();
	int rows = kHeight / rowHeight + 1;
	for (auto _ : state) {
		cairo_t* cr = cairo_create(page);
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_paint(cr);
		PangoLayout* layout = pango_cairo_create_layout(cr);
		pango_layout_set_font_description(layout, font);
		for (int r = 0; r < rows; ++r) {
			double top = r * rowHeight;
			bool selected = r == 2;
			if (selected) {
				cairo_set_source_rgb(cr, 0x38 / 255.0, 0x75 / 255.0, 0xD7 / 255.0);
				cairo_rectangle(cr, 1, top, kWidth - 2, rowHeight);
				cairo_fill(cr);
			}
			if (r % 10 == 0) {
				cairo_move_to(cr, 6, top + rowHeight / 2.0 - 4);
				cairo_line_to(cr, 11, top + rowHeight / 2.0);
				cairo_line_to(cr, 6, top + rowHeight / 2.0 + 4);
				cairo_close_path(cr);
				cairo_set_source_rgb(cr, 0.43, 0.43, 0.43);
				cairo_fill(cr);
			}
			std::string text = ItemText(r + 1);
			pango_layout_set_text(layout, text.c_str(), -1);
			int w = 0, h = 0;
			pango_layout_get_pixel_size(layout, &w, &h);
			cairo_save(cr);
			cairo_rectangle(cr, 18, top, w, rowHeight);
			cairo_clip(cr);
			cairo_move_to(cr, 18, std::round(top + (rowHeight - h) / 2.0));
			cairo_set_source_rgb(cr, selected ? 1 : 0, selected ? 1 : 0, selected ? 1 : 0);
			pango_cairo_show_layout(cr, layout);
			cairo_restore(cr);
		}
		g_object_unref(layout);
		cairo_destroy(cr);
	}
	state.counters["rows"] = rows;
	benchmark::DoNotOptimize(cairo_image_surface_get_data(page));
	pango_font_description_free(font);
	cairo_surface_destroy(page);
}
BENCHMARK(BM_TreeView_PlainCairo)->Unit(benchmark::kMillisecond);

} // namespace
