// A 300 by 200 picture input ("truncatedTopLeft") over a 600 by 1,600 picture, scrolled down by
// 100 wheel notches in its viewer and drawn after each, headless, against a plain Cairo
// program blitting the same visible bands of the same picture into a surface of the input's
// size. Target: within 1.5x. Drawn whole after each notch, and as a window draws it: only the
// area the scroll changed.

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/objects/VFormObject_Picture.h"
#include "forms/objects/VPictureViewer.h"
#include "language/datasources/VDataSource_null.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>

using namespace ulmo;

namespace {

constexpr sLONG kInputWidth = 300, kInputHeight = 200;
constexpr sLONG kPictureWidth = 600, kPictureHeight = 1600;
constexpr int kNotches = 100;
// Pixels a notch scrolls (VFormObject_Picture::MouseWheel).
constexpr int kNotchPixels = 12;

// Bands of colour down the picture, so that every blit copies something different.
VRefPtr<VImage> MakePictureImage()
{
	VRefPtr<VImage> image = VImage::Create(kPictureWidth, kPictureHeight);
	for (sLONG y = 0; y < kPictureHeight; ++y) {
		auto* row = reinterpret_cast<uint32_t*>(image->GetData() + y * image->GetStride());
		for (sLONG x = 0; x < kPictureWidth; ++x)
			row[x] = 0xFF000000u | (uint32_t(y & 0xFF) << 16) | (uint32_t(x & 0xFF) << 8) | uint32_t((x + y) & 0xFF);
	}
	image->MarkDirty();
	return image;
}

class PictureSource final : public VDataSource_null {
public:
	explicit PictureSource(const VImage& inImage) { (void)fPicture.SetImage(inImage, VPictureCodec::GetPNGCodec()); }
	int32_t GetPicture(VPicture& outPicture) override
	{
		outPicture = fPicture;
		return 0;
	}

private:
	VPicture fPicture;
};

struct BenchPicture {
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormObject_Picture* fObject = nullptr;
	VRefPtr<VImage> fPicture = MakePictureImage();

	BenchPicture()
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		VJSONValue form;
		(void)VJSONImporter::ParseUTF8(R"({"pages": [{"objects": {}}, {"objects": {"pic": {"type": "input", "dataSource": "vPicture",
			"dataSourceTypeHint": "picture", "pictureFormat": "truncatedTopLeft", "left": 0, "top": 0, "width": 300, "height": 200}}}]})",
			form);
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Bench", nullptr, form.GetObject()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		if (fInfo && fContext.LoadForm(*fInfo, VString(), true, false, 0))
			fObject = dynamic_cast<VFormObject_Picture*>(fContext.FindReferencedFormObject(VString("pic")));
		if (fObject) {
			VRefPtr<VDataSource> source(new PictureSource(*fPicture), false);
			fObject->SetDataSource(source.Get());
		}
	}
};

BenchPicture& Picture()
{
	static BenchPicture* sPicture = new BenchPicture;
	return *sPicture;
}

void BM_PictureViewer_WheelScroll(benchmark::State& state)
{
	BenchPicture& bench = Picture();
	if (!bench.fObject) {
		state.SkipWithError("the picture input did not load");
		return;
	}
	VRefPtr<VImage> window = VImage::Create(kInputWidth, kInputHeight);
	VImageGraphicContext context(*window);
	bench.fObject->Draw(context, 0);
	int moved = 0;
	for (auto _ : state) {
		// Back at the top, then down notch by notch, drawn each time.
		(void)bench.fObject->MouseWheel(0, kPictureHeight, false);
		for (int notch = 0; notch < kNotches; ++notch) {
			moved += bench.fObject->MouseWheel(0, -1, false) ? 1 : 0;
			bench.fObject->Draw(context, 0);
		}
	}
	benchmark::DoNotOptimize(window->GetData());
	state.counters["scrolled"] = double(moved) / double(state.iterations());
	state.counters["top"] = bench.fObject->GetViewer() ? double(bench.fObject->GetViewer()->GetArea().GetVirtualY()) : -1;
}
BENCHMARK(BM_PictureViewer_WheelScroll)->Unit(benchmark::kMicrosecond);

// As a window draws after each notch: only the area the scroll changed (the content and the
// vertical bar), the object's frame and horizontal bar left as they were.
void BM_PictureViewer_WheelScrollChangedArea(benchmark::State& state)
{
	BenchPicture& bench = Picture();
	if (!bench.fObject) {
		state.SkipWithError("the picture input did not load");
		return;
	}
	VRefPtr<VImage> window = VImage::Create(kInputWidth, kInputHeight);
	VImageGraphicContext context(*window);
	bench.fObject->Draw(context, 0);
	// The form's coordinates less the window's.
	const MacRect object = bench.fObject->GetRect(), inWindow = bench.fObject->GetWindowQDRect();
	const double dx = object.fLeft - inWindow.fLeft, dy = object.fTop - inWindow.fTop;
	int moved = 0;
	for (auto _ : state) {
		(void)bench.fObject->MouseWheel(0, kPictureHeight, false);
		bench.fObject->Draw(context, 0);
		for (int notch = 0; notch < kNotches; ++notch) {
			moved += bench.fObject->MouseWheel(0, -1, false) ? 1 : 0;
			const MacRect changed = bench.fObject->GetScrolledArea(false, true);
			context.SaveState();
			context.ClipRect(VRect{ changed.fLeft + dx, changed.fTop + dy, changed.fRight + dx, changed.fBottom + dy });
			bench.fObject->Draw(context, 0);
			context.RestoreState();
		}
	}
	benchmark::DoNotOptimize(window->GetData());
	state.counters["scrolled"] = double(moved) / double(state.iterations());
}
BENCHMARK(BM_PictureViewer_WheelScrollChangedArea)->Unit(benchmark::kMicrosecond);

void BM_PictureViewer_PlainCairoBands(benchmark::State& state)
{
	VRefPtr<VImage> picture = MakePictureImage();
	cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kInputWidth, kInputHeight);
	for (auto _ : state) {
		for (int notch = 1; notch <= kNotches; ++notch) {
			cairo_t* cr = cairo_create(window);
			cairo_rectangle(cr, 0, 0, kInputWidth, kInputHeight);
			cairo_clip(cr);
			cairo_set_source_surface(cr, picture->GetCairoSurface(), 0, -double(notch * kNotchPixels));
			cairo_paint(cr);
			cairo_destroy(cr);
		}
		cairo_surface_flush(window);
	}
	benchmark::DoNotOptimize(cairo_image_surface_get_data(window));
	cairo_surface_destroy(window);
}
BENCHMARK(BM_PictureViewer_PlainCairoBands)->Unit(benchmark::kMicrosecond);

} // namespace
