/*
 * Cuts the written bytes into pieces and scatters them over a frame that goes to the inner stream
 * whole, behind a header with its number and byte count. Reading fetches a whole frame and lines
 * its pieces up again before serving bytes. Both directions walk the same positions through
 * NextPosition, so the reader needs the ratio used for writing. A failed frame write or read,
 * other than an end of stream, is kept in fLastError and fails later calls until the stream is
 * opened again.
 */
#include "backup/archive/VInterlacingStream.h"

#include "backup/archive/ArchiveFormat.h"

#include <algorithm>
#include <cstring>

namespace ulmo {

using namespace archive;

// R and 3R + 1 share no factor, so steps of R reach each position once before returning to the
// start.
VInterlacingStream::VInterlacingStream(VStream* inInner, sLONG inRatio)
	: VArchiveLayer(inInner)
	, fRatio(std::max<sLONG>(inRatio, 1))
	, fPieces(3 * std::max<sLONG>(inRatio, 1) + 1)
{}

int32_t VInterlacingStream::NextPosition(int32_t inPosition, int32_t inRatio, int32_t inPieces)
{
	// For ratio 2 and 7 pieces the order is 0, 2, 4, 6, 1, 3, 5. The step after that gives 7,
	// outside the frame, but by then the frame is complete and neither side uses it.
	const int32_t next = inPosition + inRatio;
	return next <= inPieces ? next : next - inPieces;
}

void VInterlacingStream::AllocateBuffers()
{
	const size_t frameSize = size_t(fPieces) * size_t(kPieceSize);
	fFrame.assign(frameSize, 0);
	fOrdered.assign(frameSize, 0);
	fPiece.assign(size_t(kPieceSize), 0);
	fPosition = 0;
	fFrameCount = 0;
	fFill = 0;
	fLastError = VE_OK;
}

VError VInterlacingStream::DoOpenWriting()
{
	AllocateBuffers();
	fFramesWritten = 0;
	return OpenInner(true);
}

VError VInterlacingStream::DoOpenReading()
{
	AllocateBuffers();
	return OpenInner(false);
}

VError VInterlacingStream::DoCloseWriting(bool inFlush)
{
	VError err = inFlush ? DoFlush() : VE_OK;
	VError closed = fInner ? fInner->CloseWriting(inFlush) : VE_OK;
	std::vector<uint8_t>().swap(fFrame);
	std::vector<uint8_t>().swap(fOrdered);
	std::vector<uint8_t>().swap(fPiece);
	return err != VE_OK ? err : closed;
}

VError VInterlacingStream::DoCloseReading()
{
	std::vector<uint8_t>().swap(fFrame);
	std::vector<uint8_t>().swap(fOrdered);
	std::vector<uint8_t>().swap(fPiece);
	return fInner ? fInner->CloseReading() : VE_OK;
}

VError VInterlacingStream::StorePiece(bool inForced)
{
	if (!inForced && fFill < kPieceSize)
		return VE_OK;
	if (inForced && fFill == 0 && fFrameCount == 0)
		return VE_OK;
	// Stays at a whole piece when a forced call finds the piece buffer empty, since the last piece
	// stored was then full.
	int32_t lastFill = kPieceSize;
	if (fFill > 0) {
		std::memcpy(fFrame.data() + size_t(fPosition) * kPieceSize, fPiece.data(), size_t(fFill));
		++fFrameCount;
		lastFill = fFill;
	}
	// The byte count covers the pieces before the last one stored and that one's bytes.
	fLastPieceFill = lastFill;
	if (fFrameCount == fPieces || inForced) {
		++fFramesWritten;
		// 5,000 bytes and a flush make three pieces, the last of 904 bytes, so the count is 2 *
		// 2,048 + 904 = 5,000.
		const sLONG count = sLONG((fFrameCount - 1) * kPieceSize + fLastPieceFill);
		fInner->PutLong(sLONG(kInterlaceTag));
		fInner->PutLong(sLONG(fFramesWritten));
		fInner->PutLong(count);
		// A short frame is written at full size, because the reader fetches frames of one fixed
		// size. Clearing it afterwards keeps old pieces out of a later short frame.
		VError err = fInner->PutData(fFrame.data(), fFrame.size());
		std::fill(fFrame.begin(), fFrame.end(), 0);
		fPosition = 0;
		fFrameCount = 0;
		fFill = 0;
		return err;
	}
	fPosition = NextPosition(fPosition, fRatio, fPieces);
	fFill = 0;
	return VE_OK;
}

VError VInterlacingStream::DoPutData(const void* inBuffer, VSize inCount, sLONG8)
{
	if (fLastError != VE_OK)
		return fLastError;
	const uint8_t* bytes = static_cast<const uint8_t*>(inBuffer);
	while (inCount > 0) {
		const VSize taken = std::min(inCount, VSize(kPieceSize - fFill));
		std::memcpy(fPiece.data() + fFill, bytes, taken);
		fFill += int32_t(taken);
		bytes += taken;
		inCount -= taken;
		if ((fLastError = StorePiece(false)) != VE_OK)
			return fLastError;
	}
	return VE_OK;
}

VError VInterlacingStream::DoFlush()
{
	if (fLastError != VE_OK)
		return fLastError;
	fLastError = StorePiece(true);
	return fLastError != VE_OK ? fLastError : fInner->Flush();
}

VError VInterlacingStream::ReadFrame()
{
	uint8_t header[kFrameHeaderSize];
	VError err = ReadWhole(*fInner, header, sizeof(header));
	if (err != VE_OK)
		return err;
	const int32_t count = int32_t(LoadLE32(header + 8));
	// The bound on the count also keeps the loop below within the frame's pieces.
	if (!IsTag(LoadLE32(header), kInterlaceTag) || count < 0 || size_t(count) > fFrame.size())
		return VE_UNEXPECTED_ARCHIVE_DATA;
	err = ReadWhole(*fInner, fFrame.data(), fFrame.size());
	if (err != VE_OK)
		return err == VE_STREAM_EOF ? VE_UNEXPECTED_ARCHIVE_DATA : err;
	int32_t position = 0;
	for (int32_t i = 0; i * kPieceSize < count; ++i) {
		std::memcpy(fOrdered.data() + size_t(i) * kPieceSize, fFrame.data() + size_t(position) * kPieceSize, size_t(kPieceSize));
		position = NextPosition(position, fRatio, fPieces);
	}
	// fFrame now holds the bytes in stream order; what lies past the count may be left from an
	// earlier frame and is not handed out.
	fFrame.swap(fOrdered);
	fFrameCount = count;
	fFill = 0;
	return VE_OK;
}

VError VInterlacingStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8)
{
	uint8_t* out = static_cast<uint8_t*>(outBuffer);
	const VSize wanted = *ioCount;
	VSize given = 0;
	VError err = fLastError;
	while (given < wanted && err == VE_OK) {
		if (fFill < fFrameCount) {
			const VSize taken = std::min(wanted - given, VSize(fFrameCount - fFill));
			std::memcpy(out + given, fFrame.data() + fFill, taken);
			fFill += int32_t(taken);
			given += taken;
			continue;
		}
		// The end of stream is not kept, so a later call tries the inner stream again.
		err = ReadFrame();
		if (err != VE_OK && err != VE_STREAM_EOF)
			fLastError = err;
	}
	*ioCount = given;
	return err;
}

} // namespace ulmo
