// Drawing through VGraphicContext, composing and capturing a screen, and measuring text, each
// against the same work done with Cairo and Pango's C interfaces directly. Targets: the scene
// within 1.2x, the screen within 1.3x, measuring within 1.2x of the plain version.

#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VWindow.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Times three jobs, each once through the program's own classes and once through the C libraries:
// painting a page, composing and saving a screen, and measuring strings. The painting and
// measuring pairs take their input from shared builders, so both sides work on identical data. The
// screen pair builds its twenty windows separately, at matching positions. Fonts, windows and
// strings are prepared before the timing loops, which hold the work being compared.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Both sides read the same fonts.
const bool sFontsChosen = [] {
	// This runs during static initialization, so the variables are in place before a benchmark
	// asks for a font. The last argument of 0 keeps a value that is already set, which lets a
	// caller choose another configuration.
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

struct Shape {
	double fX, fY, fW, fH;
	double fR, fG, fB;
};

std::vector<Shape> Shapes(int inCount, uint32_t inSeed)
{
	std::vector<Shape> shapes;
	uint32_t seed = inSeed;
	// A linear congruential generator: the product wraps modulo 2^32, which is well defined for
	// uint32_t, and the shift drops the weaker low bits. Seed 1 becomes 1015568748, which gives
	// 3967065, so the first shape's fX is 3967065 % 1200 = 1065. The calls sit in a braced list,
	// which C++ evaluates left to right, so a seed yields the same shapes on both sides.
	auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
	for (int i = 0; i < inCount; ++i)
		shapes.push_back({ double(next() % 1200), double(next() % 760), double(10 + next() % 200), double(10 + next() % 120), (next() % 256) / 255.0, (next() % 256) / 255.0, (next() % 256) / 255.0 });
	return shapes;
}

const std::vector<Shape>& Rectangles()
{
	static const std::vector<Shape> sShapes = Shapes(300, 1);
	return sShapes;
}

const std::vector<Shape>& TextRuns()
{
	static const std::vector<Shape> sShapes = Shapes(200, 2);
	return sShapes;
}

VImage& Picture()
{
	// Drawn on the first call and kept, so both scene benchmarks blit the same pixels.
	static VRefPtr<VImage> sPicture = [] {
		VRefPtr<VImage> image = VImage::Create(64, 48);
		VImageGraphicContext context(*image);
		context.SetFillColor(VColor::FromRGB(0x3080C0));
		context.FillOval({ 0, 0, 64, 48 });
		return image;
	}();
	return *sPicture;
}

void BM_PaintScene_GraphicContext(benchmark::State& state)
{
	VRefPtr<VImage> page = VImage::Create(kWidth, kHeight);
	VFont font(VString("DejaVu Sans"), 12);
	VString text("Marrowin draws text runs");
	for (auto _ : state) {
		// A new context for every pass matches the cairo_create in the plain version, while the
		// page itself is reused and painted over.
		VImageGraphicContext context(*page);
		for (const Shape& s : Rectangles()) {
			context.SetFillColor({ uint8_t(s.fR * 255), uint8_t(s.fG * 255), uint8_t(s.fB * 255), 255 });
			context.FillRect(VRect::FromSize(s.fX, s.fY, s.fW, s.fH));
		}
		context.SetFont(font);
		for (const Shape& s : TextRuns())
			context.DrawText(text, { s.fX, s.fY + 12 });
		for (int i = 0; i < 10; ++i)
			context.DrawImage(Picture(), VRect::FromSize(100.0 * i, 600, 96, 72));
	}
	benchmark::DoNotOptimize(page->GetData());
}
BENCHMARK(BM_PaintScene_GraphicContext)->Unit(benchmark::kMillisecond);

void BM_PaintScene_PlainCairo(benchmark::State& state)
{
	cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	// The px suffix makes the size absolute; without it Pango would read 12 as points.
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12px");
	const char* text = "Marrowin draws text runs";
	for (auto _ : state) {
		cairo_t* cr = cairo_create(page);
		for (const Shape& s : Rectangles()) {
			cairo_set_source_rgba(cr, s.fR, s.fG, s.fB, 1);
			cairo_rectangle(cr, s.fX, s.fY, s.fW, s.fH);
			cairo_fill(cr);
		}
		PangoLayout* layout = pango_cairo_create_layout(cr);
		pango_layout_set_font_description(layout, font);
		for (const Shape& s : TextRuns()) {
			pango_layout_set_text(layout, text, -1);
			// Pango places a layout by its top left corner, so the 12 that the other version adds
			// to y is left out here.
			cairo_move_to(cr, s.fX, s.fY);
			// The colour of the last rectangle is still the source at this point, so black has to
			// be set for the text.
			cairo_set_source_rgba(cr, 0, 0, 0, 1);
			pango_cairo_show_layout(cr, layout);
		}
		g_object_unref(layout);
		for (int i = 0; i < 10; ++i) {
			cairo_save(cr);
			cairo_translate(cr, 100.0 * i, 600);
			// Both factors are 1.5, taking the 64 by 48 picture to 96 by 72. With i = 3 it covers
			// x from 300 to 396.
			cairo_scale(cr, 96.0 / 64, 72.0 / 48);
			// Cairo fixes a source to the coordinates in force when it is set, so this must follow
			// the translate and scale for the picture to be moved and enlarged too.
			cairo_set_source_surface(cr, Picture().GetCairoSurface(), 0, 0);
			cairo_rectangle(cr, 0, 0, 64, 48);
			cairo_fill(cr);
			cairo_restore(cr);
		}
		cairo_destroy(cr);
	}
	pango_font_description_free(font);
	cairo_surface_destroy(page);
}
BENCHMARK(BM_PaintScene_PlainCairo)->Unit(benchmark::kMillisecond);

std::string CapturePath(const char* inName)
{
	// The process id keeps two runs at the same time from writing to one file.
	return (std::filesystem::temp_directory_path() / (std::string(inName) + std::to_string(::getpid()) + ".png")).string();
}

void BM_ScreenCapture_Server(benchmark::State& state)
{
	VWindowMgr& server = VWindowMgr::Get();
	server.SetScreens({ VRect{ 0, 0, 1920, 1080 } });
	for (int i = 0; i < 20; ++i) {
		VRect frame = VRect::FromSize(40.0 * i, 30.0 * i, 600, 400);
		// The content lies 1 inside the frame at the left, right and bottom and 22 below its top,
		// so a 600 by 400 frame leaves the 598 by 377 filled below.
		VWindow* window = server.NewWindow(frame, { frame.fLeft + 1, frame.fTop + 22, frame.fRight - 1, frame.fBottom - 1 }, 2);
		window->SetTitle(VString("Window ") + VString(std::to_string(i)));
		auto context = window->NewContentContext();
		// The multiplier stays between 1 and 15, so no colour channel carries into the next: i = 0
		// gives 0x101010, i = 14 gives 0xF0F0F0, and i = 15 starts again.
		context->SetFillColor(VColor::FromRGB(0x101010 * uint32_t(i % 15 + 1)));
		context->FillRect({ 0, 0, 598, 377 });
		server.ShowWindow(window, true);
	}
	std::string path = CapturePath("qz_bench_screen_");
	for (auto _ : state) {
		if (server.WriteScreenPNG(0, VString(path)) != VE_OK)
			state.SkipWithError("the capture failed");
	}
	std::filesystem::remove(path);
	// The library may call this function several times while it settles the number of iterations,
	// so the shared server is handed back without this call's screen.
	server.Reset();
	server.SetScreens({});
}
BENCHMARK(BM_ScreenCapture_Server)->Unit(benchmark::kMillisecond);

void BM_ScreenCapture_PlainCairo(benchmark::State& state)
{
	std::vector<cairo_surface_t*> windows;
	for (int i = 0; i < 20; ++i) {
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400);
		cairo_t* cr = cairo_create(surface);
		cairo_set_source_rgb(cr, (i % 15 + 1) / 16.0, (i % 15 + 1) / 16.0, (i % 15 + 1) / 16.0);
		cairo_paint(cr);
		cairo_destroy(cr);
		windows.push_back(surface);
	}
	std::string path = CapturePath("qz_bench_plain_");
	for (auto _ : state) {
		// The screen surface is allocated and freed inside the loop, so its cost counts in every
		// pass.
		cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
		cairo_t* cr = cairo_create(screen);
		cairo_set_source_rgb(cr, 0.23, 0.43, 0.65);
		cairo_paint(cr);
		for (int i = 0; i < 20; ++i) {
			cairo_set_source_surface(cr, windows[size_t(i)], 40.0 * i, 30.0 * i);
			cairo_paint(cr);
		}
		cairo_destroy(cr);
		cairo_surface_write_to_png(screen, path.c_str());
		cairo_surface_destroy(screen);
	}
	for (cairo_surface_t* surface : windows)
		cairo_surface_destroy(surface);
	std::filesystem::remove(path);
}
BENCHMARK(BM_ScreenCapture_PlainCairo)->Unit(benchmark::kMillisecond);

