#include "sql/embedded/SQLLoginCommands.h"

#include "sql/embedded/SQLServerConnections.h"
#include "sql/embedded/VODBC_SQL_BindingsForExecute.h"

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/tasks/VSecurityToken.h"
#include "security/VSecurityManager.h"

#include <cctype>
#include <deque>

using namespace ulmo;

namespace {

constexpr int16_t kSQLCommandError = 9918;
constexpr const char* kLocalSource = ";DBQZ_SQL_LOCAL;";

// The login state: the component's session and the statement's result.
class VSQLLoginState : public VSQLConnection {
public:
	enum class State { kIdle, kOpen, kBlocked };

	VSQLLoginState(VDBLanguageContext* inContext, const SQLSessionID& inID)
		: VSQLConnection(0, VString(";DBQz_SQL_LOCAL;"), true)
		, fID(inID)
		, fBindings(inContext)
	{}
	// A login to a server, named by its upper-cased text; with inBlocks the process's Begin SQL
	// blocks run there too.
	VSQLLoginState(VDBLanguageContext* inContext, const VString& inName, CSQLQzConnection* inServer, bool inBlocks)
		: VSQLConnection(0, inName, true)
		, fBindings(inContext)
		, fServer(inServer)
		, fBlocksUseLogin(inBlocks)
	{}
	~VSQLLoginState() override
	{
		if (VSQLComponent* component = VSQLComponent::Get())
			component->CloseSession(fID);
	}

	SQLSessionID fID;
	State fState = State::kIdle;
	VODBC_SQL_BindingsForExecute fBindings;
	int64_t fRows = 0;
	int64_t fColumns = 0;
	int64_t fPosition = -1; // of the last row loaded
	sLONG fLastError = 0;
	VString fLastText;
	// On a server: the connection and the last statement's rows, kept by the client.
	VRefPtr<CSQLQzConnection> fServer;
	VRefPtr<VSQLQzResultSet> fResult;
	bool fBlocksUseLogin = false;
	// What the set-parameter command gave for the next statement's "?" markers.
	std::deque<SQLPreBoundEntry> fPreBound;
};

VSQLLoginState* StateOf(VDBLanguageContext* context)
{
	if (!context)
		return nullptr;
	VRefPtr<VSQLConnection> connection(context->GetSQLConnection(), false);
	return dynamic_cast<VSQLLoginState*>(connection.Get());
}

VSQLLoginState* StateOf(CommandCallBlock& ioBlock)
{
	return StateOf(GetCommandContext(ioBlock));
}

// Reports the refusal and blocks a login to the local engine; on a server the statement
// that failed is its own, and the next one runs.
void Refuse(CommandCallBlock& ioBlock, VSQLLoginState& ioState, sLONG inNumber, const VString& inText, OsType inComponent = kSQLComponentKind)
{
	ReportSQLError(kSQLCommandError, inNumber, inComponent, inText);
	ioState.fState = ioState.fServer ? VSQLLoginState::State::kIdle : VSQLLoginState::State::kBlocked;
	ioState.fResult = nullptr;
	ioState.fLastError = inNumber;
	ioState.fLastText = inText;
	SetSuccessFlag(ioBlock, 0);
}

bool RefuseWhenBlocked(CommandCallBlock& ioBlock, VSQLLoginState& ioState)
{
	if (ioState.fState != VSQLLoginState::State::kBlocked)
		return false;
	Refuse(ioBlock, ioState, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorBlocked), VString("Could not recover from previous errors."));
	return true;
}

bool RefuseWhenIdle(CommandCallBlock& ioBlock, VSQLLoginState& ioState)
{
	if (RefuseWhenBlocked(ioBlock, ioState))
		return true;
	if (ioState.fState != VSQLLoginState::State::kIdle)
		return false;
	Refuse(ioBlock, ioState, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorNotExecuted), VString("Statement has not been executed yet."));
	return true;
}

