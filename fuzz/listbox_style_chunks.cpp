// The older forms' list box style chunks from untrusted bytes, in either byte order: the
// format, font and background colour readers and the strings they read never crash, never
// read past their chunk, answer 0 or a stream error, and allocate nothing from a length read.
#include "FormChunks.h"
#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int32_t kFormatChunk = MakeIFFID("FRMT");
constexpr int32_t kFontChunk = MakeIFFID("FONT");
constexpr int32_t kColorChunk = MakeIFFID("BCOL");
constexpr int32_t kStringChunk = MakeIFFID("STR ");

int32_t ReadStyleChunk(int32_t inID, IFFContext& ioGroup)
{
	if (inID == kFormatChunk) {
		VGridFormat format;
		return format.ReadLegacy(ioGroup);
	}
	if (inID == kFontChunk) {
		VGridFont font;
		return font.ReadLegacy(ioGroup);
	}
	if (inID == kColorChunk) {
		VGridColor color;
		return color.ReadLegacy(ioGroup);
	}
	if (inID == kStringChunk) {
		ulmo::VString text;
		int32_t err = 0;
		while (err == 0 && IFFChunkBytesLeft(ioGroup) > 0)
			err = IFFReadString(ioGroup, text);
		return err;
	}
	return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	ReadFormChunks(data, size, MakeIFFID("LBOX"), ReadStyleChunk);
	return 0;
}
