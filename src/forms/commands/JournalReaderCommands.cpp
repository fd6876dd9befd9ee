// 799: the journal reader over the current journal of the command's database, the backup
// scheduler paused while it shows.

#include "database/application/VQzDatabase.h"
#include "forms/dialogs/BackupLogReaderDialog.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/engine/CDBQzDatabase.h"

using namespace ulmo;

namespace {

// The journal must be on and have a path; either one alone raises the error and clears success.
// The database is tested for null first, because both journal questions and the reader itself go
// through it.
void JournalReaderOpen(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	if (!base || !base->IsJournalOn() || base->GetJournalPath().empty()) {
		SetLanguageErrorCode(GetCommandContext(ioBlock), kErrorNoJournal);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// No result of the reader is looked at, so success says that there was a journal to show.
	RunBackupLogReaderPausingScheduler(base->GetJournalPath(), base);
	SetSuccessFlag(ioBlock, 1);
}

} // namespace

const CommandRow kJournalReaderRows[] = {
	{ 799, &JournalReaderOpen, 0 },
};

QZ_REGISTER_COMMAND_ROWS(JournalReaderCommands, kJournalReaderRows);
