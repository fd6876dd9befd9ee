// The picture player: a 2,000 by 2,000 picture of one packed 32-bit pixel map drawn and written
// as PNG (against ImageMagick's "convert x.pict x.png" of the same file, timed outside), and a
// vector picture of 20,000 opcodes (rectangles, ovals, lines) drawn onto an image against a
// plain Cairo program filling the same shapes. Target: within 1.5x each.

#include "platform/emulation/QuickDrawPicture.h"
#include "platform/emulation/VPictureCodec_PICT.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

using namespace ulmo;

namespace {

// Builds two pictures in memory and times rendering them: a large pixel image that is then encoded
// as PNG, and a long run of simple shapes. The shapes are generated once as plain records, which
// are either serialized into picture opcodes for the player or filled directly with Cairo.
// Encoding the input stays outside the timing loops.
constexpr sLONG kPhotoSide = 2000;
constexpr int kShapes = 20000 / 2; // each shape takes a colour opcode and its own
constexpr uint16_t kVectorSide = 800;

std::vector<uBYTE> PhotoPict()
{
	VRefPtr<VImage> image = VImage::Create(kPhotoSide, kPhotoSide);
	for (sLONG y = 0; y < kPhotoSide; ++y) {
		// Rows are found through the stride, which may be larger than the width times four.
		auto* row = reinterpret_cast<uint32_t*>(image->GetData() + y * image->GetStride());
		// Red changes every 7 columns, green every 5 rows and blue every 9 steps of x + y, each
		// wrapping at 256: at x = 1999 red is 285 & 0xFF = 29.
		for (sLONG x = 0; x < kPhotoSide; ++x)
			row[x] = 0xFF000000u | (uint32_t((x / 7) & 0xFF) << 16) | (uint32_t((y / 5) & 0xFF) << 8) | uint32_t(((x + y) / 9) & 0xFF);
	}
	// The pixels were written straight to memory, so the image is told of the change before it is
	// encoded.
	image->MarkDirty();
	std::vector<uBYTE> pict;
	(void)GetPICTCodec().Encode(*image, pict);
	return pict;
}

struct Shape {
	uint16_t fOpcode; // 0x31 rectangle, 0x51 oval, 0x20 line
	uint16_t fTop, fLeft, fBottom, fRight;
	uint16_t fRed, fGreen, fBlue;
};

std::vector<Shape> Shapes()
{
	std::vector<Shape> shapes;
	for (int n = 0; n < kShapes; ++n) {
		// Both stay below 760 and at most 39 is added for the far edge, so every shape fits inside
		// the 800 square.
		const uint16_t top = uint16_t((n * 37) % (kVectorSide - 40)), left = uint16_t((n * 53) % (kVectorSide - 40));
		const uint16_t opcode = n % 3 == 0 ? 0x31 : n % 3 == 1 ? 0x51 : 0x20;
		// Colours wrap at 16 bits: n = 676 gives a red of 65572 - 65536 = 36.
		shapes.push_back({ opcode, top, left, uint16_t(top + 10 + n % 30), uint16_t(left + 10 + n % 25), uint16_t(n * 97), uint16_t(n * 31), uint16_t(n * 7) });
	}
	return shapes;
}

std::vector<uBYTE> VectorPict(const std::vector<Shape>& inShapes)
{
	std::vector<uBYTE> pict;
	// Picture data is big-endian, so the high byte goes first whatever the host's byte order.
	const auto word = [&](uint16_t inValue) {
		pict.push_back(uBYTE(inValue >> 8));
		pict.push_back(uBYTE(inValue));
	};
	for (uint16_t value : std::initializer_list<uint16_t> { 0, 0, 0, kVectorSide, kVectorSide, 0x0011, 0x02FF, 0x0C00 })
		word(value);
	// The header opcode 0x0C00 is followed by 24 bytes of data; without them the player would take
	// the first shapes for header data.
	pict.resize(pict.size() + 24, 0xFF);
	for (const Shape& shape : inShapes) {
		// A colour opcode with three words, then a shape opcode with four: 18 bytes a shape, which
		// keeps opcodes at even offsets.
		for (uint16_t value : { uint16_t(0x1A), shape.fRed, shape.fGreen, shape.fBlue, shape.fOpcode, shape.fTop, shape.fLeft, shape.fBottom, shape.fRight })
			word(value);
	}
	word(0x00FF);
	return pict;
}

void PhotoDrawnToPNG(benchmark::State& ioState)
{
	const std::vector<uBYTE> pict = PhotoPict();
	for (auto _ : ioState) {
		VRefPtr<VImage> image = RenderPicture(pict.data(), pict.size());
		std::vector<uBYTE> png;
		// A null image ends the test before it is dereferenced.
		if (!image || VPictureCodec::GetPNGCodec().Encode(*image, png) != VE_OK)
			ioState.SkipWithError("not drawn");
		benchmark::DoNotOptimize(png.data());
	}
}
BENCHMARK(PhotoDrawnToPNG)->Unit(benchmark::kMillisecond);

void VectorPictureDrawn(benchmark::State& ioState)
{
	const std::vector<uBYTE> pict = VectorPict(Shapes());
	for (auto _ : ioState) {
		VRefPtr<VImage> image = RenderPicture(pict.data(), pict.size());
		if (!image)
			ioState.SkipWithError("not drawn");
		benchmark::DoNotOptimize(image.Get());
	}
}
BENCHMARK(VectorPictureDrawn)->Unit(benchmark::kMillisecond);

// The same shapes straight through Cairo, aliased as the player draws them.
void VectorShapesInCairo(benchmark::State& ioState)
{
	const std::vector<Shape> shapes = Shapes();
	for (auto _ : ioState) {
		// A new surface for each pass, since the player also returns a new image each time.
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kVectorSide, kVectorSide);
		cairo_t* cairo = cairo_create(surface);
		cairo_set_source_rgb(cairo, 1, 1, 1);
		cairo_paint(cairo);
		cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
		for (const Shape& shape : shapes) {
			cairo_set_source_rgb(cairo, shape.fRed / 65535.0, shape.fGreen / 65535.0, shape.fBlue / 65535.0);
			const double width = shape.fRight - shape.fLeft, height = shape.fBottom - shape.fTop;
			if (shape.fOpcode == 0x31) {
				cairo_rectangle(cairo, shape.fLeft, shape.fTop, width, height);
			} else if (shape.fOpcode == 0x51) {
				cairo_save(cairo);
				// A unit circle is stretched into the oval. For n = 1 the box runs from 53, 37 to
				// 64, 48, so the centre is 58.5, 42.5 and both radii are 5.5. Restoring drops the
				// scale but keeps the path, which is filled below.
				cairo_translate(cairo, shape.fLeft + width / 2, shape.fTop + height / 2);
				cairo_scale(cairo, width / 2, height / 2);
				cairo_arc(cairo, 0, 0, 1, 0, 2 * M_PI);
				cairo_restore(cairo);
			} else {
				// Outlines the area a 1 by 1 pen sweeps from start to end. For n = 2 the line runs
				// from 106, 74 to 118, 86, and the far corner is 119, 87. The six corners are
				// right only for lines going down and to the right, as all of these do.
				cairo_move_to(cairo, shape.fLeft, shape.fTop);
				cairo_line_to(cairo, shape.fLeft + 1, shape.fTop);
				cairo_line_to(cairo, shape.fRight + 1, shape.fBottom);
				cairo_line_to(cairo, shape.fRight + 1, shape.fBottom + 1);
				cairo_line_to(cairo, shape.fRight, shape.fBottom + 1);
				cairo_line_to(cairo, shape.fLeft, shape.fTop + 1);
				cairo_close_path(cairo);
			}
			cairo_fill(cairo);
		}
		// Cairo requires pending drawing to be flushed before the pixels are read directly.
		cairo_surface_flush(surface);
		benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
		cairo_destroy(cairo);
		cairo_surface_destroy(surface);
	}
}
BENCHMARK(VectorShapesInCairo)->Unit(benchmark::kMillisecond);

} // namespace
