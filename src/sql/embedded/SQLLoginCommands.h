#pragma once

// The SQL commands on a login to the local SQL engine (";DBQz_SQL_LOCAL;"): one statement at
// a time run on the SQL component, its rows loaded into the command's targets. Each refusal
// blocks the login until logout and a new login.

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
void Logout(CommandCallBlock& ioBlock);
void Execute(CommandCallBlock& ioBlock);
void TestEndOfResult(CommandCallBlock& ioBlock);
void LoadRows(CommandCallBlock& ioBlock, int32_t inCount);
void CancelLoad(CommandCallBlock& ioBlock);
void GetLastError(CommandCallBlock& ioBlock);

} // namespace SQLLocalLogin
