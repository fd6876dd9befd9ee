/*
 * Maps Mac file types to image kinds and searches the opcodes of a PICT picture for given ones. A
 * parser must be opened first, which records the picture's size and sets big-endian reading; the
 * size also serves as the open flag. Both searches share one walk over the stream's data, which
 * steps from opcode to opcode by data length and moves the stream only on a hit. One search goes
 * on from the current position, the other starts again at the first opcode.
 */
#include "oldtoolkit/graphics/VPictParser.h"

#include "platform/emulation/PictOpcodes.h"

namespace oldulmo {

namespace {

constexpr uint16_t kEndOfPicture = 0x00FF;
constexpr int32_t kFileHeaderSize = 512;
constexpr int32_t kPictureHeaderSize = 10; // size word and frame

// The first character lands in the top byte: "PICT" becomes 0x50494354.
constexpr uint32_t FourChars(const char (&inCode)[5]) { return (uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint8_t(inCode[3]); }

} // namespace

int32_t ImageKindFromFileType(uint32_t inFileType)
{
	static constexpr struct {
		uint32_t type;
		int32_t kind;
	} kKinds[] = {
		{ FourChars("PICT"), kImageKindPict }, { FourChars("EMF "), kImageKindEmf }, { FourChars("WMF "), kImageKindWmf },
		{ FourChars("DXF "), kImageKindDxf }, { FourChars("EPSF"), kImageKindEpsf }, { FourChars("BMP "), kImageKindBmp },
		{ FourChars("GIF "), kImageKindGif }, { FourChars("PCX "), kImageKindPcx }, { FourChars("JPEG"), kImageKindJpeg },
		{ FourChars("TIFF"), kImageKindTiff }, { FourChars("QTIM"), kImageKindQuickTime }, { FourChars("PNG "), kImageKindPng },
	};
	for (const auto& entry : kKinds)
		if (entry.type == inFileType)
			return entry.kind;
	return kImageKindNone;
}

VError16 VPictParser::Open()
{
	if (pictSize >= 0)
		return kStreamAlreadyOpen;
	if (!stream)
		return kStreamClosed;
	if (const VError16 error = stream->OpenReading())
		return error;
	pictSize = stream->GetSize();
	// The picture's values are most significant byte first.
	stream->SetByteOrder(kByteOrderUnchanged, kByteOrderBig);
	return 0;
}

void VPictParser::Close()
{
	// The destructor calls this too, so a parser that was never opened or is already closed must
	// pass through.
	if (pictSize < 0)
		return;
	stream->CloseReading();
	pictSize = -1;
}

void VPictParser::MoveToFirstOpcode(bool inAlways)
{
	// The first opcode is at offset 522 with a file header and at 10 without.
	if (inAlways || stream->GetPos() == 0)
		stream->SetPos(expectsFileHeader ? kFileHeaderSize + kPictureHeaderSize : kPictureHeaderSize);
}

template <class Test>
int32_t VPictParser::Walk(Test inWanted)
{
	// The opcodes in place, read as the picture player reads them; the stream follows.
	const int32_t start = stream->GetPos();
	const uint8_t* data = stream->GetReadData();
	if (start < 0 || !data)
		return -1;
	PictReader reader(data, size_t(stream->GetAvailable()));
	for (;;) {
		if (!reader.Has(2))
			return -1;
		const size_t at = reader.Position();
		const uint16_t opcode = reader.Word();
		// Tested before the end check, so the end opcode itself can be searched for. With a start
		// of 10 and the reader at 24, the result is 34 and the stream is left at 36, before the
		// opcode's data; a caller must get past that data before searching on.
		if (inWanted(opcode)) {
			stream->SetPos(start + int32_t(reader.Position()));
			return start + int32_t(at);
		}
		if (opcode == kEndOfPicture)
			return -1;
		const int32_t length = PictOpcodeDataLength(reader, opcode);
		if (length < 0)
			return -1;
		reader.Skip(size_t(length));
		if (reader.Failed())
			return -1;
	}
}

int32_t VPictParser::FindOpcode(uint16_t inOpcode)
{
	if (pictSize < 0)
		return -1;
	MoveToFirstOpcode(false);
	return Walk([inOpcode](uint16_t opcode) { return opcode == inOpcode; });
}

bool VPictParser::ContainsAnyOpcode(const uint16_t* inOpcodes, int16_t inCount)
{
	if (pictSize < 0 || !inOpcodes || inCount <= 0)
		return false;
	// Always rewinds, so the answer covers the whole picture, but an earlier FindOpcode position
	// is lost.
	MoveToFirstOpcode(true);
	return Walk([&](uint16_t opcode) {
		for (int16_t i = 0; i < inCount; ++i)
			if (inOpcodes[i] == opcode)
				return true;
		return false;
	}) >= 0;
}

std::unique_ptr<VImageParser> CreateImageParser(int32_t inKind, VStream* inStream, bool inExpectsFileHeader)
{
	if (inKind == kImageKindPict)
		return std::make_unique<VPictParser>(inStream, inExpectsFileHeader);
	return nullptr;
}

} // namespace oldulmo
