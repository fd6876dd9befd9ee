/*
 * Converts between a formula's text and the bytes of a formula file, in memory only; opening,
 * reading and writing the file is left to the callers.
 */
#include "forms/editors/FormulaFiles.h"

#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"

#include "platform/base/VFilePath.h"

using namespace ulmo;

std::optional<VString> ReadFormulaFileBytes(const uBYTE* inBytes, size_t inSize)
{
	if (!inBytes || inSize < 2)
		return std::nullopt;
	// Read as a signed number: a first word of 0x8000 or above never matches.
	const sWORD length = sWORD(uWORD(inBytes[0] << 8 | inBytes[1]));
	// The bytes 00 03 need exactly three more, a size of 5; a missing or a trailing byte makes the
	// file invalid.
	if (length < 0 || size_t(length) + 2 != inSize)
		return std::nullopt;
	VString text;
	// A count of zero skips the conversion and gives an empty text, not a failure.
	if (length > 0 && !CopyMacTextToString(inBytes + 2, length, text))
		return std::nullopt;
	return text;
}

std::optional<std::vector<uBYTE>> MakeFormulaFileBytes(const VString& inText)
{
	MemHandle handle = nullptr;
	if (NewMacTextHandleFromString(inText, &handle) != 0)
		return std::nullopt;
	const int32_t size = GetMemHandleSize(handle);
	// High byte first: a size of 300 is written as 01 2C.
	std::vector<uBYTE> bytes { uBYTE(size >> 8), uBYTE(size) };
	if (size > 0)
		bytes.insert(bytes.end(), reinterpret_cast<const uBYTE*>(*handle), reinterpret_cast<const uBYTE*>(*handle) + size);
	if (handle)
		(void)DisposeMemHandle(handle);
	return bytes;
}

VString FormulaFilePath(const VString& inChosenPath)
{
	VFilePath path(inChosenPath);
	path.SetFileExtension(VString(kFormulaFileExtension));
	return path.GetPath();
}
