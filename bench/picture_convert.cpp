// A picture converted as 1002 converts it: a 4,000 by 3,000 photograph-like PNG file (RGB) read,
// decoded and encoded as JPEG at quality 0.8, against Pillow opening the same file and saving
// it as JPEG at quality 80 (timed inside Python). Target: within 1.3x.

#include "PythonTiming.h"

#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kWidth = 4000, kHeight = 3000;

// Smooth light and shade with fine texture, as a photograph has, written once as PNG.
const std::filesystem::path& PhotoFile()
{
	static const std::filesystem::path sPath = [] {
		const std::filesystem::path path = std::filesystem::temp_directory_path() / "qz_bench_photo.png";
		VRefPtr<VImage> image = VImage::Create(kWidth, kHeight);
		uint32_t noise = 12345;
		for (sLONG y = 0; y < kHeight; ++y) {
			auto* row = reinterpret_cast<uint32_t*>(image->GetData() + y * image->GetStride());
			for (sLONG x = 0; x < kWidth; ++x) {
				noise = noise * 1103515245u + 12345u;
				const int grain = int((noise >> 16) & 15) - 8;
				const double light = 0.5 + 0.5 * std::sin(x / 310.0) * std::cos(y / 270.0);
				const auto channel = [&](double inBase) { return uint32_t(std::clamp(int(inBase * light + grain), 0, 255)); };
				row[x] = 0xFF000000u | channel(230) << 16 | channel(180 + 40 * std::sin(y / 90.0)) << 8 | channel(120 + 60 * std::cos(x / 150.0));
			}
		}
		image->MarkDirty();
		std::vector<uBYTE> png;
		if (VPictureCodec::GetPNGCodec().Encode(*image, png) == VE_OK)
			std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
		// Without an alpha channel, as a photograph's file is (and JPEG takes).
		const std::string command = "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + path.string() + "').convert('RGB').save('" + path.string() + "')\"";
		if (std::system(command.c_str()) != 0)
			std::filesystem::remove(path);
		return path;
	}();
	return sPath;
}

void PhotoConvertedToJPEG(benchmark::State& ioState)
{
	const std::filesystem::path& path = PhotoFile();
	for (auto _ : ioState) {
		std::ifstream in(path, std::ios::binary);
		const std::vector<uBYTE> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
		VPicture picture;
		picture.EncapsulateBlob(bytes.data(), bytes.size());
		std::vector<uBYTE> jpeg;
		if (picture.EncodeWith(VPictureCodec::GetJPEGCodec(), jpeg, 0.8) != VE_OK || jpeg.empty())
			ioState.SkipWithError("not converted");
		benchmark::DoNotOptimize(jpeg.data());
	}
}
BENCHMARK(PhotoConvertedToJPEG)->Unit(benchmark::kMillisecond);

// The system's Python, which has Pillow (python3-pil).
void PhotoConvertedByPillow(benchmark::State& ioState)
{
	const std::filesystem::path program = std::filesystem::temp_directory_path() / "qz_bench_picture_convert.py";
	std::ofstream(program, std::ios::binary) << "import io, time\nfrom PIL import Image\n"
												"t = time.perf_counter()\n"
												"im = Image.open('" + PhotoFile().string() + "')\n"
												"out = io.BytesIO()\nim.save(out, 'JPEG', quality=80)\n"
												"print(time.perf_counter() - t)\n";
	qzbench::RunTimedCommand(ioState, "/usr/bin/python3 '" + program.string() + "'", "Pillow");
}
BENCHMARK(PhotoConvertedByPillow)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
