#pragma once

// A process's session of the ODBC commands: its connection, the bindings of language data to
// the statement's parameters and result columns, the options given before login. Kept in the
// process's language context (its ODBC slot) and released with it.

#include "language/context/LanguageServices.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "sql/odbc/VODBCConnection.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class VDBLanguageContext;
class VDBTableContext;
class VFormContext;
class VFormGrid_Array;
class VFormObjectRef;
class ODBCCommands;
struct CommandCallBlock;
struct ODBCTextReference;

// Raises a SQL command error: the number under its component, the command code (9918 for
// the SQL commands) and its title.
void ReportSQLError(int16_t inCommandCode, ulmo::sLONG inNumber, ulmo::OsType inComponent, const ulmo::VString& inDescription);

// The data a reference of a statement's text designates (for a pointer variable, what it
// points to); null when it designates none. A target (inTarget) may be a variable not
// defined yet.
ulmo::VRefPtr<VDataSource> ResolveStatementReference(VDBLanguageContext* inContext, CommandCallBlock& ioBlock, const ODBCTextReference& inReference, bool inTarget);
// The same for a reference given by its name as written after ':' ("v", "$v", "<>v",
// "[Table]Field").
ulmo::VRefPtr<VDataSource> ResolveReferenceName(VDBLanguageContext* inContext, CommandCallBlock& ioBlock, const ulmo::VString& inName, bool inTarget);

// The back-end the SQL and ODBC commands of the context's process reach: the SQL one when it
// holds an SQL login (whatever the ODBC state), else the ODBC one when its session is connected.
enum : int16_t { kNoBackEnd = 0, kSQLBackEnd = 1, kODBCBackEnd = 2 };
int16_t GetActiveBackEnd(VDBLanguageContext* inContext);
// After an ODBC command: with a session, success unless its connection's last call failed;
// without one the success flag is left as it is.
void SetSuccessFromSession(CommandCallBlock& ioBlock, ODBCCommands* inSession);
// The commands of the ODBC back-end: a statement run with its targets, rows loaded (-1 all),
// the result given up (its error flag cleared first with inClearError). 9901 without a
// connected session.
void ExecuteOnODBCSession(CommandCallBlock& ioBlock, const ulmo::VString& inText, const std::vector<ulmo::VRefPtr<VDataSource>>& inTargets);
bool LoadODBCRows(CommandCallBlock& ioBlock, int32_t inCount);
void CancelODBCLoad(CommandCallBlock& ioBlock, bool inClearError);

// What a binding target is: 1 a variable (an array, an element), 2 a field, 3 refused (no
// data to bind).
enum : int16_t { kBindVariable = 1, kBindField = 2, kBindRefused = 3 };
int16_t ClassifyBindCell(VDataSource* inSource);

// A process or interprocess variable (a whole one): what may designate a list box by the
// variable it shows.
bool DesignatesObjectsByVariable(VDataSource* inSource);
// The array list boxes of the form the reference designates.
std::vector<VFormGrid_Array*> FindArrayListBoxes(VFormContext* inForm, VFormObjectRef* inRef);

// One binding of a variable, an array (once per element) or a field to a parameter or a
// result column; direction 0 for a result, else the parameter's type (1 input, 2 input and
// output, 4 output).
class VODBCBind {
public:
	VODBCBind(VDBLanguageContext* inContext, VDataSource* inSource, int16_t inDirection);

	int16_t GetDirection() const { return fDirection; }
	bool IsField() const { return fField; }
	bool IsArray();
	// The kind of the target's values (the element kind of an array), as bound.
	uBYTE GetValueKind();
	// The elements of an array, the records of a field's selection, else 1.
	int32_t GetArraySize();
	// Text length in characters, BLOB size in bytes, 255 for pictures; 0 lets the client choose.
	uint32_t GetColumnSize(int32_t inElement);
	// The value (element inElement of an array when above 0) into the parameter's buffer.
	int16_t WriteParameterValue(VODBCParameter& ioParameter, int32_t inElement);
	// The value (element inElement of an array when above 0) as a new toolkit value; null when
	// it cannot be read.
	std::unique_ptr<ulmo::VValueSingle> ReadValue(int32_t inElement);
	// An output parameter's value into the target (appended to an array).
	int16_t ReadParameterValue(VODBCParameter& inParameter);
	// A fetched column value (null for SQL NULL): appended to an array, else assigned (a NULL
	// clears the target). A time target given a date-time takes its time of day.
	int16_t StoreColumnValue(const ulmo::VValueSingle* inValue);
	// An array target resized to inSize elements, keeping its kind; nothing for another target.
	void ResizeTargetArray(int32_t inSize);
	// Writes back the array the values of a load were appended to (and lets go of one read
	// element by element).
	int16_t FinishLoading();
	VDataSource* GetSource() const { return fSource.Get(); }

private:
	int32_t StoreIntoTarget(const ulmo::VValueSingle& inValue);

	VDBLanguageContext* fContext;
	ulmo::VRefPtr<VDataSource> fSource;
	int16_t fDirection;
	bool fField;
	uBYTE fKind; // of the target when bound: reading it copies a variable's value
	// The array read once for the elements of an execution or the rows of a load.
	VDataSource_array& Array();

	std::unique_ptr<VDataSource_array> fArray;
};

class ODBCCommands : public VODBCStatement {
public:
	explicit ODBCCommands(VDBLanguageContext* inContext);
	~ODBCCommands() override;

