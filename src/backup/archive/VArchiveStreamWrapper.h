#pragma once

// The archive on disk: the writer and the reader over the stack of layers that the archive's
// settings choose (compression, parity groups, interlacing), cut into segment files.

#include "backup/archive/VArchiveStream.h"
#include "backup/archive/VArchiveUnStream.h"

#include <memory>
#include <vector>

namespace ulmo {

class VArchiveCutter;

// The layers from the top (the archive's own stream) down to the cutter, which comes last.
class VArchiveStack {
public:
	// The largest group of parity blocks and the largest interlacing ratio a stack is built
	// with: the buffers of a layer are sized from them, so an archive's header is not trusted
	// beyond.
	static constexpr sLONG kMaxRedundancy = 1024;
	static constexpr sLONG kMaxInterlacing = 1024;
	static bool AreLayersValid(sLONG inRedundancy, sLONG inInterlacing)
	{
		return inRedundancy >= 0 && inRedundancy <= kMaxRedundancy && inInterlacing >= 0 && inInterlacing <= kMaxInterlacing;
	}

	VArchiveStack() = default;
	VArchiveStack(const VArchiveStack&) = delete;
	VArchiveStack& operator=(const VArchiveStack&) = delete;
	~VArchiveStack();

	// The layers the settings ask for over the cutter; the cutter is owned.
	void Build(std::unique_ptr<VArchiveCutter> inCutter, sLONG inCompression, sLONG inRedundancy, sLONG inInterlacing);
	VStream* GetTop() const;
	VArchiveCutter* GetCutter() const { return fCutter; }
	bool IsEmpty() const { return fLayers.empty(); }

private:
	std::vector<std::unique_ptr<VStream>> fLayers; // bottom first
	VArchiveCutter* fCutter = nullptr;
};

class VArchiveStreamWrapper : public VArchiveStream {
public:
	void SetCompression(sLONG inMethod) { fCompression = inMethod; }
	void SetRedundancy(sLONG inBlocks) { fRedundancy = inBlocks; }
	void SetInterlacing(sLONG inRatio) { fInterlacing = inRatio; }
	// 0: one segment of any size; else more than the header's 20 bytes.
	void SetSegmentSize(sLONG8 inBytes) { fSegmentSize = inBytes; }

	[[nodiscard]] VError Proceed() override;

private:
	sLONG fCompression = 0;
	sLONG fRedundancy = 0;
	sLONG fInterlacing = 0;
	sLONG8 fSegmentSize = 0;
	VArchiveStack fStack;
};

class VArchiveUnStreamWrapper : public VArchiveUnStream {
public:
	~VArchiveUnStreamWrapper() override;

	[[nodiscard]] VError Proceed() override;
	[[nodiscard]] VError ReadCatalog() override;
	[[nodiscard]] VError ExtractFiles() override;

	// The settings the first segment's header gave (valid after ReadCatalog).
	sLONG GetCompression() const { return fCompression; }
	sLONG GetRedundancy() const { return fRedundancy; }
	sLONG GetInterlacing() const { return fInterlacing; }

private:
	[[nodiscard]] VError BuildStack();

	VArchiveStack fStack;
	sLONG fCompression = 0;
	sLONG fRedundancy = 0;
	sLONG fInterlacing = 0;
};

} // namespace ulmo
