// CIFF_File reading untrusted bytes from a memory stream: every group is opened and walked,
// every plain chunk read as longs and as a string. Nothing crashes, and the chunks the class
// finds over the stream are those the plain reader finds over a handle of the same bytes.
#include "printing/iff/CIFF_File.h"
#include "printing/iff/IFFChunkStream.h"

#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One entry per chunk found: its ID, its size and the status that ended each group.
using Trace = std::vector<int32_t>;

class TracingReader : public CIFF_File {
public:
	using CIFF_File::CIFF_File;
	int32_t HandleForm(IFFContext& ioContext) override { return Walk(ioContext); }
	int32_t HandleList(IFFContext& ioContext) override { return Walk(ioContext); }
	int32_t HandleCat(IFFContext& ioContext) override { return Walk(ioContext); }
	Trace fTrace;

private:
	int32_t Walk(IFFContext& ioContext)
	{
		if (fDepth > 64)
			return kIFFBadIFF;
		++fDepth;
		fTrace.push_back(ioContext.fChunkID);
		fTrace.push_back(ioContext.fChunkSize);
		IFFContext child;
		int32_t err = OpenReadGroup(child);
		const bool opened = err == 0;
		while (err == 0) {
			// 0: a group its handler walked.
			const int32_t id = NextChunkDispatch();
			if (id == 0)
				continue;
			if (id < 0) {
				err = id;
				break;
			}
			fTrace.push_back(id);
			fTrace.push_back(child.fChunkSize);
			uint8_t longs[12];
			(void)ReadLongs(longs, std::min<int32_t>(IFFChunkBytesLeft(child), sizeof(longs)));
			ulmo::VString text;
			(void)ReadString(text);
		}
		if (opened)
			CloseReadGroup();
		fTrace.push_back(err);
		--fDepth;
		return err == kIFFEndOfContext ? 0 : err;
	}
	int fDepth = 0;
};

int32_t WalkPlain(IFFContext& ioGroup, Trace& ioTrace, int inDepth)
{
	if (inDepth > 64)
		return kIFFBadIFF;
	ioTrace.push_back(ioGroup.fChunkID);
	ioTrace.push_back(ioGroup.fChunkSize);
	IFFContext child;
	int32_t err = IFFOpenReadGroup(ioGroup, child);
	const bool opened = err == 0;
	while (err == 0) {
		int32_t id = IFFNextChunk(child);
		if (id == kIFF_PROP)
			id = kIFFBadIFF;
		if (id <= 0) {
			child.fChunkID = id;
			err = id;
			break;
		}
		if (id == kIFF_FORM || id == kIFF_LIST || id == kIFF_CAT) {
			err = WalkPlain(child, ioTrace, inDepth + 1);
			child.fChunkID = err;
			continue;
		}
		ioTrace.push_back(id);
		ioTrace.push_back(child.fChunkSize);
		uint8_t longs[12];
		(void)IFFReadLongs(child, longs, std::min<int32_t>(IFFChunkBytesLeft(child), sizeof(longs)));
		int32_t header[2];
		if (IFFReadLongs(child, header, 8) == 0 && header[0] > 0 && header[0] <= IFFChunkBytesLeft(child)) {
			std::vector<uint8_t> skipped(static_cast<size_t>(header[0]));
			(void)IFFReadBytes(child, skipped.data(), header[0]);
		}
	}
	if (opened)
		IFFCloseReadGroup(child);
	ioTrace.push_back(err);
	return err == kIFFEndOfContext ? 0 : err;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	ulmo::VConstPtrStream stream(data, size);
	if (stream.OpenReading() != ulmo::VE_OK)
		return 0;
	TracingReader reader(&stream);
	const int32_t classResult = reader.ReadFile();
	if (reader.IsOpen() || reader.GetCurrentContext())
		__builtin_trap();

	MemHandle h = NewMemHandle(int32_t(size));
	if (!h)
		return 0;
	if (size)
		std::memcpy(*h, data, size);
	IFFContext root;
	Trace plain;
	int32_t plainResult = IFFOpenHandleRoot(h, 0, false, root);
	if (plainResult == 0) {
		plainResult = IFFNextChunk(root);
		if (plainResult == kIFF_FORM || plainResult == kIFF_LIST || plainResult == kIFF_CAT)
			plainResult = WalkPlain(root, plain, 0);
		plainResult = plainResult > 0 ? kIFFNotIFF : plainResult;
		(void)IFFCloseRoot(root);
	} else if (size == 0) {
		plainResult = kIFFIOError; // the class refuses an empty stream as an I/O error
	}
	DisposeMemHandle(h);
	if (plainResult != classResult || plain != reader.fTrace)
		__builtin_trap();
	return 0;
}
