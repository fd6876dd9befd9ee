#pragma once

// The bottom of the archive stack: a stream that writes a 20-byte header at the start of the
// first segment file and spreads the bytes over numbered segment files of a maximum size
// (NAME, NAME.1, NAME.2 ... in one folder). Reading takes the settings from that header and
// the segment size from the first file's size.

#include "platform/base/VFilePath.h"
#include "platform/base/VStream.h"

#include <cstdint>
#include <memory>

namespace ulmo {

class VFileStream;

class VArchiveCutter : public VStream {
public:
	static constexpr int32_t kHeaderSize = 20;
	static constexpr VSize kWriteBufferSize = 6291456;

	VArchiveCutter(const VFilePath& inFolder, const VString& inBaseName);
	~VArchiveCutter() override;

	void SetCompression(sLONG inMethod) { fCompression = inMethod; }
	sLONG GetCompression() const { return fCompression; }
	void SetRedundancy(sLONG inBlocks) { fRedundancy = inBlocks; }
	sLONG GetRedundancy() const { return fRedundancy; }
	void SetInterlacing(sLONG inRatio) { fInterlacing = inRatio; }
	sLONG GetInterlacing() const { return fInterlacing; }
	void SetSegmentSize(sLONG8 inBytes) { fSegmentSize = inBytes; }
	sLONG8 GetSegmentSize() const { return fSegmentSize; }

	// Reads the settings from the first segment's header; false (settings unset) when it has
	// none. The cutter is left as it was found, open or closed.
	bool ReadHeader();
	// The path of segment N (0: the archive file itself).
	VFilePath GetSegmentPath(sLONG inNumber) const;

protected:
	[[nodiscard]] VError DoOpenReading() override;
	[[nodiscard]] VError DoOpenWriting() override;
	[[nodiscard]] VError DoCloseReading() override;
	[[nodiscard]] VError DoCloseWriting(bool inFlush) override;
	[[nodiscard]] VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override;
	// Reading: the bytes of every segment there is, less the header.
	sLONG8 DoGetSize() override;
	[[nodiscard]] VError DoSetSize(sLONG8 inSize) override;
	[[nodiscard]] VError DoFlush() override;

private:
	[[nodiscard]] VError OpenSegment(bool inWriting);
	[[nodiscard]] VError CloseSegment(bool inWriting);
	[[nodiscard]] VError NextSegment(bool inWriting);
	[[nodiscard]] VError ParseHeader();

	VFilePath fFolder;
	VString fBaseName;
	VString fSegmentName;
	std::unique_ptr<VFileStream> fSegment;
	sLONG8 fSegmentSize = 0;
	sLONG fNextSegment = 1;
	sLONG fCompression = 0;
	sLONG fRedundancy = 0;
	sLONG fInterlacing = 0;
	bool fHeaderRead = false;
};

} // namespace ulmo
