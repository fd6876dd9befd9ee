#pragma once

// Picture parsers: the image kind of a Mac file type, and the walk of a PICT picture's opcodes
// (version 2) over a stream, with the opcode data lengths the picture player uses.

#include "oldtoolkit/base/VByteStream.h"

#include <cstdint>
#include <memory>

namespace oldulmo {

// Image kinds of the older toolkit's picture data.
enum : int32_t {
	kImageKindNone = 0,
	kImageKindPict = 1,
	kImageKindEmf = 2,
	kImageKindWmf = 3,
	kImageKindDxf = 4,
	kImageKindEpsf = 5,
	kImageKindBmp = 100,
	kImageKindGif = 101,
	kImageKindPcx = 102,
	kImageKindJpeg = 103,
	kImageKindTiff = 104,
	kImageKindQuickTime = 105,
	kImageKindPng = 107,
};

// The kind of a four-character Mac file type ('PICT' 1 ... 'PNG ' 107), 0 for any other.
int32_t ImageKindFromFileType(uint32_t inFileType);

class VImageParser : public VObject {
public:
	VImageParser(VStream* inStream, bool inExpectsFileHeader)
		: stream(inStream)
		, expectsFileHeader(inExpectsFileHeader)
	{}
	virtual VError16 Open() = 0;
	virtual void Close() = 0;

	VStream* stream; // not owned
	bool expectsFileHeader;
};

class VPictParser : public VImageParser {
public:
	using VImageParser::VImageParser;
	~VPictParser() override { Close(); }

	// 202 when already open, else the stream's opening error, else 0.
	VError16 Open() override;
	void Close() override;
	// The offset of the opcode's next occurrence, the stream left after its word; -1 when the
	// walk ends first (end of data or picture, an opcode without length, a skip past the end).
	int32_t FindOpcode(uint16_t inOpcode);
	bool ContainsAnyOpcode(const uint16_t* inOpcodes, int16_t inCount);
	int32_t GetPictSize() const { return pictSize; }

private:
	// Moves to the first opcode when the stream is at its start.
	void MoveToFirstOpcode(bool inAlways);
	// Walks from the stream's position to the first opcode the test accepts.
	template <class Test>
	int32_t Walk(Test inWanted);

	int32_t pictSize = -1;
};

// The parser of a kind: a PICT parser for kind 1, null for the others (their signatures are
// not read).
std::unique_ptr<VImageParser> CreateImageParser(int32_t inKind, VStream* inStream, bool inExpectsFileHeader);

} // namespace oldulmo
