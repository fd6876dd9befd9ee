// The SQL server's commands: its start and stop (refused: the component serves no network
// yet), SQL script files run on the component, and the list of ODBC data sources.

#include "sql/embedded/SQLServerCommands.h"
#include "sql/embedded/VSQLBlockSession.h"

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VSettingsReceivers.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_array.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/ErrorRaisers.h"
#include "values/LanguageValue.h"

#include <sql.h>
#include <sqlext.h>

using namespace ulmo;

namespace {

class VSQLSettingsReceiver final : public ISqlPublication {
public:
	void PrepareSqlEngine(const VValueBag* inSettings) override { ApplySQLServerSettings(inSettings); }
};

// The component has no network server to start or stop (it needs the wire layer and the
// users and groups): both commands answer false.
void RefuseSQLServerService(CommandCallBlock& ioBlock)
{
	if (!VSQLComponent::Get()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	ThrowSQLError(GetCommandContext(ioBlock), kSQLErrorNoNetworkServer, VString("The SQL server's network service is not available."), nullptr, -1, -1, false);
	SetSuccessFlag(ioBlock, 0);
}

void StartSQLServer(CommandCallBlock& ioBlock)
{
	RefuseSQLServerService(ioBlock);
}

void StopSQLServer(CommandCallBlock& ioBlock)
{
	RefuseSQLServerService(ioBlock);
}

void ExecuteSQLScriptFile(CommandCallBlock& ioBlock)
{
	// A client's scripts would run on its server's SQL server.
	if (!CheckCommandNotRemote(ioBlock))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VSQLComponent* component = VSQLComponent::Get();
	// An empty path asks for the file; a relative one is the database folder's.
	VRefPtr<VFile> file;
	if (!component || !GetParamFileByDialog(ioBlock, 1, VString(), true, file, false) || !file) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VString path;
	file->GetPath(path);
	bool accessRights = false;
	for (int32_t i = 3; i + 1 <= ioBlock.count; i += 2) {
		VString name, value;
		if (!GetParamString(ioBlock, i, name) || !GetParamString(ioBlock, i + 1, value))
			break;
		if (name.EqualToString(VString("SQL_Use_Access_Rights"), false) && (value.EqualToString(VString("True"), false) || value.EqualToString(VString("1"), false)))
			accessRights = true;
	}
	if (accessRights) {
		// No users and groups exist to check rights against: a run that asks for them is refused.
		ThrowSQLError(context, kSQLErrorAccessRights, VString("Access rights cannot be checked."), nullptr, -1, -1, false);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	VString errorText;
	const VError err = component->ExecuteScriptFile(base ? base->GetEngineContext() : nullptr, path, errorText);
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

void ListODBCDataSources(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 1);
	const int32_t type = GetParamLong(ioBlock, 1);
	const SQLUSMALLINT first = type == 1 ? SQL_FETCH_FIRST_USER : type == 2 ? SQL_FETCH_FIRST_SYSTEM : SQL_FETCH_FIRST;
	VRefPtr<VDataSource> namesSource(GetParamDataSource(ioBlock, 2, false), false);
	VRefPtr<VDataSource> driversSource(GetParamDataSource(ioBlock, 3, false), false);
	if (!namesSource || !driversSource) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VDataSource_array names(namesSource.Get()), drivers(driversSource.Get());
	if (names.Resize(0, lkTextArray, 0, true) != kDsOK || drivers.Resize(0, lkTextArray, 0, true) != kDsOK) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	SQLHENV environment = SQL_NULL_HENV;
	if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	(void)SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
	// Buffers long enough that no name is cut short.
	SQLCHAR name[256], description[1024];
	SQLSMALLINT nameLength = 0, descriptionLength = 0;
	for (SQLUSMALLINT direction = first;; direction = SQL_FETCH_NEXT) {
		const SQLRETURN result = SQLDataSources(environment, direction, name, sizeof(name), &nameLength, description, sizeof(description), &descriptionLength);
		if (!SQL_SUCCEEDED(result))
			break;
		VString nameText, driverText;
		nameText.FromUTF8(reinterpret_cast<const char*>(name));
		driverText.FromUTF8(reinterpret_cast<const char*>(description));
		if (names.AppendString(nameText) != kDsOK || drivers.AppendString(driverText) != kDsOK)
			break;
	}
	SQLFreeHandle(SQL_HANDLE_ENV, environment);
	if (names.Flush() != kDsOK || drivers.Flush() != kDsOK)
		SetSuccessFlag(ioBlock, 0);
}

} // namespace

void ApplySQLServerSettings(const VValueBag* inSettings)
{
	VSQLComponent* component = VSQLComponent::Get();
	if (!component)
		return;
	if (!inSettings)
		if (VQzDatabase* database = VQzDatabase::GetHostDatabase())
			inSettings = database->GetSettings();
	if (!inSettings)
		return;
	// The publication's settings wait for a network server to publish: the component has none.
	const VValueBag* engine = inSettings->GetUniqueElementByPath(VString("com.qz/sql/engine"));
	component->SetCaseSensitive(engine ? engine->GetBoolOrDefault("case_sensitive", true) : true);
}

void InstallSQLSettingsReceiver()
{
	static VSQLSettingsReceiver sReceiver;
	VSettingsReceivers receivers = GetSettingsReceivers();
	receivers.fSqlPublication = &sReceiver;
	InstallSettingsReceivers(receivers);
}

const CommandRow kSQLServerCommandRows[] = {
	{ 962, &StartSQLServer, 0 },
	{ 963, &StopSQLServer, 0 },
	{ 989, &ListODBCDataSources, 0 },
	{ 1089, &ExecuteSQLScriptFile, 0 },
};

QZ_REGISTER_COMMAND_ROWS(SQLServerCommandRows, kSQLServerCommandRows);
