#pragma once

// The SQL layer's error codes, under the component signature 'SQLS': one place names each.

#include "platform/base/VTypes.h"

constexpr ulmo::OsType kSQLComponentKind = ulmo::MakeOsType("SQLS");

constexpr ulmo::VError MakeSQLError(ulmo::sLONG inNumber)
{
	return ulmo::MakeVError(kSQLComponentKind, inNumber);
}

constexpr ulmo::VError kSQLErrorSelectionRecord = MakeSQLError(1002); // a record of the selection not loaded
constexpr ulmo::VError kSQLErrorNoComponent = MakeSQLError(1007);
constexpr ulmo::VError kSQLErrorStopped = MakeSQLError(1010); // stopped by the user
constexpr ulmo::VError kSQLErrorNoNetworkServer = MakeSQLError(1008);
constexpr ulmo::VError kSQLErrorNoRemoteServer = MakeSQLError(1009);
constexpr ulmo::VError kSQLErrorNoEngineTable = MakeSQLError(1101);
constexpr ulmo::VError kSQLErrorSeveralStatements = MakeSQLError(1211);
constexpr ulmo::VError kSQLErrorParse = MakeSQLError(1301);
constexpr ulmo::VError kSQLErrorServerUnavailable = MakeSQLError(1401);
constexpr ulmo::VError kSQLErrorNoSession = MakeSQLError(1402);
constexpr ulmo::VError kSQLErrorBadIndex = MakeSQLError(1403);
constexpr ulmo::VError kSQLErrorBinding = MakeSQLError(1404); // a name of no data, values that do not fit
constexpr ulmo::VError kSQLErrorMixedTargets = MakeSQLError(1405);
constexpr ulmo::VError kSQLErrorExecution = MakeSQLError(1406);
constexpr ulmo::VError kSQLErrorRefused = MakeSQLError(1407);
constexpr ulmo::VError kSQLErrorBlocked = MakeSQLError(1408);
constexpr ulmo::VError kSQLErrorNotExecuted = MakeSQLError(1409);
constexpr ulmo::VError kSQLErrorPastLastRow = MakeSQLError(1410);
constexpr ulmo::VError kSQLErrorResultOpen = MakeSQLError(1412);
constexpr ulmo::VError kSQLErrorBadTarget = MakeSQLError(1413);
constexpr ulmo::VError kSQLErrorIncompatibleBindings = MakeSQLError(1414);
constexpr ulmo::VError kSQLErrorTooManyTargets = MakeSQLError(1416);
constexpr ulmo::VError kSQLErrorNoStatement = MakeSQLError(1417); // no failure
constexpr ulmo::VError kSQLErrorNoPreBound = MakeSQLError(1415); // a "?" without a value set for it
constexpr ulmo::VError kSQLErrorNoTableReference = MakeSQLError(1419);
constexpr ulmo::VError kSQLErrorNoTableContext = MakeSQLError(1420);
constexpr ulmo::VError kSQLErrorOneStatement = MakeSQLError(1422);
constexpr ulmo::VError kSQLErrorQueryInto = MakeSQLError(1423);
constexpr ulmo::VError kSQLErrorImmediateArray = MakeSQLError(1425);
constexpr ulmo::VError kSQLErrorImmediateColumn = MakeSQLError(1426);
constexpr ulmo::VError kSQLErrorNestedBlock = MakeSQLError(1427);
constexpr ulmo::VError kSQLErrorNotSelection = MakeSQLError(1428);
constexpr ulmo::VError kSQLErrorAccessRights = MakeSQLError(1430);
constexpr ulmo::VError kSQLErrorUnknownName = MakeSQLError(1432);
constexpr ulmo::VError kSQLErrorNotYet = MakeSQLError(1607); // no failure
// The connector's codes: a login refused (or a server not reached), a statement the server
// refused, a connection gone.
constexpr ulmo::OsType kSQLConnectorKind = ulmo::MakeOsType("SQCO");
constexpr ulmo::VError kSQLConnectorLoginRefused = ulmo::MakeVError(kSQLConnectorKind, 1006);
constexpr ulmo::VError kSQLConnectorExecutionFailed = ulmo::MakeVError(kSQLConnectorKind, 1017);
constexpr ulmo::VError kSQLConnectorNotConnected = ulmo::MakeVError(kSQLConnectorKind, 1018);
