// Texts to BLOBs and back in a character set (1011, 1012). The set is a MIB number, a
// character-set code or a name; a set that no converter knows raises 129. The name
// "com.qz.vvaluebag" reads the bytes as a serialised value bag and gives its XML. No name
// makes the text an address to copy bytes from: "com.qz.memory_address" is refused like any
// unknown set.

#include "language/commands/TextCommandBodies.h"

#include "language/commands/BlobParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <limits>
#include <string>

using namespace ulmo;

namespace {

// Message of the refused character sets: "The parameter is not valid."
constexpr int32_t kInvalidParameterText = 7;
const char* const kValueBagSetName = "com.qz.vvaluebag";

// Parameter N as a character set, and its name when it was given by name.
CharSet GetCharSetParam(CommandCallBlock& ioBlock, int32_t inNumber, VString& outName)
{
	outName.Clear();
	if (IsTextKind(GetParamKind(ioBlock, inNumber))) {
		GetParamString(ioBlock, inNumber, outName);
		return VTextConverters::GetCharSetFromName(outName);
	}
	return GetParamCharSet(ioBlock, inNumber);
}

bool IsUsableCharSet(CharSet inCharSet)
{
	return inCharSet != VTC_UNKNOWN && VTextConverters::IsCharSetAvailable(inCharSet);
}

void RaiseUnknownCharSet(CommandCallBlock& ioBlock)
{
	ThrowLanguageErrorWithNumber(GetCommandContext(ioBlock), kInvalidParameterText, kErrorUnknownCharSet, kErrorCharSetRefused);
	SetSuccessFlag(ioBlock, 0);
}

void TextEncodeToBlob(CommandCallBlock& ioBlock)
{
	VString text, name;
	GetParamString(ioBlock, 1, text);
	CharSet charSet = GetCharSetParam(ioBlock, 2, name);
	if (HasPendingLanguageError(ioBlock)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (text.IsEmpty()) {
		SetParamBlobBytes(ioBlock, 3, nullptr, 0);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (!IsUsableCharSet(charSet)) {
		RaiseUnknownCharSet(ioBlock);
		return;
	}
	std::string bytes;
	bool converted = VTextConverters::ConvertFromString(text.GetCPointer(), text.GetLength(), charSet, bytes);
	if (converted && int64_t(bytes.size()) > std::numeric_limits<int32_t>::max())
		converted = false;
	if (converted)
		converted = SetParamBlobBytes(ioBlock, 3, bytes.data(), int32_t(bytes.size()));
	SetSuccessFlag(ioBlock, converted ? 1 : 0);
}

// The XML of a serialised value bag, root element "bag"; false when the bytes read as none.
bool DumpValueBag(const void* inBytes, VSize inSize, VString& outXML)
{
	VConstPtrStream stream(inBytes, inSize);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VError err = stream.OpenReading();
	if (err == VE_OK)
		err = bag->ReadFromStream(&stream);
	(void)stream.CloseReading(); // a block of memory closes without error
	if (err != VE_OK)
		return false;
	bag->DumpXML(outXML, VString("bag"), true);
	return true;
}

void TextDecodeFromBlob(CommandCallBlock& ioBlock)
{
	if (GetParamKind(ioBlock, 1) != lkBlob) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VMemoryBuffer<> buffer;
	GetParamBlobToBuffer(ioBlock, 1, buffer);
	VString name;
	CharSet charSet = GetCharSetParam(ioBlock, 2, name);
	if (HasPendingLanguageError(ioBlock)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	const auto* bytes = static_cast<const uBYTE*>(buffer.GetDataPtr());
	VSize size = buffer.GetDataSize();
	VString text;
	bool decoded = true;
	if (size == 0) {
		decoded = true;
	} else if (!name.IsEmpty() && name.EqualToString(VString(kValueBagSetName))) {
		decoded = DumpValueBag(bytes, size, text);
		if (!decoded)
			text.Clear();
	} else if (IsUsableCharSet(charSet)) {
		// The Unicode sets follow a byte-order mark, which is not part of the text.
		VSize markSize = DetectBOMCharSet(charSet, bytes, size);
		bytes += markSize;
		size -= markSize;
		decoded = VTextConverters::ConvertToString(bytes, size, charSet, text);
	} else {
		RaiseUnknownCharSet(ioBlock);
		return;
	}
	SetResultTextOfMode(ioBlock, text);
	SetSuccessFlag(ioBlock, decoded ? 1 : 0);
}

} // namespace

const CommandRow kTextBlobRows[] = {
	{ 1011, &TextEncodeToBlob, kCommandPreemptive },
	{ 1012, &TextDecodeFromBlob, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(TextBlobCommands, kTextBlobRows);
