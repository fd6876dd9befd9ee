#pragma once

// Styled documents on paper, through the print manager: a document, or a range's pages, laid
// out on the paper of the current print settings and printed a page at a time; the printer's
// paper set from a document's page.

#include "document/VQuillonDocumentObject.h"

// Prints the target (a document or a range of one: only the pages its stretch covers),
// within the settings' page range and never past the layout's last page, its expressions
// computed in the language context first. Nothing when the process already holds the
// printer; false when nothing could be printed.
bool PrintQuillonDocument(VDBLanguageContext* inContext, const VQuillonDocumentObject& inTarget);

// The current print record gets the paper and orientation of the document's first section:
// one of the printer's papers of that size (within a point), else a paper of its own named by
// its size.
void SetPrinterPageFromDocument(const VQuillonDocumentObject& inDocument);
