#pragma once

// The chunk and group IDs of report files, and the walk over the chunks of a group that every
// reader of them makes.

#include "printing/iff/CIFF_File.h"

#include <functional>

namespace qrchunks {

constexpr int32_t kREPT = MakeIFFID("REPT");
constexpr int32_t kCol = MakeIFFID("Col ");
constexpr int32_t kBrek = MakeIFFID("Brek");
constexpr int32_t kHead = MakeIFFID("Head");
constexpr int32_t kFutr = MakeIFFID("Futr");
constexpr int32_t kVers = MakeIFFID("Vers");
constexpr int32_t kStVr = MakeIFFID("StVr");
constexpr int32_t kMrgn = MakeIFFID("Mrgn");
constexpr int32_t kInfo = MakeIFFID("Info");
constexpr int32_t kSort = MakeIFFID("Sort");
constexpr int32_t kOutp = MakeIFFID("Outp");
constexpr int32_t kPRNT = MakeIFFID("PRNT");
constexpr int32_t kHeit = MakeIFFID("Heit");
constexpr int32_t kStrs = MakeIFFID("Strs");
constexpr int32_t kPICT = MakeIFFID("PICT");
constexpr int32_t kFont = MakeIFFID("Font");
constexpr int32_t kTfon = MakeIFFID("Tfon");
constexpr int32_t kLfon = MakeIFFID("Lfon");
constexpr int32_t kFild = MakeIFFID("Fild");
constexpr int32_t kFrml = MakeIFFID("Frml");
constexpr int32_t kTBrd = MakeIFFID("TBrd");
constexpr int32_t kBrdr = MakeIFFID("Brdr");

// Opens the group just found, hands each chunk's ID to inChunk until the group ends (0) or
// inChunk or the stream answers an error, and closes the group. With inDispatch, the groups
// inside go to the file's handlers and inChunk gets their results as IDs of 0.
inline int32_t ReadGroup(CIFF_File& ioFile, bool inDispatch, const std::function<int32_t(int32_t)>& inChunk)
{
	IFFContext group;
	int32_t err = ioFile.OpenReadGroup(group);
	while (err == 0) {
		const int32_t id = inDispatch ? ioFile.NextChunkDispatch() : ioFile.NextChunk();
		if (id < 0) {
			err = id == kIFFEndOfContext ? 0 : id;
			break;
		}
		err = inChunk(id);
	}
	ioFile.CloseReadGroup();
	return err;
}

// The bytes of the current chunk not read yet.
inline int32_t BytesLeft(const CIFF_File& inFile)
{
	const IFFContext* context = inFile.GetCurrentContext();
	return context ? IFFChunkBytesLeft(*context) : 0;
}

} // namespace qrchunks
