// The tag language from methods: a text or BLOB template processed with the page tags, the
// command's extra parameters as the template's $1 to $n.

#include "language/commands/CommandBodies.h"
#include "web/commands/WebTagsCommands.h"

#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VProcess.h"
#include "runtime/memory/MemHandles.h"
#include "web/server/VWebSettings.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VTask.h"
#include "platform/base/VTextConverters.h"
#include "runtime/text/MacText.h"
#include "web/tags/VQzTagsParser.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

using namespace ulmo;

namespace {

// Command 816: parameter 1 is the template, parameter 2 receives the result, and the parameters
// from 3 on go to the parser. A template that is empty or fails to process sets the success flag
// to 0 and returns with parameter 2 unwritten.
void ProcessTagsInTemplate(CommandCallBlock& ioBlock)
{
	VString text;
	// BLOB bytes are taken as Mac text. A failed read leaves the text empty, so the test below
	// treats it like an empty template.
	if (GetParamKind(ioBlock, 1) == lkBlob) {
		VMemoryBuffer<> buffer;
		if (GetParamBlobToBuffer(ioBlock, 1, buffer))
			(void)CopyMacTextToString(buffer.GetDataPtr(), int32_t(buffer.GetDataSize()), text);
	} else {
		GetParamString(ioBlock, 1, text);
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (text.IsEmpty() || !context || HasPendingLanguageError(ioBlock)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VQzTagsParser parser(context, {}, false, nullptr);
	if (ioBlock.count > 2) {
		VLanguageParameterList parameters(ioBlock.count - 1, lkUndefined);
		for (int32_t n = 3; n <= ioBlock.count; ++n) {
			// The list takes over what the cell owns (an object's reference, a text).
			LanguageValue cell {};
			cell.fKind = lkUndefined;
			GetParamValue(ioBlock, n, cell);
			// Numbering starts after the two fixed parameters: with a count of 4, parameter 3
			// becomes entry 1 and parameter 4 becomes entry 2.
			parameters.SetValue(n - 2, cell);
		}
		// The swap has to come before the processing, which takes its parameters from the parser's
		// own list.
		parser.GetParameters().Swap(parameters);
	}
	VString output;
	if (parser.ProcessTagsInText(text, output) != VE_OK) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// The kind the destination already has picks the form of the output: Mac bytes for a BLOB, a
	// text for the rest.
	if (GetParamKind(ioBlock, 2) == lkBlob) {
		std::string bytes;
		(void)VTextConverters::ConvertFromString(output.GetCPointer(), output.GetLength(), VTC_MacOSAnsi, bytes);
		SetSuccessFlag(ioBlock, SetParamBlobBytes(ioBlock, 2, bytes.data(), int32_t(bytes.size())) ? 1 : 0);
		return;
	}
	SetParamString(ioBlock, 2, output);
	SetSuccessFlag(ioBlock, 1);
}

// The double-byte sets whose lead bytes 519 keeps with the byte after them.
bool IsDoubleByteWebCharSet(CharSet inCharSet) { return inCharSet == 1000 || inCharSet == 1002 || inCharSet == 1003; }

// 519 and 520: in Unicode mode the text as it is; else its Mac bytes through the table of the
// web character set, byte by byte.
void ConvertLegacyWebText(CommandCallBlock& ioBlock, int16_t inTable)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	// With no database to ask, the text is handled as in Unicode mode and comes back unchanged.
	if (!database || database->IsUnicodeMode()) {
		VString text;
		GetParamString(ioBlock, 1, text);
		SetResultString(ioBlock, text);
		return;
	}
	MemHandle source = GetParamTextHandle(ioBlock, 1);
	const int32_t size = GetMemHandleSize(source);
	MemHandle result = NewMemHandle(size);
	if (!result) {
		// The source handle is disposed on this way out as well as on the normal one; the command
		// then gives an empty text.
		DisposeMemHandle(source);
		SetResultTextHandle(ioBlock, NewMemHandle(0), true);
		return;
	}
	const uint8_t* bytes = size > 0 ? reinterpret_cast<const uint8_t*>(*source) : nullptr;
	uint8_t* out = size > 0 ? reinterpret_cast<uint8_t*>(*result) : nullptr;
	const CharSet web = VWebSettings::Get().GetCharacterSet();
	// The double-byte lead bytes come from the system's script, which is never a
	// double-byte one here: the bytes are copied.
	const uint8_t* table = web == VTC_ISO_8859_1_Web && !IsDoubleByteWebCharSet(web) ? GetISOTranslationTable(inTable) : nullptr;
	// With a null table, for another character set or after a failed load, the bytes pass
	// unchanged. One byte gives one byte, so the result has the size of the source.
	for (int32_t i = 0; i < size; ++i)
		out[i] = table ? table[bytes[i]] : bytes[i];
	DisposeMemHandle(source);
	SetResultTextHandle(ioBlock, result, true);
}

void ConvertMacTextToISO(CommandCallBlock& ioBlock) { ConvertLegacyWebText(ioBlock, 0); }
void ConvertISOTextToMac(CommandCallBlock& ioBlock) { ConvertLegacyWebText(ioBlock, 1); }

} // namespace

// The first call loads both tables, whichever id is asked for, and call_once makes concurrent
// callers wait for it. They are handed out only when both were complete, so a half-filled table is
// never seen; a failed load is not tried again.
const uint8_t* GetISOTranslationTable(int16_t inID)
{
	static std::array<std::array<uint8_t, 256>, 2> tables;
	static bool loaded = false;
	static std::once_flag once;
	std::call_once(once, [] {
		const char* env = std::getenv("QZ_SHARE_DIR");
		std::ifstream in(std::filesystem::path(env && *env ? env : GetSourceShareFolder()) / "iso_tables.txt");
		int found = 0;
		for (std::string line; std::getline(in, line);) {
			if (line.rfind("ISO ", 0) != 0)
				continue;
			// For "ISO 1" the digits start at offset 4 and give id 1. Up to 16 lines of hex values
			// follow and must supply 256 of them, however they are spread over the lines.
			int id = std::atoi(line.c_str() + 4);
			if (id < 0 || id > 1)
				return;
			int count = 0;
			for (int row = 0; row < 16 && std::getline(in, line); ++row) {
				std::istringstream values(line);
				for (std::string hex; values >> hex && count < 256;)
					tables[size_t(id)][size_t(count++)] = uint8_t(std::strtoul(hex.c_str(), nullptr, 16));
			}
			if (count != 256)
				return;
			++found;
		}
		loaded = found == 2;
	});
	return loaded && (inID == 0 || inID == 1) ? tables[size_t(inID)].data() : nullptr;
}

const CommandRow kWebTagsRows[] = {
	{ 816, &ProcessTagsInTemplate, kCommandPreemptive },
	{ 519, &ConvertMacTextToISO, 0 },
	{ 520, &ConvertISOTextToMac, 0 },
};

QZ_REGISTER_COMMAND_ROWS(WebTagsCommands, kWebTagsRows);
