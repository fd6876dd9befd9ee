#include "values/LanguageValueStream.h"

#include "values/VQzPointer.h"
#include "values/HandleStream.h"
#include "values/LanguageValueBinary.h"
#include "platform/base/VStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace ulmo;

namespace {

constexpr int32_t kFirstReadSize = 4096;

bool HasStreamForm(uBYTE inKind)
{
	switch (inKind) {
		case 0:
		case 7:
		case 12:
		case 20:
		case 26:
		case 27:
		case 28:
		case 29:
		case 35:
		case 36:
		case 37:
		case 41:
			return false;
		default:
			return inKind <= lkCollection;
	}
}

} // namespace

VError WriteLanguageValueToStream(VStream& ioStream, const LanguageValue& inCell, VDBLanguageContext* inContext)
{
	if (!HasStreamForm(inCell.fKind)) {
		ioStream.PutByte(inCell.fKind);
		return ioStream.GetLastError() != VE_OK ? ioStream.GetLastError() : VE_INDEX_OUT_OF_RANGE;
	}
	// The binary form is built in memory with the stream's byte order, then written whole.
	CBufferTemp buffer(ioStream.NeedSwap());
	int16_t err = WriteValueToBlob(buffer.Stream(), inCell, inContext);
	const int32_t length = GetHandleStreamLength(buffer.Stream());
	if (length > 0)
		ioStream.PutData(*buffer.Stream().fHandle, VSize(length));
	if (ioStream.GetLastError() != VE_OK)
		return ioStream.GetLastError();
	if (err == kErrorInvalidArgument && inCell.fKind == lkPointer) {
		// A pointer that designates nothing, or a variable whose name cannot be encoded.
		auto* pointer = static_cast<const VQzPointer*>(GetCellReference(inCell));
		return pointer ? VE_INDEX_OUT_OF_RANGE : VE_UNKNOWN_ERROR;
	}
	if (err == kErrorInvalidArgument)
		return VE_INDEX_OUT_OF_RANGE;
	return err == 0 ? VE_OK : VE_VALUE_CANNOT_BE_SERIALIZED;
}

VError ReadLanguageValueFromStream(VStream& ioStream, LanguageValue& outCell, VDBLanguageContext* inContext)
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkUndefined;
	const sLONG8 start = ioStream.GetPos();
	const sLONG8 available = ioStream.GetAvailableBytes();
	if (available < 0)
		return ioStream.SetError(VE_STREAM_CANNOT_READ);
	if (available == 0)
		return ioStream.SetError(VE_STREAM_EOF);
	// The value's length is known only once it is read: read a window of the stream and
	// widen it while the value runs past its end, so a small value never reads much more.
	int64_t window = std::min<int64_t>(available, kFirstReadSize);
	for (;;) {
		if (window > std::numeric_limits<int32_t>::max())
			return ioStream.SetError(VE_VALUE_CANNOT_BE_SERIALIZED);
		MemHandle h = NewMemHandle(int32_t(window));
		if (!h || LastMemError != 0) {
			DisposeMemHandle(h);
			return ioStream.SetError(VE_VALUE_CANNOT_BE_SERIALIZED);
		}
		if (ioStream.SetPos(start) != VE_OK || ioStream.GetData(*h, VSize(window)) != VE_OK) {
			DisposeMemHandle(h);
			return ioStream.GetLastError();
		}
		HandleStream in;
		InitInputHandleStream(in, ioStream.NeedSwap(), h);
		int16_t err = ReadValueFromBlob(in, outCell, inContext);
		const int32_t consumed = in.fPosition;
		DisposeHandleStream(in);
		if (err == 0)
			return ioStream.SetPos(start + consumed);
		if (err == kErrorMemoryFull)
			return ioStream.SetError(VE_VALUE_CANNOT_BE_SERIALIZED);
		if (window == available) {
			(void)ioStream.SetPos(start + available); // the bad data is the error answered
			return ioStream.SetError(VE_STREAM_BAD_DATA);
		}
		window = std::min<int64_t>(available, window * 4);
	}
}
