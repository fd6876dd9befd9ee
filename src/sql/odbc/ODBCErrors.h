#pragma once

// The errors of the ODBC commands and of the ODBC client beneath them.

#include <cstdint>

class VODBCConnection;

enum : int16_t {
	kODBCErrorDiagnostic = 9900,
	kODBCErrorNoSession = 9901,
	kODBCErrorOptionWhileResult = 9902,
	kODBCErrorBadOption = 9903,
	kODBCErrorBadTarget = 9904,
	kODBCErrorResultOpen = 9905,
	kODBCErrorNothingExecuted = 9906,
	kODBCErrorArraySizes = 9907,
	kODBCErrorFieldTables = 9909,
	kODBCErrorVariableAfterField = 9910,
	kODBCErrorEmptyArrays = 9912,
	kODBCErrorNoMemory = 9914,
	kODBCErrorNoPicture = 9915,
	kODBCErrorPreprocessor = 9916,
	kODBCErrorSQLBackEnd = 9918,
	kODBCErrorStopped = 9919,
	kODBCErrorImportExport = 9920,
	kODBCErrorConnection = 9921,
	kODBCErrorStatement = 9922
};

// Gathers the diagnostics of a connection given and not yet marked failed (marking it), then
// pushes the
// command error: action "Qz ODBC command: internal error", for codes above 9899 the code's
// description as detail.
void RaiseODBCError(int16_t inCode, VODBCConnection* inConnection);
// The description of an ODBC command error code; empty for codes it does not know.
const char* ODBCErrorText(int16_t inCode);
