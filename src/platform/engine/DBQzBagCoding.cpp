/*
 * Turns a property bag into bytes and back by giving the bag's own stream code a stream that lives
 * in memory. Encoding writes straight into the caller's vector, while decoding reads from a
 * private copy. Decoding and checking share one helper and differ in whether bytes left after the
 * bag are an error.
 */
#include "platform/engine/DBQzBagCoding.h"

#include "platform/base/VStream.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

// A stream over a byte vector, read or appended in place.
class ByteVectorStream : public VStream {
public:
	explicit ByteVectorStream(std::vector<uBYTE>& ioBytes)
		: fBytes(ioBytes)
	{}

protected:
	VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override
	{
		// A short read shows in *ioCount alone: with 10 bytes held, asking for 4 at position 8
		// gives 2 and VE_OK.
		VSize available = inPos < 0 || size_t(inPos) >= fBytes.size() ? 0 : fBytes.size() - size_t(inPos);
		VSize count = std::min(*ioCount, available);
		if (count)
			std::memcpy(outBuffer, fBytes.data() + inPos, count);
		*ioCount = count;
		return VE_OK;
	}
	VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override
	{
		if (inPos < 0)
			return VE_STREAM_CANNOT_WRITE;
		// Growing past the end fills any gap with zeros; a write inside keeps the bytes after it.
		if (fBytes.size() < size_t(inPos) + inCount)
			fBytes.resize(size_t(inPos) + inCount);
		if (inCount)
			std::memcpy(fBytes.data() + inPos, inBuffer, inCount);
		return VE_OK;
	}
	sLONG8 DoGetSize() override { return sLONG8(fBytes.size()); }
	VError DoSetSize(sLONG8 inSize) override
	{
		fBytes.resize(size_t(std::max<sLONG8>(inSize, 0)));
		return VE_OK;
	}

private:
	std::vector<uBYTE>& fBytes;
};

} // namespace

VError EncodePropertyBag(const VValueBag* inBag, std::vector<uBYTE>& outBytes)
{
	outBytes.clear();
	if (!inBag || inBag->IsEmpty())
		return VE_OK;
	ByteVectorStream stream(outBytes);
	VError err = stream.OpenWriting();
	if (err == VE_OK)
		err = inBag->WriteToStream(&stream);
	// Closed even after a failure, whose error then wins over the closing one; outBytes may hold a
	// partial form.
	VError closeErr = stream.CloseWriting();
	return err != VE_OK ? err : closeErr;
}

namespace {

VValueBag* Decode(const std::vector<uBYTE>& inBytes, bool inWhole)
{
	if (inBytes.empty())
		return nullptr;
	// The stream needs a vector it may modify, hence the copy.
	std::vector<uBYTE> bytes(inBytes);
	ByteVectorStream stream(bytes);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VError err = stream.OpenReading();
	if (err == VE_OK)
		err = bag->ReadFromStream(&stream);
	// A bag ending at byte 10 of 12 is refused here only when inWhole is set.
	if (err == VE_OK && inWhole && stream.GetPos() != sLONG8(bytes.size()))
		err = VE_STREAM_CANNOT_READ;
	(void)stream.CloseReading(); // a vector of bytes closes without error
	return err == VE_OK ? bag.Forget() : nullptr;
}

} // namespace

VValueBag* DecodePropertyBag(const std::vector<uBYTE>& inBytes)
{
	return Decode(inBytes, false);
}

bool IsStoredPropertyBag(const std::vector<uBYTE>& inBytes)
{
	if (inBytes.empty())
		return true;
	VRefPtr<VValueBag> bag(Decode(inBytes, true), false);
	return bool(bag);
}
