// The SQL and ODBC commands of the language on the process's ODBC session, or on a login to
// the local SQL engine. A login to a remote SQL server is refused: no connector is built.

#include "sql/commands/ODBCCommands.h"
#include "sql/embedded/SQLLoginCommands.h"
#include "sql/embedded/VSQLBlockSession.h"
#include "sql/odbc/SQLConnectDelegate.h"

#include "forms/commands/FormObjectParams.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VTask.h"
#include "runtime/errors/VErrorQz.h"
#include "sql/odbc/ODBCErrors.h"

using namespace ulmo;

namespace {

constexpr OsType kComponentSQLS = MakeOsType("SQLS");
constexpr int16_t kSQLCommandError = 9918;
constexpr int16_t kODBCCommandError = 9922;

// The form of the command's method is the session's while the command runs: its list boxes
// may take the result.
class StCommandForm {
public:
	StCommandForm(ODBCCommands& ioSession, CommandCallBlock& ioBlock)
		: fSession(ioSession)
	{
		// The destructor sets null and does not restore an earlier form, so two of these must not
		// be nested on one session.
		fSession.SetFormContext(GetCommandFormContext(ioBlock));
	}
	~StCommandForm() { fSession.SetFormContext(nullptr); }
	StCommandForm(const StCommandForm&) = delete;
	StCommandForm& operator=(const StCommandForm&) = delete;

private:
	ODBCCommands& fSession;
};

void LogoutODBC(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	ODBCCommands* session = ODBCCommands::Get(context, false);
	if (!session) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		return;
	}
	session->Logout();
	// The success flag is read from the session before Drop, after which the pointer is no longer
	// to be used.
	SetSuccessFromSession(ioBlock, session);
	ODBCCommands::Drop(context);
	EndPassThroughSession(context);
}

// The login to an ODBC source, or to an SQL server the text names; with the star (inStar) the
// SQL blocks use it too.
void LoginToSource(CommandCallBlock& ioBlock, VString inSource, VString inUser, VString inPassword, bool inStar)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	// Only a session with a connection is dropped. One without may hold options set ahead of the
	// login, such as the timeout read further down.
	if (ODBCCommands* current = ODBCCommands::Get(context, false); current && current->GetConnection())
		ODBCCommands::Drop(context);
	// No source: the user chooses one, a server among them.
	if (inSource.IsEmpty() && ShowODBCLoginDialog(inSource, inUser, inPassword, true) != 0)
		return;
	// The order decides the route: the local engine first, then a server the text names, and
	// whatever remains is taken as an ODBC source.
	if (SQLLocalLogin::IsLocalDataSource(inSource)) {
		SQLLocalLogin::SQLLogin(ioBlock, inUser, inPassword);
		return;
	}
	// A server by address or by published name; with the star the blocks run there too.
	if (SQLLocalLogin::IsQzSQLDataSource(inSource)) {
		ODBCCommands* options = ODBCCommands::Get(context, false);
		// The timeout comes from a session that is still there; without one, 15000 is passed.
		SQLLocalLogin::LoginToServer(ioBlock, inSource, inUser, inPassword, options ? options->GetLoginTimeout() : 15000, inStar);
		return;
	}
	// The dialog may have been accepted with no source chosen; nothing is logged in then and the
	// success flag is left alone.
	if (inSource.IsEmpty())
		return;
	ODBCCommands* session = ODBCCommands::Get(context, true);
	if (session->Login(inSource, inUser, inPassword) != 0) {
		// Set directly, as the failed session is dropped next and can no longer be asked.
		SetSuccessFlag(ioBlock, 0);
		ODBCCommands::Drop(context);
		return;
	}
	// Started only after the login has succeeded, so the SQL blocks are never given a session that
	// failed to connect.
	if (inStar)
		StartPassThroughSession(context);
	SetSuccessFromSession(ioBlock, session);
}

void LoginToDataSource(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	int32_t count = ioBlock.count;
	// The star: the login serves the SQL blocks too.
	const bool star = count > 0 && IsStarParam(ioBlock, count);
	// The star is the last parameter and must not be read as text. A source, a user and the star
	// make a count of 3, reduced to 2, and the password stays empty.
	if (star)
		--count;
	// Parameters not given stay empty, and an empty source makes LoginToSource ask the user.
	VString source, user, password;
	if (count >= 1)
		GetParamString(ioBlock, 1, source);
	if (count >= 2)
		GetParamString(ioBlock, 2, user);
	if (count >= 3)
		GetParamString(ioBlock, 3, password);
	// What is logged in is logged out first.
	if (GetActiveBackEnd(context) == kSQLBackEnd)
		context->SetSQLConnection(nullptr);
	LoginToSource(ioBlock, source, user, password, star);
}

void LogoutFromDataSource(CommandCallBlock& ioBlock)
{
	// With no login at all the ODBC branch is taken too, and LogoutODBC raises the error when
	// there is no session.
	if (GetActiveBackEnd(GetCommandContext(ioBlock)) == kSQLBackEnd)
		return SQLLocalLogin::SQLLogout(ioBlock);
	LogoutODBC(ioBlock);
}

