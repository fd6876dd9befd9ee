#pragma once

// A picture field's stored value is its picture's data (its codec's bytes) in the engine's
// blob; the language sees a picture.

#include "platform/base/VErrorBase.h"
#include "platform/base/VTypes.h"
#include "values/LanguageValue.h"

namespace ulmo {
class VValueSingle;
}
class VDBQzTableProxy;

bool IsPictureField(VDBQzTableProxy* inTable, ulmo::sWORD inField);

// The stored bytes as a picture cell (no picture for none).
void ReadPictureFieldCell(const ulmo::VValueSingle& inStored, LanguageValue& outCell);

// A picture cell's data into the stored value.
ulmo::VError StorePictureFieldCell(const LanguageValue& inCell, ulmo::VValueSingle& ioStored);
