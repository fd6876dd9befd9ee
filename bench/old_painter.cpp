// The older toolkit's painter on an off-screen image against a plain Cairo and Pango program
// drawing the same (10,000 operations: framed and filled rectangles, ovals, lines, triangles
// and 200 text runs), target within 2x; and 1 million random allocations and frees of 16 to
// 512 bytes through the block heap against the program's malloc (mimalloc), target within 1.2x.

#include "oldtoolkit/graphics/BlockHeap.h"
#include "oldtoolkit/graphics/VPainter.h"

#include "platform/base/VProcess.h"
#include "platform/paint/VImage.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kOperations = 10000;
constexpr int kTextRuns = 200;

// The flag exists for its initializer, which runs before main and so before a benchmark loads
// fonts. The final 0 passed to setenv keeps a value that the caller has already set.
const bool sFontsChosen = [] {
	std::string conf = std::string(ulmo::GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

struct Operation {
	int kind; // 0 frame, 1 fill, 2 oval, 3 line, 4 triangle, 5 text
	int x, y, w, h;
	// Red is in the low byte, then green, then blue, as SetColor unpacks it: 0xFF8000 gives red 0,
	// green 128/255 and blue 1.
	uint32_t color;
};

const std::vector<Operation>& Operations()
{
	static const std::vector<Operation> sOperations = [] {
		std::vector<Operation> operations;
		uint32_t seed = 148;
		// The arithmetic wraps at 32 bits. The low 8 bits of such a generator repeat after at most
		// 256 steps, so they are dropped.
		auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
		for (int i = 0; i < kOperations; ++i) {
			// Operations 0, 50, 100 and so on up to 9,950 are text, 200 in all; the rest take one
			// of the other five kinds.
			const int kind = i % (kOperations / kTextRuns) == 0 ? 5 : int(next() % 5);
			// Braced initializers are evaluated left to right, so the draws always land in the
			// same fields. The largest x + w is 699 + 93 = 792 and the largest y + h is 539 + 53 =
			// 592, so the shapes stay inside the 800 by 600 image.
			operations.push_back({ kind, int(next() % 700), int(next() % 540), int(4 + next() % 90), int(4 + next() % 50), next() & 0xFFFFFF });
		}
		return operations;
	}();
	return sOperations;
}

const std::u16string kText = u"Quarterly totals 2027";

void BM_OldPainter(benchmark::State& state)
{
	oldulmo::VOffscreenPainter painter(kWidth, kHeight, 32);
	painter.SetFontName(u"DejaVu Sans");
	painter.SetFontSize(11);
	for (auto _ : state) {
		for (const Operation& op : Operations()) {
			switch (op.kind) {
			case 0:
				painter.SetPenColor(op.color);
				painter.FrameRect(op.x, op.y, op.w, op.h);
				break;
			case 1:
				painter.SetFillColor(op.color);
				painter.FillRect(op.x, op.y, op.w, op.h);
				break;
			case 2:
				painter.SetFillColor(op.color);
				painter.FillOval(op.x, op.y, op.w, op.h);
				break;
			case 3:
				painter.SetPenColor(op.color);
				painter.DrawLine(op.x, op.y, op.x + op.w, op.y + op.h);
				break;
			case 4: {
				oldulmo::VPolygon triangle;
				triangle.AddPoint(op.x, op.y + op.h);
				// Integer halving, as in BM_CairoPango, so both apexes fall on the same point: a
				// width of 9 puts them 4 to the right of x.
				triangle.AddPoint(op.x + op.w / 2, op.y);
				triangle.AddPoint(op.x + op.w, op.y + op.h);
				painter.SetFillColor(op.color);
				painter.FillPolygon(triangle);
				break;
			}
			default:
				painter.SetTextColor(op.color);
				painter.MoveTo(op.x, op.y + 12);
				painter.DrawString(kText);
				break;
			}
		}
	}
	state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_OldPainter)->Unit(benchmark::kMillisecond);

void SetColor(cairo_t* inCairo, uint32_t inColor) { cairo_set_source_rgb(inCairo, (inColor & 0xFF) / 255.0, ((inColor >> 8) & 0xFF) / 255.0, ((inColor >> 16) & 0xFF) / 255.0); }

void BM_CairoPango(benchmark::State& state)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	cairo_t* cairo = cairo_create(surface);
	cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
	cairo_set_line_width(cairo, 1);
	PangoLayout* layout = pango_cairo_create_layout(cairo);
	// The px makes the size absolute; a bare 11 would be read as points.
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 11px");
	pango_layout_set_font_description(layout, font);
	const std::string text = "Quarterly totals 2027";
	for (auto _ : state) {
		for (const Operation& op : Operations()) {
			SetColor(cairo, op.color);
			switch (op.kind) {
			case 0:
				// A stroke straddles its path, so moving it half a pixel in makes it cover whole
				// pixels: x = 10 and w = 20 run from 10.5 to 29.5 and paint pixels 10 to 29.
				cairo_rectangle(cairo, op.x + 0.5, op.y + 0.5, op.w - 1, op.h - 1);
				cairo_stroke(cairo);
				break;
			case 1:
				cairo_rectangle(cairo, op.x, op.y, op.w, op.h);
				cairo_fill(cairo);
				break;
			case 2:
				cairo_save(cairo);
				cairo_translate(cairo, op.x + op.w / 2.0, op.y + op.h / 2.0);
				cairo_scale(cairo, op.w / 2.0, op.h / 2.0);
				cairo_arc(cairo, 0, 0, 1, 0, 6.283185307179586);
				// The scale has turned the unit circle into an ellipse. The path is not part of
				// the saved state, so it survives the restore and the fill still finds it.
				cairo_restore(cairo);
				cairo_fill(cairo);
				break;
			case 3:
				cairo_move_to(cairo, op.x + 0.5, op.y + 0.5);
				cairo_line_to(cairo, op.x + op.w + 0.5, op.y + op.h + 0.5);
				cairo_stroke(cairo);
				break;
			case 4:
				cairo_move_to(cairo, op.x, op.y + op.h);
				cairo_line_to(cairo, op.x + op.w / 2, op.y);
				cairo_line_to(cairo, op.x + op.w, op.y + op.h);
				cairo_close_path(cairo);
				cairo_fill(cairo);
				break;
			default:
				pango_layout_set_text(layout, text.c_str(), int(text.size()));
				// Pango puts the layout's top left corner at the current point, so the 12 that
				// BM_OldPainter adds to y is absent here.
				cairo_move_to(cairo, op.x, op.y);
				pango_cairo_show_layout(cairo, layout);
				break;
			}
		}
		cairo_surface_flush(surface);
	}
	state.SetItemsProcessed(state.iterations() * kOperations);
	pango_font_description_free(font);
	g_object_unref(layout);
	cairo_destroy(cairo);
	cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoPango)->Unit(benchmark::kMillisecond);

// The same random sequence for both allocators: 1 million steps over 4,096 slots.
constexpr int kSteps = 1000000;
constexpr int kSlots = 4096;

template <class Allocate, class Free>
void RandomWork(benchmark::State& state, Allocate inAllocate, Free inFree)
{
	std::vector<void*> slots(kSlots, nullptr);
	for (auto _ : state) {
		uint32_t seed = 148;
		for (int i = 0; i < kSteps; ++i) {
			seed = seed * 1664525u + 1013904223u;
			// Bits 8 to 19 of the seed choose the slot and bits 20 to 31 the size, so the two
			// share no bits. A step frees a filled slot and fills an empty one, which settles at
			// around half of the 4,096 slots in use.
			void*& slot = slots[(seed >> 8) % kSlots];
			if (slot) {
				inFree(slot);
				slot = nullptr;
			} else {
				// The remainder is 0 to 496, so sizes run from 16 to 512 bytes.
				slot = inAllocate(int32_t(16 + (seed >> 20) % 497));
				static_cast<char*>(slot)[0] = 1;
			}
		}
		// Frees what the steps left behind, so each pass starts with empty slots and, with the
		// seed reset, repeats the same requests. It also leaves no block allocated when
		// BM_BlockHeap's heap goes out of scope.
		for (void*& slot : slots) {
			if (slot)
				inFree(slot);
			slot = nullptr;
		}
	}
	state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_BlockHeap(benchmark::State& state)
{
	oldulmo::BlockHeap heap;
	heap.Init();
	RandomWork(state, [&](int32_t size) { return heap.Allocate(size); }, [&](void* block) { heap.Free(block); });
}
BENCHMARK(BM_BlockHeap)->Unit(benchmark::kMillisecond);

void BM_Malloc(benchmark::State& state)
{
	RandomWork(state, [](int32_t size) { return std::malloc(size_t(size)); }, [](void* block) { std::free(block); });
}
BENCHMARK(BM_Malloc)->Unit(benchmark::kMillisecond);

} // namespace
