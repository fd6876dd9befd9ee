#pragma once

// What the SAX commands share with the XML option commands and the closing of documents.

#include "language/commands/CommandBodies.h"

#include <cstdint>

class VDBLanguageContext;
class XMLQzSaxWriter;

// The writer of the document reference in parameter 1, made (with its declaration written)
// when there is none, and bound to the command; none with outStatus -9915 (the document is not
// open), -9921, -9919 or -108 (the writer could not be made). The caller unbinds it.
XMLQzSaxWriter* GetSaxWriterParam(CommandCallBlock& ioBlock, int32_t& outStatus);
// Before the document is closed: its writer closes the elements still open, then its writer
// and reader are destroyed.
void CloseSaxDocument(VDBLanguageContext* inContext, int32_t inDocumentRef);
