#pragma once

// The module's event-by-event writer and reader, over Xerces-C's formatter and SAX parser.

#include "platform/markup/IXMLSaxStreams.h"

namespace ulmo {

IXMLSaxFormatter* MakeXercesSaxFormatter(const VString& inEncoding, IXMLByteSink* inSink);
IXMLSaxScanner* MakeXercesSaxScanner(const VXMLSaxScanRequest& inRequest);

} // namespace ulmo
