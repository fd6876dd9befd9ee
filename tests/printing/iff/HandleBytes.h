#pragma once

// A memory handle holding given bytes for the IFF stream tests, disposed of with the object.

#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace ifftest {

struct Handle {
	explicit Handle(const std::vector<uint8_t>& inBytes = {})
		: fHandle(NewMemHandle(int32_t(inBytes.size())))
	{
		if (!inBytes.empty())
			std::memcpy(*fHandle, inBytes.data(), inBytes.size());
	}
	Handle(Handle&& ioOther) noexcept
		: fHandle(std::exchange(ioOther.fHandle, nullptr))
	{
	}
	Handle(const Handle&) = delete;
	Handle& operator=(const Handle&) = delete;
	~Handle()
	{
		if (fHandle)
			DisposeMemHandle(fHandle);
	}
	std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(*fHandle, *fHandle + GetMemHandleSize(fHandle)); }
	MemHandle fHandle;
};

} // namespace ifftest
