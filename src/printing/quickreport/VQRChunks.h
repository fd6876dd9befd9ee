#pragma once

// The chunk and group IDs of report files, the walk over the chunks of a group that every
// reader of them makes, and the fields of older files' records.

#include "printing/iff/CIFF_File.h"
#include "runtime/text/MacText.h"

#include "platform/base/VString.h"

#include <algorithm>
#include <functional>
#include <string>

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

// --- The records of older report files: big-endian numbers, Mac-text Pascal strings.
inline uint16_t Big16(const uint8_t* inBytes)
{
	return uint16_t((inBytes[0] << 8) | inBytes[1]);
}

// The Pascal string at the offset of a field of that capacity, length byte included.
inline std::string PascalText(const uint8_t* inRecord, int32_t inOffset, int32_t inCapacity)
{
	const int32_t length = std::min<int32_t>(inRecord[inOffset], inCapacity - 1);
	ulmo::VString text;
	CopyMacTextToString(inRecord + inOffset + 1, length, text);
	return text.ToUTF8();
}

} // namespace qrchunks