void RunOptionCommand(CommandCallBlock& ioBlock, bool inSet)
{
	// The session is made when there is none, so that options can be set before the login that
	// uses them.
	ODBCCommands* session = ODBCCommands::Get(GetCommandContext(ioBlock), true);
	if (!session)
		return;
	const int32_t number = GetParamLong(ioBlock, 1);
	// The kind of the second parameter chooses the form of the value both ways. A number 30 is set
	// as the text "30"; on reading, a text that starts with no number gives 0.
	const bool text = IsTextKind(GetParamKind(ioBlock, 2));
	if (inSet) {
		VString value;
		if (text)
			GetParamString(ioBlock, 2, value);
		else
			value.AppendLong(GetParamLong(ioBlock, 2));
		session->SetOption(number, value);
	} else {
		VString value;
		session->GetOption(number, value);
		if (text)
			SetParamString(ioBlock, 2, value);
		else
			SetParamLong(ioBlock, 2, int32_t(std::atol(value.ToUTF8().c_str())));
	}
	// Looked up again without making one; a null session leaves the success flag as it is.
	SetSuccessFromSession(ioBlock, ODBCCommands::Get(GetCommandContext(ioBlock), false));
}

void SetConnectionOption(CommandCallBlock& ioBlock)
{
	RunOptionCommand(ioBlock, true);
}

void GetConnectionOption(CommandCallBlock& ioBlock)
{
	RunOptionCommand(ioBlock, false);
}

void RunStatement(CommandCallBlock& ioBlock)
{
	if (GetActiveBackEnd(GetCommandContext(ioBlock)) == kSQLBackEnd)
		return SQLLocalLogin::ExecuteSQLStatement(ioBlock);
	VString text;
	GetParamString(ioBlock, 1, text);
	std::vector<VRefPtr<VDataSource>> targets;
	// Parameter 1 is the statement, the rest are its targets in order: a count of 4 gives three
	// targets, a count of 1 an empty list.
	for (int32_t i = 2; i <= ioBlock.count; ++i)
		targets.emplace_back(GetParamDataSource(ioBlock, i, false), false);
	ExecuteOnODBCSession(ioBlock, text, targets);
}

void TestEndOfResult(CommandCallBlock& ioBlock)
{
	if (GetActiveBackEnd(GetCommandContext(ioBlock)) == kSQLBackEnd)
		return SQLLocalLogin::TestSQLEndOfResult(ioBlock);
	ODBCCommands* session = ODBCCommands::Get(GetCommandContext(ioBlock), false);
	// Without a session the answer is true, so that a loop reading rows until the end stops; the
	// error is raised as well.
	bool end = true;
	if (session)
		end = session->IsEndOfResult();
	else
		RaiseODBCError(kODBCErrorNoSession, nullptr);
	SetResultBoolean(ioBlock, end);
	SetSuccessFromSession(ioBlock, session);
}

void LoadResultRows(CommandCallBlock& ioBlock)
{
	// One row unless a count is given. -1 passes as the request for all rows, while -2 and below
	// are refused before either back end is asked.
	const int32_t count = ioBlock.count >= 1 ? GetParamLong(ioBlock, 1) : 1;
	if (count < -1) {
		ReportSQLError(kODBCCommandError, 1001, kComponentSQLS, VString("ODBC LOAD RECORDS: Wrong parameter - should be -1(ODBC all records)<=Parameter<=2E9"));
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (GetActiveBackEnd(GetCommandContext(ioBlock)) == kSQLBackEnd)
		return SQLLocalLogin::LoadSQLRows(ioBlock, count);
	(void)LoadODBCRows(ioBlock, count);
}

void SetStatementParameter(CommandCallBlock& ioBlock)
{
	// The local engine is offered the parameter first; a true answer ends the command.
	if (SQLLocalLogin::SetSQLParameter(ioBlock))
		return;
	ODBCCommands* session = ODBCCommands::Get(GetCommandContext(ioBlock), false);
	if (!session) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		return;
	}
	// A missing direction and a direction of 0 both become input.
	const int16_t direction = ioBlock.count >= 2 ? int16_t(GetParamLong(ioBlock, 2)) : int16_t(SQL_PARAM_INPUT);
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 1, false), false);
	session->SetParameter(source.Get(), direction ? direction : int16_t(SQL_PARAM_INPUT));
	SetSuccessFromSession(ioBlock, ODBCCommands::Get(GetCommandContext(ioBlock), false));
}

void CancelResultLoad(CommandCallBlock& ioBlock)
{
	if (GetActiveBackEnd(GetCommandContext(ioBlock)) == kSQLBackEnd)
		return SQLLocalLogin::CloseSQLResult(ioBlock);
	// True clears the session's error flag before the statement closes, so an earlier failure does
	// not decide this command's success.
	CancelODBCLoad(ioBlock, true);
}

