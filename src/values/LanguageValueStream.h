#pragma once

// Values to and from toolkit streams in the binary form of values: the same bytes, numbers
// in the stream's byte order. Errors are the toolkit's: 1 a pointer that designates
// nothing, 3 a kind without stream form (kind 255 among them), 100 memory shortage, and
// the stream's own errors.

#include "values/LanguageValue.h"

#include "platform/base/VTypes.h"

namespace ulmo {
class VStream;
}
class VDBLanguageContext;

[[nodiscard]] ulmo::VError WriteLanguageValueToStream(ulmo::VStream& ioStream, const LanguageValue& inCell, VDBLanguageContext* inContext);
// Reads one value into a cell whose previous content is gone; on an error the cell is
// undefined. The stream must know its size (memory and file streams do).
[[nodiscard]] ulmo::VError ReadLanguageValueFromStream(ulmo::VStream& ioStream, LanguageValue& outCell, VDBLanguageContext* inContext);
