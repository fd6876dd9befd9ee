#pragma once

// The list user mode shows: a table's output form over its selection, rows highlighted as
// records (several at once), a double click opening the row's record in the input form and one
// below the rows adding a record; the window is titled for a record's entry while it runs.

#include <memory>

class VDBLanguageContext;
class VDBQzTableProxy;
class saisierec_list;

// The list of the table, not loaded yet (OpenListFormInFrontWindow loads its output form).
std::unique_ptr<saisierec_list> NewUserModeList(VDBLanguageContext* inContext, VDBQzTableProxy* inTable);