void GetLastConnectionError(CommandCallBlock& ioBlock)
{
	if (GetActiveBackEnd(GetCommandContext(ioBlock)) == kSQLBackEnd)
		return SQLLocalLogin::GetSQLLastError(ioBlock);
	ODBCCommands* session = ODBCCommands::Get(GetCommandContext(ioBlock), false);
	// Nothing to report from: the parameters keep their values and no error is raised.
	if (!session)
		return;
	int32_t native = 0;
	VString state, message;
	// The session answers in the order native, state, message, but the command's parameters 2 to 4
	// take message, state and native.
	const int32_t code = session->GetLastError(native, state, message);
	SetParamLong(ioBlock, 1, code);
	if (ioBlock.count >= 2)
		SetParamString(ioBlock, 2, message);
	if (ioBlock.count >= 3)
		SetParamString(ioBlock, 3, state);
	if (ioBlock.count >= 4)
		SetParamLong(ioBlock, 4, native);
	SetSuccessFromSession(ioBlock, session);
}

} // namespace

int16_t GetActiveBackEnd(VDBLanguageContext* inContext)
{
	// Asked first, so the SQL login wins when an ODBC session exists beside it.
	if (SQLLocalLogin::IsLoggedIn(inContext))
		return kSQLBackEnd;
	const ODBCCommands* session = ODBCCommands::Get(inContext, false);
	// A session that only holds options, with no connection, does not count as a back end.
	return session && session->GetConnection() ? kODBCBackEnd : kNoBackEnd;
}

void SetSuccessFromSession(CommandCallBlock& ioBlock, ODBCCommands* inSession)
{
	// Null changes nothing; a caller that needs a failure without a session sets the flag to 0
	// itself.
	if (inSession)
		SetSuccessFlag(ioBlock, inSession->Succeeded() ? 1 : 0);
}

void ExecuteOnODBCSession(CommandCallBlock& ioBlock, const VString& inText, const std::vector<VRefPtr<VDataSource>>& inTargets)
{
	ODBCCommands* session = ODBCCommands::Get(GetCommandContext(ioBlock), false);
	if (!session || !session->GetConnection()) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		SetSuccessFromSession(ioBlock, session);
		return;
	}
	// The object needs its name: an unnamed temporary would end at once and take the form away
	// before the statement runs.
	const StCommandForm form(*session, ioBlock);
	(void)session->ExecuteStatement(inText, inTargets, ioBlock);
	SetSuccessFromSession(ioBlock, session);
}

bool LoadODBCRows(CommandCallBlock& ioBlock, int32_t inCount)
{
	ODBCCommands* session = ODBCCommands::Get(GetCommandContext(ioBlock), false);
	if (!session || !session->GetConnection()) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		SetSuccessFlag(ioBlock, 0);
		return false;
	}
	const StCommandForm form(*session, ioBlock);
	// Both are asked, as the load can return true while the session has recorded an error. The
	// result always agrees with the success flag.
	const bool loaded = session->LoadRows(inCount) && session->Succeeded();
	SetSuccessFlag(ioBlock, loaded ? 1 : 0);
	return loaded;
}

void CancelODBCLoad(CommandCallBlock& ioBlock, bool inClearError)
{
	ODBCCommands* session = ODBCCommands::Get(GetCommandContext(ioBlock), false);
	if (session && session->GetConnection()) {
		if (inClearError)
			session->ResetErrorFlag();
		// The statement closes but the session and its connection stay, ready for another
		// statement.
		session->CloseStatement();
	} else {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
	}
	SetSuccessFromSession(ioBlock, session);
}

void ReportSQLError(int16_t inCommandCode, sLONG inNumber, OsType inComponent, const VString& inDescription)
{
	// The command code chooses only the title: 9918 gives the SQL one, 9921 and 9922 the ODBC one,
	// any other the fallback.
	const char* title = inCommandCode == kSQLCommandError ? "Generic SQL error"
		: (inCommandCode == 9921 || inCommandCode == kODBCCommandError) ? "Generic ODBC error"
		: "SQL error description is not available";
	// The error goes to the current task; the success flag is not touched here, so the caller sets
	// it, as LoadResultRows does.
	VTask::GetCurrent()->PushRetainedError(new VErrorQz_odbc(MakeVError(inComponent, inNumber), inCommandCode, VString(title), inDescription));
}

// Ties each command number to its function. The functions are local to this file, so a new one is
// reached as a command only through a row here.
const CommandRow kODBCCommandRows[] = {
	{ 817, &LoginToDataSource, 0 },
	{ 818, &SetConnectionOption, 0 },
	{ 819, &GetConnectionOption, 0 },
	{ 820, &RunStatement, 0 },
	{ 821, &TestEndOfResult, 0 },
	{ 822, &LoadResultRows, 0 },
	{ 823, &SetStatementParameter, 0 },
	{ 824, &CancelResultLoad, 0 },
	{ 825, &GetLastConnectionError, 0 },
	{ 872, &LogoutFromDataSource, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ODBCCommandRows, kODBCCommandRows);
