#pragma once

// What every reader over Xerces needs: the library made ready once per process, and its
// character strings as ours.

#include "platform/base/VString.h"

#include <xercesc/util/XercesDefs.hpp>

namespace ulmo {

// Xerces is initialised once per process (the library counts initialisations, so other users
// are not disturbed) and never terminated, since other readers may still be running; false
// when it cannot be.
bool EnsureXerces();

VString FromXMLCh(const XMLCh* inChars);
VString FromXMLCh(const XMLCh* inChars, XMLSize_t inLength);

}	// namespace ulmo