std::vector<std::string> Runs()
{
	std::vector<std::string> runs;
	// The number makes every string different, so within one pass no width can be reused from an
	// earlier string.
	for (int i = 0; i < 10000; ++i)
		runs.push_back("Run " + std::to_string(i) + " of measured text");
	return runs;
}

void BM_MeasureText_VFont(benchmark::State& state)
{
	std::vector<VString> runs;
	for (const std::string& run : Runs())
		runs.emplace_back(run);
	VFont font(VString("DejaVu Sans"), 12);
	for (auto _ : state) {
		double total = 0;
		for (const VString& run : runs)
			total += font.GetTextWidth(run);
		benchmark::DoNotOptimize(total);
	}
}
BENCHMARK(BM_MeasureText_VFont)->Unit(benchmark::kMillisecond);

void BM_MeasureText_PangoLayout(benchmark::State& state)
{
	std::vector<std::string> runs = Runs();
	// The default font map belongs to Pango and is not released here, unlike the context and the
	// description.
	PangoFontMap* map = pango_cairo_font_map_get_default();
	PangoContext* context = pango_font_map_create_context(map);
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12px");
	for (auto _ : state) {
		int total = 0;
		for (const std::string& run : runs) {
			// Each string gets a new layout, so creating and freeing it is part of the measured
			// cost.
			PangoLayout* layout = pango_layout_new(context);
			pango_layout_set_font_description(layout, font);
			pango_layout_set_text(layout, run.c_str(), -1);
			int width = 0, height = 0;
			pango_layout_get_pixel_size(layout, &width, &height);
			total += width;
			g_object_unref(layout);
		}
		benchmark::DoNotOptimize(total);
	}
	pango_font_description_free(font);
	g_object_unref(context);
}
BENCHMARK(BM_MeasureText_PangoLayout)->Unit(benchmark::kMillisecond);

} // namespace
