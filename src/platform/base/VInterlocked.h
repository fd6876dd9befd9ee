#pragma once

// Atomic operations on plain integers and pointers shared between tasks. Every operation
// is sequentially consistent; the variables must be naturally aligned.

#include "platform/base/VTypes.h"

namespace ulmo {

class VInterlocked {
public:
	// Each answers the new value.
	static sLONG Increment(sLONG* ioValue) { return __atomic_add_fetch(ioValue, 1, __ATOMIC_SEQ_CST); }
	static sLONG Decrement(sLONG* ioValue) { return __atomic_sub_fetch(ioValue, 1, __ATOMIC_SEQ_CST); }
	static sLONG Add(sLONG* ioValue, sLONG inAmount) { return __atomic_add_fetch(ioValue, inAmount, __ATOMIC_SEQ_CST); }
	static sLONG8 Increment(sLONG8* ioValue) { return __atomic_add_fetch(ioValue, 1, __ATOMIC_SEQ_CST); }
	static sLONG8 Decrement(sLONG8* ioValue) { return __atomic_sub_fetch(ioValue, 1, __ATOMIC_SEQ_CST); }
	static sLONG8 Add(sLONG8* ioValue, sLONG8 inAmount) { return __atomic_add_fetch(ioValue, inAmount, __ATOMIC_SEQ_CST); }

	static sLONG Get(const sLONG* inValue) { return __atomic_load_n(inValue, __ATOMIC_SEQ_CST); }
	static sLONG8 Get(const sLONG8* inValue) { return __atomic_load_n(inValue, __ATOMIC_SEQ_CST); }

	// Each answers the old value.
	static sLONG Exchange(sLONG* ioValue, sLONG inNew) { return __atomic_exchange_n(ioValue, inNew, __ATOMIC_SEQ_CST); }
	static sLONG8 Exchange(sLONG8* ioValue, sLONG8 inNew) { return __atomic_exchange_n(ioValue, inNew, __ATOMIC_SEQ_CST); }
	static void* ExchangeVoidPtr(void** ioValue, void* inNew) { return __atomic_exchange_n(ioValue, inNew, __ATOMIC_SEQ_CST); }
	template <class T>
	static T* ExchangePtr(T** ioValue, T* inNew) { return __atomic_exchange_n(ioValue, inNew, __ATOMIC_SEQ_CST); }

	// Stores inNew only when the value equals inExpected; answers the value found.
	static sLONG CompareExchange(sLONG* ioValue, sLONG inExpected, sLONG inNew)
	{
		__atomic_compare_exchange_n(ioValue, &inExpected, inNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
		return inExpected;
	}
	static void* CompareExchangeVoidPtr(void** ioValue, void* inExpected, void* inNew)
	{
		__atomic_compare_exchange_n(ioValue, &inExpected, inNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
		return inExpected;
	}

	// Bit operations on a flag word (bits numbered 0 to 31); each answers whether the bit was set before.
	static bool TestAndSet(sLONG* ioValue, sLONG inBit)
	{
		uLONG mask = uLONG(1) << (uLONG(inBit) & 31);
		return (__atomic_fetch_or(reinterpret_cast<uLONG*>(ioValue), mask, __ATOMIC_SEQ_CST) & mask) != 0;
	}
	static bool TestAndClear(sLONG* ioValue, sLONG inBit)
	{
		uLONG mask = uLONG(1) << (uLONG(inBit) & 31);
		return (__atomic_fetch_and(reinterpret_cast<uLONG*>(ioValue), ~mask, __ATOMIC_SEQ_CST) & mask) != 0;
	}
	static bool Test(const sLONG* inValue, sLONG inBit) { return (uLONG(Get(inValue)) >> (uLONG(inBit) & 31)) & 1; }
};

} // namespace ulmo
