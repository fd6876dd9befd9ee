/*
 * Maps a kind number to a newly allocated value of the matching class, which the caller then owns
 * and must delete. Code that reads a kind from a stream depends on the null answer to refuse it.
 */
#include "platform/base/VValue.h"

#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"

namespace ulmo {

VValueSingle* CreateValueOfKind(ValueKind inKind)
{
	switch (inKind) {
		case VK_EMPTY: return new VEmpty;
		case VK_BOOLEAN: return new VBoolean;
		case VK_BYTE: return new VByte;
		case VK_WORD: return new VWord;
		case VK_LONG: return new VLong;
		case VK_LONG8: return new VLong8;
		case VK_REAL: return new VReal;
		case VK_FLOAT: return new VFloat;
		case VK_TIME: return new VTime;
		case VK_DURATION: return new VDuration;
		case VK_STRING: return new VString;
		case VK_BLOB: return new VBlobWithPtr;
		case VK_UUID: return new VUUID;
		// Pictures and texts are made by the libraries that own them.
		case VK_IMAGE:
		case VK_TEXT:
			break;
	}
	// With no default case above, a number outside the enumeration ends here too.
	return nullptr;
}

} // namespace ulmo
