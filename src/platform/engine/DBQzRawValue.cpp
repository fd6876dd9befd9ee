/*
 * Converts values to and from the unaligned bytes of their raw form, laid out by the kind asked
 * for and not by the value's own kind. GetSize tells how many bytes Write will fill, so a caller
 * sizes its buffer with it first and gives both the same kind; NewValue reads that layout back.
 * Numbers keep the machine's byte order.
 */
#include "platform/engine/DBQzRawValue.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"

#include <cstring>
#include <memory>

using namespace ulmo;

namespace {

// Goes through memcpy because the destination may not be aligned for T. The answer is the address
// just past the value, where a text's characters follow their count.
template <class T>
uBYTE* Put(void* outDestination, T inValue)
{
	std::memcpy(outDestination, &inValue, sizeof(T));
	return static_cast<uBYTE*>(outDestination) + sizeof(T);
}

template <class T>
T Take(const void* inSource)
{
	T value;
	std::memcpy(&value, inSource, sizeof(T));
	return value;
}

} // namespace

namespace DBQzRawValue {

VSize GetSize(ValueKind inKind, const VValueSingle& inValue)
{
	switch (inKind) {
		case VK_BOOLEAN:
		case VK_BYTE: return 1;
		case VK_WORD: return 2;
		case VK_LONG: return 4;
		case VK_FLOAT: return sizeof(SmallReal);
		case VK_LONG8:
		case VK_REAL:
		case VK_TIME:
		case VK_DURATION: return 8;
		case VK_UUID: return 16;
		case VK_STRING:
		case VK_TEXT: {
			VString text;
			inValue.GetString(text);
			// Three characters take 4 + 3 * 2 = 10 bytes; an empty text still takes the 4 of its
			// count.
			return sizeof(sLONG) + VSize(text.GetLength()) * sizeof(UniChar);
		}
		default: return 0;
	}
}

uBYTE* Write(ValueKind inKind, const VValueSingle& inValue, void* outDestination)
{
	switch (inKind) {
		case VK_BOOLEAN: return Put<uBYTE>(outDestination, inValue.GetBoolean() ? 1 : 0);
		case VK_BYTE: return Put<sBYTE>(outDestination, inValue.GetByte());
		case VK_WORD: return Put<sWORD>(outDestination, inValue.GetWord());
		case VK_LONG: return Put<sLONG>(outDestination, inValue.GetLong());
		case VK_LONG8: return Put<sLONG8>(outDestination, inValue.GetLong8());
		case VK_REAL: return Put<Real>(outDestination, inValue.GetReal());
		case VK_FLOAT: return Put<SmallReal>(outDestination, SmallReal(inValue.GetReal()));
		case VK_TIME:
		case VK_DURATION: return Put<sLONG8>(outDestination, inValue.GetLong8());
		case VK_UUID: {
			VUUID uuid;
			// The cast holds only for a value that is itself a UUID; any other kind goes through
			// its text.
			if (inValue.GetValueKind() == VK_UUID)
				uuid = static_cast<const VUUID&>(inValue);
			else {
				VString text;
				inValue.GetString(text);
				uuid.FromString(text);
			}
			std::memcpy(outDestination, uuid.GetBytes().data(), 16);
			return static_cast<uBYTE*>(outDestination) + 16;
		}
		case VK_STRING:
		case VK_TEXT: {
			VString text;
			inValue.GetString(text);
			uBYTE* at = Put<sLONG>(outDestination, sLONG(text.GetLength()));
			VSize bytes = VSize(text.GetLength()) * sizeof(UniChar);
			// An empty text is its zero count alone, and nothing is copied.
			if (bytes)
				std::memcpy(at, text.GetCPointer(), bytes);
			return at + bytes;
		}
		default: return static_cast<uBYTE*>(outDestination);
	}
}

VValueSingle* NewValue(ValueKind inKind, const void* inSource)
{
	switch (inKind) {
		case VK_BOOLEAN: return new VBoolean(Take<uBYTE>(inSource) != 0);
		case VK_BYTE: return new VByte(Take<sBYTE>(inSource));
		case VK_WORD: return new VWord(Take<sWORD>(inSource));
		case VK_LONG: return new VLong(Take<sLONG>(inSource));
		case VK_LONG8: return new VLong8(Take<sLONG8>(inSource));
		case VK_REAL: return new VReal(Take<Real>(inSource));
		case VK_FLOAT: return new VFloat(Take<SmallReal>(inSource));
		case VK_TIME: {
			auto* time = new VTime;
			time->FromStamp(Take<sLONG8>(inSource));
			return time;
		}
		case VK_DURATION: return new VDuration(Take<sLONG8>(inSource));
		case VK_UUID: {
			VUUID::Bytes bytes;
			std::memcpy(bytes.data(), inSource, 16);
			return new VUUID(bytes);
		}
		case VK_STRING:
		case VK_TEXT: {
			sLONG length = Take<sLONG>(inSource);
			const uBYTE* chars = static_cast<const uBYTE*>(inSource) + sizeof(sLONG);
			auto* text = new VString;
			// A count of zero or less gives an empty string, and no character is read.
			if (length > 0) {
				UniChar* out = text->GetCPointerForWrite(length);
				// Without room for the characters no value is made: the string is deleted here and
				// the caller gets null, as for a kind without a raw form.
				if (!out) {
					delete text;
					return nullptr;
				}
				std::memcpy(out, chars, size_t(length) * sizeof(UniChar));
				text->Validate(length);
			}
			return text;
		}
		default: return nullptr;
	}
}

} // namespace DBQzRawValue