// One statement on the server: parsed as the component parses (references become numbered
// parameters, the values only bound), run once per element of array parameters, the result
// of the last run kept for the loads.
void ExecuteOnServer(CommandCallBlock& ioBlock, VSQLLoginState& ioState, const VString& inText)
{
	std::vector<SQLStatementText> statements;
	SQLParseFailure failure;
	if (VError err = SQLStatementParser::Split(inText, statements, failure))
		return Refuse(ioBlock, ioState, NATIVE_ERRCODE_FROM_VERROR(err), failure.fText.IsEmpty() ? VString("Parsing failed.") : failure.fText);
	if (statements.size() != 1)
		return Refuse(ioBlock, ioState, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorSeveralStatements), VString("Only one command at a time can be executed."));
	VString errorText;
	if (VError err = ioState.fBindings.ValidateBindings(ioBlock, statements[0].fInputs, errorText))
		return Refuse(ioBlock, ioState, NATIVE_ERRCODE_FROM_VERROR(err), VString("Validation of command parameters failed."));
	VRefPtr<VSQLQzResultSet> result;
	for (int32_t run = 0, runs = ioState.fBindings.CountRuns(); run < runs; ++run) {
		std::vector<std::unique_ptr<VValueSingle>> values;
		if (VError err = ioState.fBindings.ComputeInputValues(run, values))
			return Refuse(ioBlock, ioState, NATIVE_ERRCODE_FROM_VERROR(err), VString("Validation of command parameters failed."));
		std::vector<const VValueSingle*> bound;
		for (const auto& value : values)
			bound.push_back(value.get());
		VString message;
		if (VError err = ExecuteOnSQLConnection(*ioState.fServer, statements[0].fSQL, bound, result, message))
			return Refuse(ioBlock, ioState, NATIVE_ERRCODE_FROM_VERROR(err), message, ERRCODE_FROM_VERROR(err));
	}
	ioState.fResult = result;
	ioState.fColumns = result ? result->CountColumns() : 0;
	ioState.fRows = result ? (ioState.fColumns > 0 ? result->CountRows() : result->CountChangedRows()) : 0;
	ioState.fPosition = -1;
	ioState.fState = VSQLLoginState::State::kOpen;
	ioState.fLastError = 0;
	ioState.fLastText.Clear();
	SetSuccessFlag(ioBlock, 1);
}

// One statement of a block on the server: its references bound, run once per element of array
// parameters, the last run's rows loaded into its INTO targets.
VError ExecuteStatementOnConnection(CommandCallBlock& ioBlock, CSQLQzConnection& ioServer, const SQLStatementText& inStatement, VString& outText)
{
	VODBC_SQL_BindingsForExecute bindings(GetCommandContext(ioBlock));
	if (VError err = bindings.ValidateBindings(ioBlock, inStatement.fInputs, outText))
		return err;
	if (VError err = bindings.BindResultColumns(ioBlock, inStatement.fIntos, outText))
		return err;
	VRefPtr<VSQLQzResultSet> result;
	for (int32_t run = 0, runs = bindings.CountRuns(); run < runs; ++run) {
		std::vector<std::unique_ptr<VValueSingle>> values;
		if (VError err = bindings.ComputeInputValues(run, values)) {
			outText = VString("Failed to get parameter values.");
			return err;
		}
		std::vector<const VValueSingle*> bound;
		for (const auto& value : values)
			bound.push_back(value.get());
		if (VError err = ExecuteOnSQLConnection(ioServer, inStatement.fSQL, bound, result, outText))
			return err;
	}
	if (!bindings.HasTargets())
		return VE_OK;
	const int64_t columns = result ? result->CountColumns() : 0;
	if (columns == 0) {
		outText = VString("The statement gives no rows for its INTO targets.");
		return kSQLErrorBadTarget;
	}
	VSQLQzRowReader reader(result.Get(), 0);
	int64_t loaded = 0;
	return bindings.LoadRowsFrom(reader, -1, columns, loaded, outText);
}

} // namespace

bool IsRemoteSQLContext(CommandCallBlock& ioBlock)
{
	return IsCommandDatabaseRemote(ioBlock);
}

