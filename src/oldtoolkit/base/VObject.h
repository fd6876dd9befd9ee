#pragma once

// The root of the older toolkit's classes: reading and writing through its streams, and the
// handle and block forms of both.

#include "oldtoolkit/base/VMemoryMgr.h"

#include <cstdint>

namespace oldulmo {

class VStream;

// Results of the older toolkit: 0 success, the stream codes 200 to 218, -2 not supported.
using VError16 = int16_t;
inline constexpr VError16 kNotSupported = -2;

class VObject {
public:
	VObject() = default;
	virtual ~VObject() = default;

	virtual VError16 ReadFromStream(VStream& ioStream, int32_t inParameter = 0);
	virtual VError16 WriteToStream(VStream& ioStream, int32_t inParameter = 0) const;
	// Through a handle stream opened for reading: ReadFromStream's error, else the closing's.
	virtual VError16 LoadFromHandle(VHandle inHandle, int32_t inParameter = 0);
	// Through a handle stream opened for writing into the handle (resized to what was written).
	virtual VError16 SaveToHandle(VHandle inHandle, int32_t inParameter = 0) const;
	virtual VError16 LoadFromPtr(const void* inData, int32_t inSize, int32_t inParameter = 0);
	virtual int32_t GetExtraInfo(int32_t& outValue) const;

protected:
	VObject(const VObject&) = default;
	VObject& operator=(const VObject&) = default;
};

} // namespace oldulmo
