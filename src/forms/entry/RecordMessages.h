#pragma once

// What the data-entry contexts show when a record cannot be entered as asked: the
// record-in-use message (a dialog naming who holds the record), the question that offers to
// create a linked record when a related value is not found, and the check of a value entered
// in a unique field. The dialogs are modal runs of the dialog forms the runtime ships
// (share/dialogs) through dialog records (forms/dialogs/DialQzRec), their texts in the form
// data's "mess0" to "mess3".

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VDBTableContext;
class VFormObject;
struct LanguageValue;
namespace ulmo {
class VWindow;
} // namespace ulmo

// The record-in-use message about the table context's current record: an alert when its
// holder cannot be told (status 0, 5 or 6), else the dialog naming the holder, or, when no
// dialog can show (no language context, no form), a plain alert with its texts.
void ShowRecordInUseMessage(VDBTableContext* inTableContext, ulmo::VWindow* inWindow);
// The name of the record-in-use dialog form, chosen once per run: "messdejaoccupe" for a
// client of a server, "messdejaoccupe2" for a local application.
const ulmo::VString& GetRecordInUseFormName(bool inRemote);
// "CreateLinkedRecord" with the table's name; true when the user chose to create the record.
bool AskCreateLinkedRecord(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, ulmo::VWindow* inWindow);
// A value entered in a related field relates to its one-record: with the field's automatic
// many-to-one relation on an indexed text field, the text as a pattern (the collator's
// wildcard appended, or alone for an empty text); the one-record found (the user chooses
// among several) gives the field its value. The wildcard goes again when nothing was found.
// True when nothing was to be done or the relation succeeded.
bool AutoRelateWithWildcard(VFormObject* inControl);
// When the related table holds no record with the value entered in a related field that asks
// for one, offers to create it and, answered yes, enters a new record of that table (the
// value in its related field) in the same window. True when the entry may go on.
bool OfferLinkedRecordCreation(VFormObject* inControl, const ulmo::VString& inTypedText);
// False (alert 4 of list 24 shown, the field reset) when the control shows a unique field and
// another record than inRecordNumber holds the non-empty value.
bool CheckUniqueValue(VFormObject* inControl, const ulmo::VString& inValue, ulmo::sLONG inRecordNumber);
