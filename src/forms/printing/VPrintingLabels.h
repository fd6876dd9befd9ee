#pragma once

// Labels printed with forms: the output form's detail as a label per record in rows (form
// labels), or a label document's grid with a form printed in each label.

#include "forms/printing/VPrintingSelection.h"

#include "platform/base/VString.h"

// Without a name, form labels: the detail area (header marker to detail marker) of the
// table's output form, one label a row (the forms carry no label width), a new page when the
// next row and the room below the detail would pass the page. With a name, the label
// document of that path (".qzlb" added when the file is missing; a 978 or 986-byte file is
// an older label settings record): its form (by number in the table's forms, else by name,
// else the output form) at each label's place, labels per record copies each, in the
// document's order from its first position; the run ends after the print record's last page
// (kCancelled). ":::" asks for the label editor, which is not there: nothing prints.
// outError: -43 for a document that is not found, -9 for one whose grid is refused, a
// printing error, else 0.
PrintSelectionOutcome PrintLabels(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const ulmo::VString& inDocument, int16_t& outError);
