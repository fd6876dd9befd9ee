#pragma once

// A stream over another that writes its bytes in frames of K = 3R + 1 pieces of 2,048 bytes,
// consecutive pieces stored R positions apart, so that damage to neighbouring bytes of the
// medium falls on pieces far apart in the stream. Reading puts the pieces back in order.

#include "backup/archive/VArchiveLayer.h"

#include <cstdint>
#include <vector>

namespace ulmo {

class VInterlacingStream : public VArchiveLayer {
public:
	static constexpr int32_t kPieceSize = 2048;
	static constexpr int32_t kFrameHeaderSize = 12;

	VInterlacingStream(VStream* inInner, sLONG inRatio);

	int32_t GetPiecesPerFrame() const { return fPieces; }
	// The position of the piece that follows the one at inPosition.
	static int32_t NextPosition(int32_t inPosition, int32_t inRatio, int32_t inPieces);

protected:
	[[nodiscard]] VError DoOpenReading() override;
	[[nodiscard]] VError DoOpenWriting() override;
	[[nodiscard]] VError DoCloseReading() override;
	[[nodiscard]] VError DoCloseWriting(bool inFlush) override;
	[[nodiscard]] VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoFlush() override;

private:
	[[nodiscard]] VError StorePiece(bool inForced);
	[[nodiscard]] VError ReadFrame();
	void AllocateBuffers();

	int32_t fRatio;
	int32_t fPieces;
	int32_t fPosition = 0;
	uint32_t fFramesWritten = 0;
	// Writing: pieces stored in the frame. Reading: the frame's byte count.
	int32_t fFrameCount = 0;
	std::vector<uint8_t> fFrame;
	std::vector<uint8_t> fOrdered;
	std::vector<uint8_t> fPiece;
	// Writing: bytes in the piece buffer. Reading: bytes of the frame handed out.
	int32_t fFill = 0;
	// The bytes of the last piece stored in the frame being written.
	int32_t fLastPieceFill = 0;
	VError fLastError = VE_OK;
};

} // namespace ulmo
