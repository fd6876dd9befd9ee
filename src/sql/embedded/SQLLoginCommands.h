#pragma once

// The SQL commands on a login to the local SQL engine (";DBQz_SQL_LOCAL;") or to an SQL
// server by address: one statement at a time run on the SQL component or the server, its
// rows loaded into the command's targets. On the local engine each refusal blocks the login
// until logout and a new login.

#include <cstdint>

struct CommandCallBlock;

namespace ulmo {
class VString;
}

namespace SQLLocalLogin {

bool IsLocalDataSource(const ulmo::VString& inSource);
// Whether the process is logged in to the local engine.
bool IsLoggedIn(CommandCallBlock& ioBlock);

void Login(CommandCallBlock& ioBlock, const ulmo::VString& inUser, const ulmo::VString& inPassword);
// A login to an SQL server by address ("IP:"): its statements run there, one at a time.
void LoginToServer(CommandCallBlock& ioBlock, const ulmo::VString& inSource, const ulmo::VString& inUser, const ulmo::VString& inPassword, int32_t inTimeoutMs);
void Logout(CommandCallBlock& ioBlock);
void Execute(CommandCallBlock& ioBlock);
void TestEndOfResult(CommandCallBlock& ioBlock);
void LoadRows(CommandCallBlock& ioBlock, int32_t inCount);
void CancelLoad(CommandCallBlock& ioBlock);
void GetLastError(CommandCallBlock& ioBlock);

} // namespace SQLLocalLogin
