#pragma once

// Values read from and written to bytes at any alignment (records, stored blocks), in the
// machine's byte order.

#include <cstring>
#include <type_traits>

namespace ulmo {

template <class T>
T ReadUnaligned(const void* inBytes)
{
	static_assert(std::is_trivially_copyable_v<T>);
	T value;
	std::memcpy(&value, inBytes, sizeof(T));
	return value;
}

template <class T>
void WriteUnaligned(void* outBytes, T inValue)
{
	static_assert(std::is_trivially_copyable_v<T>);
	std::memcpy(outBytes, &inValue, sizeof(T));
}

} // namespace ulmo
