// Begin SQL blocks on the SQL component, Query by SQL and the current data source: the
// block's references are bound as parameters and INTO targets, never pasted into its text.

#include "sql/embedded/VSQLBlockSession.h"
#include "sql/embedded/PassThroughStatements.h"
#include "sql/embedded/SQLLoginCommands.h"
#include "sql/embedded/VODBC_SQL_BindingsForExecute.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/ErrorRaisers.h"

using namespace ulmo;

namespace {

constexpr const char* kLocalDataSource = ";DBQz_SQL_LOCAL;";

CDBQzBaseContext* EngineContextOf(VDBLanguageContext* inContext)
{
	VDBBaseContext* base = inContext ? inContext->GetBaseContext() : nullptr;
	return base ? base->GetEngineContext() : nullptr;
}

bool IsQuietCode(VError inCode)
{
	return inCode == kSQLErrorNoStatement || inCode == kSQLErrorNotYet;
}

// Raises the failure (the component's text, else inFallback) and closes the session; with
// inForget the process's block session goes too.
void ReportSQLFailure(VDBLanguageContext* inContext, VError inCode, const VString& inText, const char* inFallback, const VString* inStatement, sLONG inBegin, sLONG inEnd, bool inForget)
{
	ThrowSQLError(inContext, inCode, inText.IsEmpty() ? VString(inFallback) : inText, inStatement, inBegin, inEnd, false);
	if (inForget)
		inContext->SetSQLSession(nullptr);
}

// A session that could not be made: the failure raised, whatever the creation left closed.
// The star form's end follows in ExecuteSQLBlock.
void AbortSQLBlock(CommandCallBlock& ioBlock, VError inCode, const char* inMessage, const SQLSessionID& inID)
{
	ThrowSQLError(GetCommandContext(ioBlock), inCode, VString(inMessage), nullptr, -1, -1, false);
	SetSuccessFlag(ioBlock, 0);
	if (VSQLComponent* component = VSQLComponent::Get(); component && inID.IsValid())
		component->CloseSession(inID);
}

void BeginSQLBlock(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetSuccessFlag(ioBlock, 1);
	VRefPtr<VSQLBlockSession> session = GetBlockSession(context);
	// Blocks on the server of the SQL login need no session here.
	if ((!session || session->GetDataSourceName().IsEmpty()) && SQLLocalLogin::BlocksUseLogin(ioBlock))
		return;
	// A client's blocks are its application server's, whose SQL server offers no service yet.
	if ((!session || session->GetDataSourceName().IsEmpty()) && IsRemoteSQLContext(ioBlock)) {
		ThrowSQLError(context, kSQLErrorNoRemoteServer, VString("Failed to connect to the remote server."), nullptr, -1, -1, false);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (session && session->GetDataSourceName().IsEmpty()) {
		// A block inside an open local block: it and the rest of the outer block are skipped
		// until the outer block ends.
		session->SetRefusal(kSQLErrorNestedBlock);
		session->AddRefusedLevel();
		ThrowSQLError(context, kSQLErrorNestedBlock, VString("Nested Begin/End SQL not allowed."), nullptr, -1, -1, false);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (session)
		return;
	VSQLComponent* component = VSQLComponent::Get();
	if (!component)
		return;
	SQLSessionID id;
	if (VError err = component->CreateSession(id, EngineContextOf(context), VString(), VString(), kSQLSessionBlock))
		return AbortSQLBlock(ioBlock, err, "Failed to create SQL session", id);
	VRefPtr<VSQLBlockSession> made(new VSQLBlockSession(id), false);
	context->SetSQLSession(made.Get());
}

void EndSQLBlock(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetSuccessFlag(ioBlock, 1);
	VRefPtr<VSQLBlockSession> session = GetBlockSession(context);
	if (!session || !session->GetDataSourceName().IsEmpty())
		return;
	// The end of a refused nested block keeps the session; the outer block's end clears it.
	if (session->LeaveRefusedLevel())
		return;
	context->SetSQLSession(nullptr);
}

// EXECUTE IMMEDIATE: the statement becomes those of its parameter's text.
VError ExecuteImmediateStatement(CommandCallBlock& ioBlock, VSQLComponent& inComponent, const SQLSessionID& inID, int32_t inIndex, const SQLStatementText& inStatement,
	int32_t& outCount, VString& outText, SQLParseFailure& outFailure, VString& outImmediate)
{
	if (VError err = ComputeImmediateText(ioBlock, inStatement.fInputs, outImmediate, outText))
		return err;
	const VError err = inComponent.ExecuteImmediate(inID, inIndex, outImmediate, outCount, outFailure);
	if (err != VE_OK && !IsQuietCode(err))
		outText = outFailure.fText;
	return IsQuietCode(err) ? VE_OK : err;
}

// Statement inIndex of the session with its references bound, its rows loaded into its INTO
// targets.
VError ExecuteStatementLocally(CommandCallBlock& ioBlock, VDBLanguageContext* inContext, VSQLComponent& inComponent, const SQLSessionID& inID, int32_t inIndex,
	const SQLStatementText& inStatement, VString& outText)
{
	VODBC_SQL_BindingsForExecute bindings(inContext);
	if (VError err = bindings.ValidateBindings(ioBlock, inStatement.fInputs, outText))
		return err;
	if (VError err = bindings.BindResultColumns(ioBlock, inStatement.fIntos, outText))
		return err;
	int64_t rows = 0, columns = 0;
	bool ran = false;
	if (VError err = bindings.ExecuteWithBindings(inComponent, inID, inIndex, rows, columns, ran, outText))
		return err;
	return ran ? bindings.LoadResult(inComponent, inID, rows, columns, outText) : VE_OK;
}

void RunLocalBlock(CommandCallBlock& ioBlock, VDBLanguageContext* inContext, VSQLBlockSession* inSession)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	VSQLComponent* component = VSQLComponent::Get();
	if (!component) {
		ThrowSQLError(inContext, kSQLErrorNoComponent, VString("SQL Server is not available."), nullptr, -1, -1, false);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VRefPtr<VSQLBlockSession> session(inSession);
	if (!session || !component->HasSession(session->GetID())) {
		SQLSessionID id;
		if (VError err = component->CreateSession(id, EngineContextOf(inContext), VString(), VString(), kSQLSessionBlock))
			return AbortSQLBlock(ioBlock, err, "Failed to create SQL session", id);
		session = VRefPtr<VSQLBlockSession>(new VSQLBlockSession(id), false);
		inContext->SetSQLSession(session.Get());
	}
	const SQLSessionID id = session->GetID();
	int32_t count = 0;
	SQLParseFailure failure;
	VError err = component->ParseStatements(id, text, count, failure);
	if (err != VE_OK) {
		if (!IsQuietCode(err)) {
			ReportSQLFailure(inContext, err, failure.fText, "Parsing failed.", &text, failure.fStart, failure.fEnd, true);
			SetSuccessFlag(ioBlock, 0);
		}
		return;
	}
	VString errorText, immediate;
	bool immediateFailed = false;
	for (int32_t i = 0; err == VE_OK && i < count; ++i) {
		const SQLStatementText* statement = nullptr;
		if ((err = component->GetStatement(id, i, statement)) != VE_OK)
			break;
		if (statement->fKind == kSQLKindExecuteImmediate) {
			int32_t produced = 0;
			err = ExecuteImmediateStatement(ioBlock, *component, id, i, *statement, produced, errorText, failure, immediate);
			immediateFailed = err == kSQLErrorParse;
			count += produced - 1;
			--i;
			continue;
		}
		const SQLStatementText copy = *statement; // the component's list may change below
		err = ExecuteStatementLocally(ioBlock, inContext, *component, id, i, copy, errorText);
	}
	if (err == VE_OK)
		return;
	if (immediateFailed)
		ReportSQLFailure(inContext, err, errorText, "Parsing failed.", &immediate, failure.fStart, failure.fEnd, true);
	else
		ReportSQLFailure(inContext, err, errorText, "Execution failed.", nullptr, -1, -1, true);
	SetSuccessFlag(ioBlock, 0);
}

void ExecuteSQLBlock(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	const bool star = ioBlock.count >= 2 && IsStarParam(ioBlock, 2);
	// A pass-through session before the SQL login's server.
	VRefPtr<VSQLBlockSession> session = GetBlockSession(context);
	if ((!session || session->GetDataSourceName().IsEmpty()) && (IsRemoteSQLContext(ioBlock) || SQLLocalLogin::BlocksUseLogin(ioBlock)))
		return SQLLocalLogin::ExecuteSQLBlockRemotely(ioBlock);
	if (star)
		BeginSQLBlock(ioBlock);
	SetSuccessFlag(ioBlock, 1);
	session = GetBlockSession(context);
	if (session && !session->GetDataSourceName().IsEmpty()) {
		VString errorText;
		if (VError err = PassThrough::ExecutePassThroughBlock(ioBlock, errorText)) {
			ThrowSQLError(context, err, errorText.IsEmpty() ? VString("Failed to execute pass-through statement.") : errorText, nullptr, -1, -1, false);
			SetSuccessFlag(ioBlock, 0);
		}
	} else if (session && session->GetRefusal() == kSQLErrorNestedBlock) {
		SetSuccessFlag(ioBlock, 0);
	} else {
		RunLocalBlock(ioBlock, context, session.Get());
	}
	if (star) {
		const bool succeeded = context->IsOKSet();
		EndSQLBlock(ioBlock);
		SetSuccessFlag(ioBlock, succeeded ? 1 : 0);
	}
}

void GetCurrentSQLDataSource(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetSuccessFlag(ioBlock, 1);
	VString name;
	if (VRefPtr<VSQLBlockSession> session = GetBlockSession(context))
		name = session->GetDataSourceName();
	// The SQL login's source: the local engine, or the server it names.
	if (VRefPtr<VSQLConnection> login(name.IsEmpty() ? context->GetSQLConnection() : nullptr, false); login)
		name = login->GetName();
	if (name.IsEmpty())
		if (ODBCCommands* odbc = ODBCCommands::Get(context, false); odbc && odbc->GetConnection() && odbc->GetConnection()->IsConnected())
			odbc->GetConnection()->GetConnectionString(name);
	if (name.IsEmpty())
		name = VString(kLocalDataSource);
	SetResultString(ioBlock, name);
}

void LoginPassThroughSource(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetSuccessFlag(ioBlock, 1);
	if (VRefPtr<VSQLBlockSession> session = GetBlockSession(context)) {
		if (session->GetDataSourceName().IsEmpty()) {
			ThrowSQLError(context, kSQLErrorNestedBlock, VString("Nested Begin/End SQL not allowed."), nullptr, -1, -1, false);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		ODBCCommands::Drop(context);
		context->SetSQLSession(nullptr);
	}
	VString source, user, password;
	GetParamString(ioBlock, 1, source);
	if (ioBlock.count >= 2)
		GetParamString(ioBlock, 2, user);
	if (ioBlock.count >= 3)
		GetParamString(ioBlock, 3, password);
	// A server's SQL is no ODBC source's: the blocks go to the server of an SQL login.
	if (SQLLocalLogin::IsQzSQLDataSource(source)) {
		ODBCCommands::Drop(context);
		ODBCCommands* options = ODBCCommands::Get(context, false);
		SQLLocalLogin::LoginToServer(ioBlock, source, user, password, options ? options->GetLoginTimeout() : 15000, true);
		return;
	}
	if (SQLLocalLogin::IsLocalDataSource(source)) {
		// Blocks on the local engine need no pass-through.
		ReportSQLError(9918, NATIVE_ERRCODE_FROM_VERROR(kSQLErrorServerUnavailable), kSQLComponentKind, VString("DBQz SQL server is not available"));
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	ODBCCommands::Drop(context);
	ODBCCommands* odbc = ODBCCommands::Get(context, true);
	if (!odbc || odbc->Login(source, user, password) != 0) {
		ODBCCommands::Drop(context);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	StartPassThroughSession(context);
}

void LogoutPassThroughSource(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetSuccessFlag(ioBlock, 1);
	VRefPtr<VSQLBlockSession> session = GetBlockSession(context);
	if ((!session || session->GetDataSourceName().IsEmpty()) && SQLLocalLogin::BlocksUseLogin(ioBlock))
		return SQLLocalLogin::SQLLogout(ioBlock);
	if (!session || session->GetDataSourceName().IsEmpty())
		return;
	if (ODBCCommands* odbc = ODBCCommands::Get(context, false))
		odbc->Logout();
	ODBCCommands::Drop(context);
	context->SetSQLSession(nullptr);
}

// "[name]" with each "]" of the name doubled.
VString BracketedName(const VString& inName)
{
	VString out("[");
	for (char16_t c : inName.View()) {
		out += VString(&c, 1);
		if (c == u']')
			out += VString(u"]");
	}
	out += VString(u"]");
	return out;
}

VString Trimmed(const VString& inText)
{
	std::u16string_view view = inText.View();
	while (!view.empty() && (view.front() == u' ' || view.front() == u'\t' || view.front() == u'\r' || view.front() == u'\n'))
		view.remove_prefix(1);
	while (!view.empty() && (view.back() == u' ' || view.back() == u'\t' || view.back() == u'\r' || view.back() == u'\n'))
		view.remove_suffix(1);
	return VString(view.data(), VIndex(view.size()));
}

VError RunQuery(CommandCallBlock& ioBlock, VDBLanguageContext* inContext, VSQLComponent& inComponent, const SQLSessionID& inID, const VString& inText, VDBTableContext_dbqz_Table& ioTable, VString& outText)
{
	int32_t count = 0;
	SQLParseFailure failure;
	if (VError err = inComponent.ParseStatements(inID, inText, count, failure)) {
		outText = failure.fText;
		return err == kSQLErrorNoStatement ? kSQLErrorOneStatement : err;
	}
	if (count != 1)
		return kSQLErrorOneStatement;
	const SQLStatementText* statement = nullptr;
	if (VError err = inComponent.GetStatement(inID, 0, statement))
		return err;
	if (!statement->fIntos.empty())
		return kSQLErrorQueryInto;
	VODBC_SQL_BindingsForExecute bindings(inContext);
	if (VError err = bindings.ValidateBindings(ioBlock, statement->fInputs, outText)) {
		outText = VString("Input parameter validation failed.");
		return err;
	}
	if (bindings.HasArrayOrListBoxBindings() || bindings.HasColumnBindings()) {
		outText = VString("Columns and arrays as parameters are not allowed.");
		return kSQLErrorIncompatibleBindings;
	}
	int64_t rows = 0, columns = 0;
	bool ran = false;
	if (VError err = bindings.ExecuteWithBindings(inComponent, inID, 0, rows, columns, ran, outText))
		return err;
	sLONG table = 0;
	std::vector<sLONG> records;
	const VError selected = inComponent.GetSelection(inID, table, records);
	inComponent.CloseResult(inID);
	if (selected != VE_OK || table != ioTable.GetEngineTable()->GetNumber()) {
		outText = VString("Result is not a selection.");
		return kSQLErrorNotSelection;
	}
	VRefPtr<CDBQzSelection> selection(new CDBQzSelection(ioTable.GetEngineTable()), false);
	selection->SetRecordNumbers(std::move(records));
	ioTable.SetCurrentSelection(selection.Get());
	if (selection->GetCount() > 0)
		(void)ioTable.GoToSelectedRecord(0, 0);
	return VE_OK;
}

void QueryTableBySQL(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetSuccessFlag(ioBlock, 1);
	auto fail = [&](VError inCode, const VString& inText) {
		ThrowSQLError(context, inCode, inText, nullptr, -1, -1, false);
		SetSuccessFlag(ioBlock, 0);
	};
	VSQLComponent* component = VSQLComponent::Get();
	if (!component)
		return fail(kSQLErrorNoComponent, VString("SQL Server is not available."));
	// A client's records are its server's, whose SQL server offers no service yet.
	if (IsRemoteSQLContext(ioBlock))
		return fail(kSQLErrorNoRemoteServer, VString("Failed to connect to the remote server."));
	int16_t number = 0;
	const int32_t next = GetLeadingTableParam(ioBlock, number, false);
	if (number <= 0)
		return fail(kSQLErrorNoTableReference, VString("Failed to get table reference."));
	VString condition;
	GetParamString(ioBlock, next, condition);
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	VDBQzTableProxy* proxy = base ? GetTableProxyOfDatabase(context->GetDatabase(), number) : nullptr;
	auto* table = proxy ? dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContext(proxy, true)) : nullptr;
	if (!table)
		return fail(kSQLErrorNoTableContext, VString("Failed to get table context."));
	if (!table->GetEngineTable())
		return fail(kSQLErrorNoEngineTable, VString("Failed to get DBQz table."));
	VString text = VString("SELECT * FROM ") + BracketedName(table->GetEngineTable()->GetName()) + VString(" ");
	const VString trimmed = Trimmed(condition);
	if (!trimmed.IsEmpty())
		text += VString("WHERE ") + trimmed;
	// The query's own session, closed when the command ends whatever happens.
	VRefPtr<VSQLBlockSession> session;
	SQLSessionID id;
	VString errorText;
	VError err = component->CreateSession(id, EngineContextOf(context), VString(), VString(), kSQLSessionQuery);
	if (err != VE_OK) {
		errorText = VString("Failed to create SQL session.");
	} else {
		session = VRefPtr<VSQLBlockSession>(new VSQLBlockSession(id), false);
		err = RunQuery(ioBlock, context, *component, id, text, *table, errorText);
		if (err != VE_OK && errorText.IsEmpty())
			errorText = VString(err == kSQLErrorParse || err == kSQLErrorOneStatement || err == kSQLErrorQueryInto ? "Parsing failed." : "Failed to execute statement.");
	}
	if (err != VE_OK)
		fail(err, errorText);
}

} // namespace

// --- VSQLBlockSession

VSQLBlockSession::~VSQLBlockSession()
{
	if (VSQLComponent* component = VSQLComponent::Get(); component && fID.IsValid())
		component->CloseSession(fID);
}

VRefPtr<VSQLBlockSession> GetBlockSession(VDBLanguageContext* inContext)
{
	if (!inContext)
		return {};
	VRefPtr<VBeginEndSQLSession> session(inContext->GetSQLSession(), false);
	return VRefPtr<VSQLBlockSession>(dynamic_cast<VSQLBlockSession*>(session.Get()));
}

void StartPassThroughSession(VDBLanguageContext* inContext)
{
	ODBCCommands* odbc = ODBCCommands::Get(inContext, false);
	if (!odbc || !odbc->GetConnection())
		return;
	VString name;
	odbc->GetConnection()->GetConnectionString(name);
	VRefPtr<VSQLBlockSession> session(new VSQLBlockSession(kPassThroughSessionID), false);
	session->SetDataSourceName(name);
	inContext->SetSQLSession(session.Get());
}

void EndPassThroughSession(VDBLanguageContext* inContext)
{
	if (VRefPtr<VSQLBlockSession> session = GetBlockSession(inContext); session && !session->GetDataSourceName().IsEmpty())
		inContext->SetSQLSession(nullptr);
}

const CommandRow kSQLBlockCommandRows[] = {
	{ 942, &QueryTableBySQL, 0 },
	{ 947, &ExecuteSQLBlock, 0 },
	{ 948, &BeginSQLBlock, 0 },
	{ 949, &EndSQLBlock, 0 },
	{ 959, &LoginPassThroughSource, 0 },
	{ 960, &LogoutPassThroughSource, 0 },
	{ 990, &GetCurrentSQLDataSource, 0 },
};

QZ_REGISTER_COMMAND_ROWS(SQLBlockCommandRows, kSQLBlockCommandRows);
