// The structure's picture library: list its pictures, get one by number or name, store one
// under a number and name, remove one. Changes hold the library's design lock for the call.

#include "database/application/PictureLibraryAccess.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "pictures/library/VPictureLibrary.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VPicture.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/locks/VQzUserLockManager.h"

using namespace ulmo;

namespace {

constexpr sLONG kMaxLibraryNumber = 32767;
constexpr sLONG kResMessageWrite = 112; // "The resource could not be written."

// The library of the command's structure database; null for a database without resources.
VPictureLibrary* GetCommandPictureLibrary(const CommandCallBlock& inBlock)
{
	VQzDatabase* database = GetCommandStructureDatabase(inBlock);
	VPictureLibraryAccess* access = database ? database->GetPictureLibrary() : nullptr;
	return access ? &access->GetLibrary() : nullptr;
}

// Parameter N as a picture number, or a name looked up in any case: -1 when no entry has it.
sLONG GetParamLibraryNumber(CommandCallBlock& ioBlock, int32_t inNumber, const VPictureLibrary& inLibrary)
{
	if (IsNumericKind(GetParamKind(ioBlock, inNumber)))
		return GetParamLong(ioBlock, inNumber);
	VString name;
	sLONG number = -1;
	(void)GetParamString(ioBlock, inNumber, name);
	return inLibrary.FindLibraryPictureByName(name, number) ? number : -1;
}

// Numbers array; names array (564): both emptied, then filled in number order.
void PictureLibraryList(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> numbersSource(GetParamDataSource(ioBlock, 1, false), false);
	VRefPtr<VDataSource> namesSource(GetParamDataSource(ioBlock, 2, false), false);
	if (!numbersSource || !namesSource)
		return;
	VDataSource_array_link numbers(numbersSource.Get(), &ioBlock);
	VDataSource_array_link names(namesSource.Get(), &ioBlock);
	if (!numbers.ResizeChecked(0, lkLongInteger) || !names.ResizeChecked(0, lkTextHandle))
		return;
	VPictureLibrary* library = GetCommandPictureLibrary(ioBlock);
	if (!library)
		return;
	for (const VRefPtr<VPictureLibraryEntry>& entry : library->GetEntries()) {
		if (numbers.AppendNumber(entry->GetNumber()) != 0 || names.AppendString(entry->GetName()) != 0) {
			(void)numbers.ResizeChecked(0, lkLongInteger);
			(void)names.ResizeChecked(0, lkTextHandle);
			return;
		}
	}
}

// Number or name; picture (565).
void PictureLibraryGet(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VPictureLibrary* library = GetCommandPictureLibrary(ioBlock);
	VPicture picture;
	if (!library || !library->GetPicture(GetParamLibraryNumber(ioBlock, 1, *library), picture))
		return;
	if (SetParamPicture(ioBlock, 2, picture))
		SetSuccessFlag(ioBlock, 1);
}

// Picture; number; name (566): stored by name, an entry of the name keeping its number.
void PictureLibrarySet(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	if (!CheckCommandAllowedInComponent(ioBlock))
		return;
	VPicture picture;
	VString name;
	(void)GetParamPicture(ioBlock, 1, picture);
	sLONG number = GetParamLong(ioBlock, 2);
	(void)GetParamString(ioBlock, 3, name);
	VPictureLibrary* library = GetCommandPictureLibrary(ioBlock);
	VQzUserLock* lock = library ? library->LockForChange() : nullptr;
	if (!lock) {
		// No library, or another user changes it.
		ThrowLanguageError(GetCommandContext(ioBlock), kResMessageWrite, kErrorStructureLocked);
		return;
	}
	// No number (0) stands for a new one, unless an entry bears the name.
	sLONG named = 0;
	const VPictureLibrary::StoreMode mode = number < 1 && !library->FindLibraryPictureByName(name, named) ? VPictureLibrary::kStoreUnderNewNumber : VPictureLibrary::kStoreByName;
	if (number >= 0 && number <= kMaxLibraryNumber) {
		VError error = VE_OK;
		{
			StErrorContextInstaller errors(false);
			error = library->StorePicture(lock, number, name, picture, mode);
		}
		if (error == VE_OK) {
			SetSuccessFlag(ioBlock, 1);
		} else {
			// The container's refusal (a structure opened read-only), else the picture another
			// user holds.
			const int16_t written = library->GetLastResourceError();
			ThrowLanguageError(GetCommandContext(ioBlock), kResMessageWrite, written != 0 ? written : kErrorStructureLocked);
		}
	}
	VPictureLibrary::ReleaseLock(lock);
}

// Number or name (567): true when removed; an unknown one is false without error.
void PictureLibraryRemove(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	if (!CheckCommandAllowedInComponent(ioBlock))
		return;
	VPictureLibrary* library = GetCommandPictureLibrary(ioBlock);
	VQzUserLock* lock = library ? library->LockForChange() : nullptr;
	if (!lock)
		return;
	const sLONG number = GetParamLibraryNumber(ioBlock, 1, *library);
	if (number >= 0 && library->HasPicture(number) && library->RemovePicture(lock, number) == VE_OK)
		SetSuccessFlag(ioBlock, 1);
	VPictureLibrary::ReleaseLock(lock);
}

const CommandRow kPictureLibraryRows[] = {
	{ 564, &PictureLibraryList, 0 },
	{ 565, &PictureLibraryGet, 0 },
	{ 566, &PictureLibrarySet, 0 },
	{ 567, &PictureLibraryRemove, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(PictureLibraryCommands, kPictureLibraryRows);