namespace SQLLocalLogin {

bool BlocksUseLogin(CommandCallBlock& ioBlock)
{
	const VSQLLoginState* state = StateOf(ioBlock);
	return state && state->fBlocksUseLogin && state->fServer;
}

void ExecuteSQLBlockRemotely(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetSuccessFlag(ioBlock, 1);
	// The server of an SQL login for blocks; a client's own application server offers none.
	VSQLLoginState* state = StateOf(ioBlock);
	if (!state || !state->fBlocksUseLogin || !state->fServer || !state->fServer->IsConnected()) {
		ThrowSQLError(context, kSQLErrorNoRemoteServer, VString("Remote SQL Server is not available."), nullptr, -1, -1, false);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VString text;
	GetParamString(ioBlock, 1, text);
	std::vector<SQLStatementText> statements;
	SQLParseFailure failure;
	if (VError err = SQLStatementParser::Split(text, statements, failure)) {
		if (err != kSQLErrorNoStatement) {
			ThrowSQLError(context, err, failure.fText.IsEmpty() ? VString("Parsing failed.") : failure.fText, &text, failure.fStart, failure.fEnd, false);
			SetSuccessFlag(ioBlock, 0);
		}
		return;
	}
	// A failing statement raises its error and the next one still runs; the block fails when
	// its last statement did.
	VError last = VE_OK;
	for (size_t i = 0; i < statements.size(); ++i) {
		const SQLStatementText statement = statements[i];
		VString errorText;
		if (statement.fKind == kSQLKindExecuteImmediate) {
			VString immediate;
			std::vector<SQLStatementText> produced;
			if ((last = ComputeImmediateText(ioBlock, statement.fInputs, immediate, errorText)) == VE_OK)
				last = SQLStatementParser::SplitImmediate(statement, immediate, produced, failure);
			if (last == kSQLErrorNoStatement) {
				last = VE_OK;
				continue;
			}
			if (last != VE_OK) {
				const bool parse = last == kSQLErrorParse;
				ThrowSQLError(context, last, parse ? (failure.fText.IsEmpty() ? VString("Parsing failed.") : failure.fText) : errorText, parse ? &immediate : nullptr,
					parse ? failure.fStart : -1, parse ? failure.fEnd : -1, false);
				break;
			}
			statements.insert(statements.begin() + ptrdiff_t(i) + 1, produced.begin(), produced.end());
			continue;
		}
		last = ExecuteStatementOnConnection(ioBlock, *state->fServer, statement, errorText);
		if (last != VE_OK)
			ThrowSQLError(context, last, errorText.IsEmpty() ? VString("Execution failed.") : errorText, nullptr, -1, -1, false);
	}
	if (last != VE_OK)
		SetSuccessFlag(ioBlock, 0);
}

bool IsLocalDataSource(const VString& inSource)
{
	std::string upper = inSource.ToUTF8();
	for (char& c : upper)
		c = char(std::toupper(static_cast<unsigned char>(c)));
	return upper == kLocalSource;
}

bool IsQzSQLDataSource(const VString& inSource)
{
	std::string upper = inSource.ToUTF8().substr(0, 3);
	for (char& c : upper)
		c = char(std::toupper(static_cast<unsigned char>(c)));
	return upper == "IP:" || upper == "QZ:";
}

bool IsLoggedIn(CommandCallBlock& ioBlock)
{
	return StateOf(ioBlock) != nullptr;
}

bool IsLoggedIn(VDBLanguageContext* inContext)
{
	return StateOf(inContext) != nullptr;
}

void SQLLogin(CommandCallBlock& ioBlock, const VString& inUser, const VString& inPassword)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	context->SetSQLConnection(nullptr);
	// A client's local engine is its server's, whose SQL server offers no service yet.
	if (IsRemoteSQLContext(ioBlock)) {
		ReportSQLError(kSQLCommandError, NATIVE_ERRCODE_FROM_VERROR(kSQLConnectorLoginRefused), ERRCODE_FROM_VERROR(kSQLConnectorLoginRefused),
			VString("Failed to connect to the remote server."));
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VSQLComponent* component = VSQLComponent::Get();
	VDBBaseContext* base = context->GetBaseContext();
	CDBQzBaseContext* engine = base ? base->GetEngineContext() : nullptr;
	// Without the component, or a database of the engine's to serve, there is no local server.
	if (!component || !engine) {
		ReportSQLError(kSQLCommandError, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorServerUnavailable), kSQLComponentKind, VString("DBQz SQL server is not available"));
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// A login naming a user is checked against the structure's users and groups (a refusal
	// waits as every refused login does); the session then runs on the process's connection.
	if (!inUser.IsEmpty()) {
		VQzDatabase* database = context->GetDatabase();
		VSecurityManager* manager = database ? database->GetSecurityManager() : nullptr;
		VRefPtr<VSecurityToken> token(manager ? manager->OpenTokenForUserName(inUser, inPassword, false, nullptr) : nullptr, false);
		if (!token) {
			ReportSQLError(kSQLCommandError, NATIVE_ERRCODE_FROM_VERROR(kSQLConnectorLoginRefused), ERRCODE_FROM_VERROR(kSQLConnectorLoginRefused),
				VString("Failed to log in to the SQL server."));
			SetSuccessFlag(ioBlock, 0);
			return;
		}
	}
	SQLSessionID id;
	if (VError err = component->CreateSession(id, engine, VString(), VString(), kSQLSessionLogin)) {
		ReportSQLError(kSQLCommandError, NATIVE_ERRCODE_FROM_VERROR(err), ERRCODE_FROM_VERROR(err), VString("Failed to log in to the SQL server."));
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VRefPtr<VSQLLoginState> state(new VSQLLoginState(context, id), false);
	context->SetSQLConnection(state.Get());
	SetSuccessFlag(ioBlock, 1);
}

void LoginToServer(CommandCallBlock& ioBlock, const VString& inSource, const VString& inUser, const VString& inPassword, int32_t inTimeoutMs, bool inBlocks)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	context->SetSQLConnection(nullptr);
	VError err = VE_OK;
	VString message;
	VQzDatabase* database = context->GetDatabase();
	VRefPtr<CSQLQzConnection> server(ConnectToSQLServer(inSource, database ? database->GetSettings() : nullptr, inUser, inPassword, inTimeoutMs, err, message), false);
	if (!server) {
		if (err == VE_OK)
			err = kSQLConnectorLoginRefused;
		ReportSQLError(kSQLCommandError, NATIVE_ERRCODE_FROM_VERROR(err), ERRCODE_FROM_VERROR(err), VString("Failed to connect to the remote server."));
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	std::string name = inSource.ToUTF8();
	for (char& c : name)
		c = char(std::toupper(static_cast<unsigned char>(c)));
	VRefPtr<VSQLLoginState> state(new VSQLLoginState(context, VString(name.c_str()), server.Get(), inBlocks), false);
	context->SetSQLConnection(state.Get());
	SetSuccessFlag(ioBlock, 1);
}

void SQLLogout(CommandCallBlock& ioBlock)
{
	GetCommandContext(ioBlock)->SetSQLConnection(nullptr);
	SetSuccessFlag(ioBlock, 1);
}

void ExecuteSQLStatement(CommandCallBlock& ioBlock)
{
	VSQLLoginState* state = StateOf(ioBlock);
	VSQLComponent* component = VSQLComponent::Get();
	if (!state || (!component && !state->fServer) || RefuseWhenBlocked(ioBlock, *state))
		return;
	if (state->fState == VSQLLoginState::State::kOpen)
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorResultOpen), VString("Statement already opened."));
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	state->fBindings = VODBC_SQL_BindingsForExecute(context);
	state->fBindings.SetPreBound(std::move(state->fPreBound));
	state->fPreBound.clear();
	std::vector<VRefPtr<VDataSource>> targets;
	for (int32_t i = 2; i <= ioBlock.count; ++i)
		targets.emplace_back(GetParamDataSource(ioBlock, i, false), false);
	VString text, errorText;
	if (VError err = VODBC_SQL_BindingsForExecute::ValidateExecutionBinds(context, targets))
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(err), VString("Validation of execution binds failed."));
	if (VError err = state->fBindings.BindTargets(ioBlock, targets, errorText))
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(err), VString("Failed to store bind defintions."));
	GetParamString(ioBlock, 1, text);
	if (state->fServer)
		return ExecuteOnServer(ioBlock, *state, text);
	int32_t count = 0;
	SQLParseFailure failure;
	if (VError err = component->ParseStatements(state->fID, text, count, failure))
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(err), failure.fText.IsEmpty() ? VString("Parsing failed.") : failure.fText);
	if (count != 1)
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorSeveralStatements), VString("Only one command at a time can be executed."));
	const SQLStatementText* statement = nullptr;
	if (VError err = component->GetStatement(state->fID, 0, statement))
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(err), VString("Parsing failed."));
	if (VError err = state->fBindings.ValidateBindings(ioBlock, statement->fInputs, errorText))
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(err), VString("Validation of command parameters failed."));
	bool ran = false;
	if (VError err = state->fBindings.ExecuteWithBindings(*component, state->fID, 0, state->fRows, state->fColumns, ran, errorText))
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(err), errorText.IsEmpty() ? VString("Execution failed.") : errorText);
	state->fPosition = -1;
	state->fState = VSQLLoginState::State::kOpen;
	state->fLastError = 0;
	state->fLastText.Clear();
	SetSuccessFlag(ioBlock, 1);
}

