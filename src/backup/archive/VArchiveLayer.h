#pragma once

// What the transforming layers of the archive stack share: the stream below them (not
// owned), opened with them, and no size or position of their own.

#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

namespace ulmo {

class VArchiveLayer : public VStream {
public:
	explicit VArchiveLayer(VStream* inInner)
		: fInner(inInner)
	{}
	// A layer destroyed while reading closes the stream below it.
	~VArchiveLayer() override
	{
		if (IsReading() && fInner)
			(void)fInner->CloseReading();
	}
	VStream* GetInner() const { return fInner; }

protected:
	// Opens the stream below unless it already is (VE_STREAM_NO_SOURCE without one).
	[[nodiscard]] VError OpenInner(bool inWriting)
	{
		if (!fInner)
			return VE_STREAM_NO_SOURCE;
		if (inWriting)
			return fInner->IsWriting() ? VE_OK : fInner->OpenWriting();
		return fInner->IsReading() ? VE_OK : fInner->OpenReading();
	}
	[[nodiscard]] VError DoSetSize(sLONG8) override { return VE_UNIMPLEMENTED; }
	[[nodiscard]] VError DoSetPos(sLONG8) override { return VE_UNIMPLEMENTED; }

	VStream* fInner;
};

} // namespace ulmo
