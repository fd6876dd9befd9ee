#include "language/objects/VQzVariables.h"

#include "values/LanguageValueStream.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VStream.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

using namespace ulmo;

namespace {

// The smallest entry: a name length byte and a kind byte.
constexpr sLONG kSmallestEntry = 2;
// Bytes asked of a stream at a time when it can't tell its size.
constexpr size_t kReadChunk = 64 * 1024;

// Reads exactly inSize bytes, growing the buffer only as the bytes arrive.
VError ReadBlock(VStream& ioStream, sLONG inSize, std::vector<uBYTE>& outBytes)
{
	const sLONG8 available = ioStream.GetAvailableBytes();
	if (available >= 0 && sLONG8(inSize) > available)
		return ioStream.SetError(VE_STREAM_EOF);
	size_t done = 0;
	while (done < size_t(inSize)) {
		const size_t chunk = std::min(kReadChunk, size_t(inSize) - done);
		outBytes.resize(done + chunk);
		if (ioStream.GetData(outBytes.data() + done, chunk) != VE_OK)
			return ioStream.GetLastError();
		done += chunk;
	}
	return VE_OK;
}

} // namespace

VError VQzVariables::WriteToStream(VStream& ioStream, VDBLanguageContext* inContext) const
{
	VPtrStream temp;
	temp.SetNeedSwap(ioStream.NeedSwap());
	VError err = temp.OpenWriting();
	sLONG count = 0;
	for (const auto& variable : fVariables) {
		if (err != VE_OK)
			break;
		if (variable->GetCounter() <= 1)
			continue;
		uBYTE name[256];
		MakeVariableName(variable->GetName(), name);
		err = temp.PutData(name, VSize(name[0]) + 1);
		if (err == VE_OK)
			err = WriteLanguageValueToStream(temp, variable->GetCell(), inContext);
		++count;
	}
	// A value that can't be written leaves the target untouched: a half entry would make
	// the reader take the bytes after it for the next name.
	if (err != VE_OK)
		return err;
	if (temp.CloseWriting() != VE_OK || temp.GetDataSize() > VSize(std::numeric_limits<sLONG>::max()))
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	ioStream.PutLong(count);
	ioStream.PutLong(sLONG(temp.GetDataSize()));
	if (temp.GetDataSize() > 0)
		ioStream.PutData(temp.GetDataPtr(), temp.GetDataSize());
	return ioStream.GetLastError();
}

VError VQzVariables::ReadFromStream(VStream& ioStream, const VCollator* inCollator, VDBLanguageContext* inContext)
{
	sLONG count = 0;
	sLONG size = 0;
	if (ioStream.GetLong(count) != VE_OK || ioStream.GetLong(size) != VE_OK)
		return ioStream.GetLastError();
	if (count < 0 || size < 0 || count > size / kSmallestEntry)
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	std::vector<uBYTE> bytes;
	try {
		if (VError err = ReadBlock(ioStream, size, bytes); err != VE_OK)
			return err;
	} catch (const std::bad_alloc&) {
		return ioStream.SetError(VE_MEMORY_FULL);
	}
	// The first pass only checks (each value read and dropped), so a damaged block changes
	// no variable and holds no more than one value at a time; the second one stores.
	for (const bool store : { false, true }) {
		VConstPtrStream in(bytes.data(), bytes.size());
		in.SetNeedSwap(ioStream.NeedSwap());
		(void)in.OpenReading(); // a stream over bytes in memory always opens
		for (sLONG i = 0; i < count; ++i) {
			uBYTE name[256];
			if (in.GetByte(name[0]) != VE_OK || name[0] == 0 || sLONG8(name[0]) >= in.GetAvailableBytes())
				return ioStream.SetError(VE_STREAM_BAD_DATA);
			in.GetData(name + 1, name[0]);
			LanguageValue value;
			if (VError err = ReadLanguageValueFromStream(in, value, inContext); err != VE_OK)
				return ioStream.SetError(err == VE_MEMORY_FULL ? err : VE_STREAM_BAD_DATA);
			if (!store)
				ClearLanguageValue(value);
			else if (StoreVariable(inCollator, name, &value) != kVariableOK)
				return ioStream.SetError(VE_MEMORY_FULL);
		}
		if (in.GetAvailableBytes() != 0)
			return ioStream.SetError(VE_STREAM_BAD_DATA);
	}
	return VE_OK;
}