bool SetSQLParameter(CommandCallBlock& ioBlock)
{
	VSQLLoginState* state = StateOf(ioBlock);
	if (!state || (!VSQLComponent::Get() && !state->fServer))
		return false;
	if (RefuseWhenBlocked(ioBlock, *state))
		return true;
	// A field or an array is read when the statement runs; a variable's value is taken now.
	VRefPtr<VDataSource> source(ioBlock.count >= 1 ? GetParamDataSource(ioBlock, 1, false) : nullptr, false);
	SQLPreBoundEntry entry;
	if (source) {
		VODBCBind probe(GetCommandContext(ioBlock), source.Get(), int16_t(1));
		if (probe.IsField() || probe.IsArray()) {
			entry.fSource = source;
		} else {
			VValueSingle* copy = nullptr;
			if (source->GetVValueCopy(copy) == kDsOK)
				entry.fValue.reset(copy);
			else
				delete copy;
		}
	}
	if (!entry.fSource && !entry.fValue) {
		ReportSQLError(kSQLCommandError, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorBinding), kSQLComponentKind, VString("Unknown bind entity."));
		SetSuccessFlag(ioBlock, 0);
		return true;
	}
	state->fPreBound.push_back(std::move(entry));
	SetSuccessFlag(ioBlock, 1);
	return true;
}