	// The session of the context's process, or null; made when missing with inCreate.
	static ODBCCommands* Get(VDBLanguageContext* inContext, bool inCreate);
	// Empties the process's slot (the session and its connection go).
	static void Drop(VDBLanguageContext* inContext);

	VODBCConnection* GetConnection() const { return fConnection.get(); }
	VDBLanguageContext* GetLanguageContext() const { return fContext; }

	// 0 logged in; else the connection is gone and the driver's errors are pushed.
	int16_t Login(const ulmo::VString& inSource, const ulmo::VString& inUser, const ulmo::VString& inPassword);
	void Logout();

	// --- Options (1 asynchronous execution, 2 maximum rows, 3 maximum data length, 4 query
	// time-out, 5 connection time-out, 100 character set)
	void SetOption(int32_t inNumber, const ulmo::VString& inValue);
	void GetOption(int32_t inNumber, ulmo::VString& outValue);
	int16_t ApplyOption(int32_t inNumber, const ulmo::VString& inValue);
	int16_t ApplyPendingOptions();
	int32_t GetLoginTimeout() const;

	// --- Bindings
	// Stores a parameter (a variable or field source) for the next statement without
	// references in its text.
	int16_t SetParameter(VDataSource* inSource, int16_t inDirection);
	int16_t AddParameterBinding(VDataSource* inSource, int16_t inDirection);
	int16_t AddResultBinding(int32_t inColumn, VDataSource* inSource);
	int16_t BindParameters(int32_t inElement);
	int16_t TransferParameters(bool inInput, int32_t inElement);

	// --- Execution
	// The form whose method runs the command: the list box targets are looked for in it.
	void SetFormContext(VFormContext* inContext) { fFormContext = inContext; }
	// Runs the statement, its references bound as parameters, its results going to the
	// targets: 0 or 1 (the error raised). A single process or interprocess variable target
	// that an array list box of the form shows sends the result into that list box instead.
	int16_t ExecuteStatement(const ulmo::VString& inText, const std::vector<ulmo::VRefPtr<VDataSource>>& inTargets, CommandCallBlock& ioBlock);
	// Input parameters of arrays or variables only: the elements after the first may run
	// several a call beside the task.
	bool CanRunElementsInSets() const;
	// Runs the next elements in sets while their parameters are bound to buffers, up to the
	// end, a result set, or an element whose value goes in pieces (left for the loop): 0, or 1
	// on a failure (raised) or a stop by the user.
	int16_t RunElementsInSets();
	int16_t RunExecutionLoop();
	// One row into the list box (a row added, its cells set) when given with a list box
	// target, else into the targets.
	int16_t LoadRow(VFormGrid_Array* inListBox);
	// Loads up to inCount rows (-1 all): true when the last loaded without failure. The rows
	// of a list box target go into it, its arrays written back at the end.
	bool LoadRows(int32_t inCount);
	// The first array list box of the form the list box target designates; with none the
	// target is forgotten.
	VFormGrid_Array* FindTargetListBox();
	bool IsEndOfResult();
	void CloseStatement();
	void ResetResultState();
	void ClearParameterState(bool inStoredValues);
	void ClearPendingOptions() { fPendingOptions.clear(); }

	// After a failed command, 9900 with the first diagnostic of the statement, else of the
	// connection; else 0 with empty texts.
	int32_t GetLastError(int32_t& outNative, ulmo::VString& outState, ulmo::VString& outMessage);
	// The process's success: no connection, or a connection whose last call did not fail.
	bool Succeeded() const { return !fConnection || fConnection->GetLastErrorFlag() == 0; }
	void ResetErrorFlag()
	{
		if (fConnection)
			fConnection->ResetErrorFlag();
	}


private:
	void ResetStaleBindings();
	// The list box target's columns made for the result: its column names, or "Rows count"
	// for a statement without result columns.
	void SetUpListBoxColumns();
	// The list box target's arrays sized to hold row inRow (grown by halves, so that a load
	// resizes them a logarithmic number of times).
	bool ReserveListBoxRows(VFormGrid_Array& ioListBox, int32_t inRow);
	// The list box target's arrays cut to the rows loaded and written back.
	void FinishListBoxRows(VFormGrid_Array& ioListBox);
	VODBCRecordSet* GetStatement() const { return fConnection ? fConnection->GetRecordSet() : nullptr; }

	struct StoredParameter {
		ulmo::VRefPtr<VDataSource> fSource;
		int16_t fDirection;
	};

	std::map<int32_t, ulmo::VString> fPendingOptions;
	std::map<int32_t, std::unique_ptr<VODBCBind>> fResults;
	std::map<int32_t, std::unique_ptr<VODBCBind>> fParameters;
	std::unique_ptr<VODBCConnection> fConnection;
	int32_t fRowsPerExecution = 0;
	bool fBindingsStale = false;
	int32_t fRemainingRowSets = 0;
	int16_t fParameterCounter = 0;
	int16_t fFieldTargets = 0;
	VDBTableContext* fTargetTable = nullptr; // of the field targets
	std::map<int16_t, StoredParameter> fStored;
	VDBLanguageContext* fContext;
	VFormContext* fFormContext = nullptr; // of the command running
	ulmo::VRefPtr<VFormObjectRef> fListBoxTarget;
	int32_t fListBoxColumns = 0;
	int32_t fListBoxRows = 0; // loaded
	int32_t fListBoxCapacity = 0; // the rows its arrays hold
};
