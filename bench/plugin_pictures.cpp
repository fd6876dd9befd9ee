// 10,000 rounds of a plug-in making a picture of a 64 by 64 PNG's bytes (617), encoding it as
// PNG into a file (668) and deleting it (620), through the Unicode callback entry, against
// python3-pil opening the same bytes and saving them as PNG 10,000 times in one process.
// Target: within 1.5x.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"

#include "platform/base/VString.h"

#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kRounds = 10000;
constexpr int kSide = 64;

// Cairo hands over the encoded PNG in pieces, and each is appended to the vector behind ioBytes. A
// status other than success would end the write with that error.
cairo_status_t AppendBytes(void* ioBytes, const unsigned char* inData, unsigned int inLength)
{
	auto& bytes = *static_cast<std::vector<unsigned char>*>(ioBytes);
	bytes.insert(bytes.end(), inData, inData + inLength);
	return CAIRO_STATUS_SUCCESS;
}

// A 64 by 64 PNG of colour gradients, so that its encoding has work to do.
const std::vector<unsigned char>& PNGBytes()
{
	static const std::vector<unsigned char> sBytes = [] {
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
		unsigned char* data = cairo_image_surface_get_data(surface);
		const int stride = cairo_image_surface_get_stride(surface);
		for (int y = 0; y < kSide; ++y)
			for (int x = 0; x < kSide; ++x) {
				// Each channel has to stay within 8 bits or it spills into the next: at x = y =
				// 63, red and green are 63 * 4 = 252 and blue is (63 + 63) * 2 = 252. A larger
				// kSide would break this, as 64 * 4 = 256.
				const uint32_t pixel = (uint32_t(x * 4) << 16) | (uint32_t(y * 4) << 8) | uint32_t((x + y) * 2);
				std::memcpy(data + y * stride + x * 4, &pixel, 4);
			}
		// Cairo has to be told that the pixels were changed directly, or it may go on using what
		// it cached of the surface.
		cairo_surface_mark_dirty(surface);
		std::vector<unsigned char> bytes;
		(void)cairo_surface_write_to_png_stream(surface, &AppendBytes, &bytes);
		cairo_surface_destroy(surface);
		return bytes;
	}();
	return sBytes;
}

std::filesystem::path OutputPath(const char* inName)
{
	return std::filesystem::temp_directory_path() / inName;
}

void BM_PluginPictureRounds(benchmark::State& ioState)
{
	std::vector<unsigned char> png = PNGBytes();
	const std::string path = OutputPath("qz_bench_plugin_picture.png").string();
	for (auto _ : ioState) {
		for (int i = 0; i < kRounds; ++i) {
			UnicodeParamBlock block;
			// Zeroed in every round, so that a picture 617 did not set is still null at the check
			// below, and so that the codec name, copied without its terminator, ends at a zero
			// unit.
			std::memset(&block, 0, sizeof block);
			block.pointer1 = png.data();
			block.classic.long1 = int32_t(png.size());
			(void)PluginCallbackUnicode(617, &block);
			if (!block.picture) {
				ioState.SkipWithError("617 made no picture");
				return;
			}
			for (const char* codec = "image/png"; *codec; ++codec)
				block.uniText2[codec - "image/png"] = uint16_t(*codec);
			(void)FillInlineString(block.uniString, VString(path.c_str()));
			(void)PluginCallbackUnicode(668, &block);
			ReleaseInlineString(block.uniString);
			// The field that carried the PNG's length into 617 is read here as the outcome of 668,
			// with 0 taken as success.
			if (block.classic.long1 != 0) {
				ioState.SkipWithError("668 wrote no file");
				return;
			}
			(void)PluginCallbackUnicode(620, &block);
		}
	}
	std::filesystem::remove(path);
}
// One iteration already holds all 10,000 rounds, so the reported time is that of the whole batch,
// as in the PIL benchmark below.
BENCHMARK(BM_PluginPictureRounds)->Unit(benchmark::kMillisecond)->Iterations(1);

// The python3 that has PIL is the system's.
void BM_PilPictureRounds(benchmark::State& ioState)
{
	const std::filesystem::path input = OutputPath("qz_bench_plugin_picture_in.png");
	std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(PNGBytes().data()), std::streamsize(PNGBytes().size()));
	const std::filesystem::path output = OutputPath("qz_bench_plugin_picture_pil.png");
	const std::filesystem::path program = OutputPath("qz_bench_plugin_pictures.py");
	// kRounds is written into the script, so both sides do the same number of rounds. Imports and
	// reading the input come before the clock starts. Image.open alone reads little more than the
	// header; it is save that makes PIL decode the pixels.
	std::ofstream(program, std::ios::binary) << "import io, time\n"
												"from PIL import Image\n"
												"data = open('"
											 << input.string() << "', 'rb').read()\n"
																	"start = time.perf_counter()\n"
																	"for _ in range("
											 << kRounds << "):\n"
														   "    Image.open(io.BytesIO(data)).save('"
											 << output.string() << "', 'PNG')\n"
																	"print(time.perf_counter() - start)\n";
	qzbench::RunTimedCommand(ioState, "/usr/bin/python3 '" + program.string() + "'", "python3-pil");
	std::filesystem::remove(output);
}
BENCHMARK(BM_PilPictureRounds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
