#pragma once

// The SQL commands on a login to the local SQL engine (";DBQz_SQL_LOCAL;") or to an SQL
// server by address: one statement at a time run on the SQL component or the server, its
// rows loaded into the command's targets. On the local engine each refusal blocks the login
// until logout and a new login.

#include <cstdint>

class VDBLanguageContext;
struct CommandCallBlock;

namespace ulmo {
class VString;
}

// Whether the command runs on a client of an application server (a component's host
// included): its SQL is then the server's, not this program's.
bool IsRemoteSQLContext(CommandCallBlock& ioBlock);

namespace SQLLocalLogin {

bool IsLocalDataSource(const ulmo::VString& inSource);
// "IP:" or "Qz:" (any case): an SQL server.
bool IsQzSQLDataSource(const ulmo::VString& inSource);
// Whether the process is logged in to the local engine.
bool IsLoggedIn(CommandCallBlock& ioBlock);
bool IsLoggedIn(VDBLanguageContext* inContext);

void SQLLogin(CommandCallBlock& ioBlock, const ulmo::VString& inUser, const ulmo::VString& inPassword);
// A login to an SQL server by address ("IP:") or published name ("Qz:"): its statements run
// there, one at a time; with inBlocks (the star) the process's Begin SQL blocks too.
void LoginToServer(CommandCallBlock& ioBlock, const ulmo::VString& inSource, const ulmo::VString& inUser, const ulmo::VString& inPassword, int32_t inTimeoutMs, bool inBlocks);
// Whether the process's blocks run on the server of its SQL login.
bool BlocksUseLogin(CommandCallBlock& ioBlock);
// Parameter 1's block on that server: each statement parsed here, its references bound, run
// once per element of array parameters and its rows loaded into its INTO targets.
void ExecuteSQLBlockRemotely(CommandCallBlock& ioBlock);
void SQLLogout(CommandCallBlock& ioBlock);
void ExecuteSQLStatement(CommandCallBlock& ioBlock);
// 823 on the login: the next statement's next "?" takes the field, the array or the value of
// the variable now. False (not handled) without a login.
bool SetSQLParameter(CommandCallBlock& ioBlock);
void TestSQLEndOfResult(CommandCallBlock& ioBlock);
void LoadSQLRows(CommandCallBlock& ioBlock, int32_t inCount);
void CloseSQLResult(CommandCallBlock& ioBlock);
void GetSQLLastError(CommandCallBlock& ioBlock);

} // namespace SQLLocalLogin
