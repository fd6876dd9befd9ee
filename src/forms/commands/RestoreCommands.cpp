// 918: an archive restored through the restore dialog.

#include "forms/dialogs/RestoreDialog.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/dialogs/StandardDialogs.h"
#include "values/LanguageValue.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"

using namespace ulmo;

namespace {

// Parameter N's text when it is a non-empty text.
bool NonEmptyTextParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString text;
	return ioBlock.count >= inNumber && IsTextKind(GetParamKind(ioBlock, inNumber)) && GetParamString(ioBlock, inNumber, text) && !text.IsEmpty();
}

// 918 (archive; destination folder): the archive (asked for in the open dialog when none is
// given) restored through the dialog into the folder, or the one the user confirms there
// (by default the folder named after the archive beside it). Success when it was; the
// document path is then the folder's, else empty.
void RestoreRun(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	bool ready = true;
	VString archive;
	if (NonEmptyTextParam(ioBlock, 1)) {
		VRefPtr<VFile> file;
		ready = GetParamFile(ioBlock, 1, true, file) && file;
		if (ready)
			file->GetPath(archive);
	}
	VFilePath folder;
	bool imposed = false;
	if (ready && NonEmptyTextParam(ioBlock, 2)) {
		VRefPtr<VFolder> chosen;
		ready = GetParamFolder(ioBlock, 2, false, chosen) && chosen;
		if (ready) {
			folder = chosen->GetPath();
			imposed = true;
		}
	}
	// With no one to confirm the folder the dialog offers, the offer stands: the dialog would
	// wait for a click that never comes.
	if (ready && !imposed && !archive.IsEmpty() && !StandardDialogsSlot().IsInstalled()) {
		folder = DefaultRestoreFolder(archive);
		imposed = true;
	}
	VFilePath destination;
	ready = ready && OpenRestoreDialog(destination, archive.IsEmpty() ? nullptr : &archive, imposed ? &folder : nullptr);
	if (context)
		context->SetDocument(ready ? destination.GetPath() : VString());
	SetSuccessFlag(ioBlock, ready ? 1 : 0);
}

} // namespace

const CommandRow kRestoreRows[] = {
	{ 918, &RestoreRun, 0 },
};

QZ_REGISTER_COMMAND_ROWS(RestoreCommands, kRestoreRows);
