#pragma once

// Picture display formats and picture reference prefixes of form objects.

#include "platform/base/VString.h"

// A form object's picture display format code as the toolkit's picture scale mode.
int32_t PictureFormatToScaleMode(int32_t inFormatCode);

// The kind of a picture reference by its prefix: 1 resource file ("file:"), 2 file path
// ("path:"), 3 variable ("var:"), 6 picture library number ("pict:"); 0 none. outLength gets
// the prefix's length.
int32_t FindPictureReferencePrefix(const ulmo::VString& inReference, int32_t& outLength);