void TestSQLEndOfResult(CommandCallBlock& ioBlock)
{
	VSQLLoginState* state = StateOf(ioBlock);
	if (!state || RefuseWhenIdle(ioBlock, *state)) {
		SetResultBoolean(ioBlock, true);
		return;
	}
	SetResultBoolean(ioBlock, state->fPosition >= state->fRows - 1);
	SetSuccessFlag(ioBlock, 1);
}

void LoadSQLRows(CommandCallBlock& ioBlock, int32_t inCount)
{
	VSQLLoginState* state = StateOf(ioBlock);
	VSQLComponent* component = VSQLComponent::Get();
	if (!state || (!component && !state->fServer) || RefuseWhenIdle(ioBlock, *state))
		return;
	if (!state->fBindings.HasTargets()) {
		SetSuccessFlag(ioBlock, 1);
		return;
	}
	if (state->fPosition >= state->fRows - 1)
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorPastLastRow), VString("Reached result's EOF."));
	int64_t loaded = 0;
	VString errorText;
	VError err = VE_OK;
	if (state->fServer) {
		VSQLQzRowReader reader(state->fResult.Get(), state->fPosition + 1);
		err = state->fBindings.LoadRowsFrom(reader, inCount, state->fColumns, loaded, errorText);
	} else {
		err = state->fBindings.LoadRows(*component, state->fID, state->fPosition + 1, inCount, state->fColumns, loaded, errorText);
	}
	if (err)
		return Refuse(ioBlock, *state, NATIVE_ERRCODE_FROM_VERROR(err), VString("Failed to update bound entities."));
	state->fPosition += loaded;
	SetSuccessFlag(ioBlock, 1);
}

void CloseSQLResult(CommandCallBlock& ioBlock)
{
	VSQLLoginState* state = StateOf(ioBlock);
	VSQLComponent* component = VSQLComponent::Get();
	if (!state || (!component && !state->fServer) || RefuseWhenIdle(ioBlock, *state))
		return;
	if (state->fServer)
		state->fResult = nullptr;
	else
		component->CloseResult(state->fID);
	state->fState = VSQLLoginState::State::kIdle;
	state->fRows = state->fColumns = 0;
	state->fPosition = -1;
	SetSuccessFlag(ioBlock, 1);
}

void GetSQLLastError(CommandCallBlock& ioBlock)
{
	VSQLLoginState* state = StateOf(ioBlock);
	if (!state)
		return;
	SetParamLong(ioBlock, 1, state->fLastError);
	if (ioBlock.count >= 2)
		SetParamString(ioBlock, 2, state->fLastText);
	SetSuccessFlag(ioBlock, 1);
}

} // namespace SQLLocalLogin
