// The older forms' list box style chunks from untrusted bytes, in either byte order: the
// format, font and background colour readers and the strings they read never crash, never
// read past their chunk, answer 0 or a stream error, and allocate nothing from a length read.
#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "printing/iff/IFFChunkStream.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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
	if (size == 0 || size > (1 << 16))
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	// The first byte picks the byte order of the FORM around the bytes; the rest are chunks.
	bool big = data[0] & 1;
	uint32_t body = uint32_t(size - 1 + 4);
	uint8_t header[12];
	const uint32_t words[3] = { uint32_t(kIFF_FORM), body, uint32_t(MakeIFFID("LBOX")) };
	for (int w = 0; w < 3; ++w)
		for (int i = 0; i < 4; ++i)
			header[w * 4 + i] = big ? uint8_t(words[w] >> (8 * (3 - i))) : uint8_t(words[w] >> (8 * i));
	MemHandle h = NewMemHandle(int32_t(12 + size - 1));
	if (!h)
		return 0;
	std::memcpy(*h, header, 12);
	std::memcpy(*h + 12, data + 1, size - 1);
	IFFContext root, group;
	if (OpenIFFOnHandle(h, 0, false, root) == 0 && IFFNextChunk(root) == kIFF_FORM && OpenReadGroup(root, group) == 0) {
		for (int32_t id = IFFNextChunk(group); id > 0; id = IFFNextChunk(group)) {
			int32_t left = IFFChunkBytesLeft(group);
			int32_t err = ReadStyleChunk(id, group);
			if (err > 0 || err < kIFFBadIFF)
				__builtin_trap(); // not an answer of the stream
			if (IFFChunkBytesLeft(group) < 0 || IFFChunkBytesLeft(group) > left)
				__builtin_trap(); // a reader went past its chunk
		}
		CloseReadGroup(group);
	}
	(void)CloseIFF(root);
	DisposeMemHandle(h);
	return 0;
}
