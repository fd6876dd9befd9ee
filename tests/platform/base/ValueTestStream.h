#pragma once

// A stream over a byte vector, for the value and bag tests.

#include "platform/base/VStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ulmo::testing {

class VectorStream : public VStream {
public:
	VectorStream() = default;
	explicit VectorStream(std::vector<uBYTE> inBytes)
		: fBytes(std::move(inBytes))
	{}

	std::vector<uBYTE>& Bytes() { return fBytes; }

protected:
	VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override
	{
		VSize pos = VSize(inPos);
		VSize n = pos < fBytes.size() ? std::min(*ioCount, fBytes.size() - pos) : 0;
		if (n)
			std::memcpy(outBuffer, fBytes.data() + pos, n);
		bool short_ = n < *ioCount;
		*ioCount = n;
		return short_ ? VE_STREAM_EOF : VE_OK;
	}
	VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override
	{
		VSize pos = VSize(inPos);
		if (fBytes.size() < pos + inCount)
			fBytes.resize(pos + inCount);
		std::memcpy(fBytes.data() + pos, inBuffer, inCount);
		return VE_OK;
	}
	sLONG8 DoGetSize() override { return sLONG8(fBytes.size()); }
	VError DoSetSize(sLONG8 inSize) override
	{
		fBytes.resize(VSize(inSize));
		return VE_OK;
	}

private:
	std::vector<uBYTE> fBytes;
};

// A stream that cannot tell its size, as a pipe or a socket.
class UnsizedVectorStream : public VectorStream {
public:
	using VectorStream::VectorStream;

protected:
	sLONG8 DoGetSize() override { return -1; }
};

} // namespace ulmo::testing
