/*
 * Turns the numeric codes of the ODBC commands into texts and pushes them as errors on the current
 * task. The texts sit in one table addressed by code, and RaiseODBCError takes its detail from
 * there after it has let the connection gather the driver's own diagnostics, so these come before
 * the command error.
 */
#include "sql/odbc/ODBCErrors.h"

#include "platform/base/VTask.h"
#include "runtime/errors/VErrorQz.h"
#include "sql/odbc/VODBCConnection.h"

#include <iterator>

using namespace ulmo;

const char* ODBCErrorText(int16_t inCode)
{
	// The position in the table is the code minus 9900, so 9907 reads entry 7. The empty entries
	// keep the places of codes without a description; removing one would shift the texts of the
	// codes after it.
	static const char* const kTexts[] = {
		"the driver reported an error",                                  // 9900
		"no ODBC session, connection or statement",                      // 9901
		"an option was set while a result is open",                      // 9902
		"unknown option number",                                         // 9903
		"the binding target is neither a variable nor a field",          // 9904
		"the previous result is still open",                             // 9905
		"no statement was executed",                                     // 9906
		"the bound arrays have different sizes",                         // 9907
		"",                                                              // 9908
		"the result fields belong to different tables",                  // 9909
		"a variable target follows field targets",                       // 9910
		"",                                                              // 9911
		"the parameter arrays are empty",                                // 9912
		"",                                                              // 9913
		"not enough memory for the ODBC buffers",                        // 9914
		"the picture is empty",                                          // 9915
		"the statement cannot be read",                                  // 9916
		"",                                                              // 9917
		"SQL error",                                                     // 9918
		"stopped by the user",                                           // 9919
		"ODBC import or export failed",                                  // 9920
		"the connection failed",                                         // 9921
		"the statement failed",                                          // 9922
	};
	// The upper bound follows the table: its 23 entries admit 9900 to 9922, and an entry added at
	// the end widens the range by itself.
	if (inCode < 9900 || inCode >= 9900 + int16_t(std::size(kTexts)))
		return "";
	return kTexts[inCode - 9900];
}

void RaiseODBCError(int16_t inCode, VODBCConnection* inConnection)
{
	// A connection already marked failed has pushed its diagnostics for this command.
	if (inConnection && inConnection->GetLastErrorFlag() == 0)
		inConnection->CollectErrors();
	// Codes up to 9899 are pushed with their number and no detail.
	const VString extra(inCode > 9899 ? ODBCErrorText(inCode) : "");
	VTask::GetCurrent()->PushRetainedError(VErrorQz_generic::MakeNumbered(inCode, VString("Qz ODBC command: internal error"), extra));
}
