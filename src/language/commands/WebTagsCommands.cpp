// The tag language from methods: a text or BLOB template processed with the page tags, the
// command's extra parameters as the template's $1 to $n.

#include "language/commands/CommandBodies.h"

#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/LanguageValue.h"
#include "language/values/VLanguageParameterList.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VTask.h"
#include "platform/base/VTextConverters.h"
#include "runtime/text/MacText.h"
#include "web/tags/VQzTagsParser.h"

#include <string>

using namespace ulmo;

namespace {

// Parameter 1 is the template, parameter 2 receives the output and the rest feed the template.
// Every path sets the success flag.
void ProcessTagsInTemplate(CommandCallBlock& ioBlock)
{
	VString text;
	// BLOB bytes are read as Mac text. A BLOB that cannot be fetched leaves the text empty, which
	// the next test turns into a failure.
	if (GetParamKind(ioBlock, 1) == lkBlob) {
		VMemoryBuffer<> buffer;
		if (GetParamBlobToBuffer(ioBlock, 1, buffer))
			(void)CopyMacTextToString(buffer.GetDataPtr(), int32_t(buffer.GetDataSize()), text);
	} else {
		GetParamString(ioBlock, 1, text);
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	// An error raised while the template was fetched also stops the command here, before any tag
	// runs.
	if (text.IsEmpty() || !context || HasPendingLanguageError(ioBlock)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VQzTagsParser parser(context, {}, false, nullptr);
	if (ioBlock.count > 2) {
		// Indexes are shifted by two: with five parameters the list is made with 4, and parameters
		// 3, 4 and 5 go to indexes 1, 2 and 3.
		VLanguageParameterList parameters(ioBlock.count - 1, lkUndefined);
		for (int32_t n = 3; n <= ioBlock.count; ++n) {
			StLanguageValue value;
			GetParamValue(ioBlock, n, value.Get());
			parameters.SetValue(n - 2, value.Get());
		}
		parser.GetParameters().Swap(parameters);
	}
	VString output;
	if (parser.ProcessTagsInText(text, output) != VE_OK) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// The kind parameter 2 already has decides the form of the output: a BLOB gets Mac-encoded
	// bytes, matching how a BLOB template is read, and anything else gets text.
	if (GetParamKind(ioBlock, 2) == lkBlob) {
		std::string bytes;
		(void)VTextConverters::ConvertFromString(output.GetCPointer(), output.GetLength(), VTC_MacOSAnsi, bytes);
		SetSuccessFlag(ioBlock, SetParamBlobBytes(ioBlock, 2, bytes.data(), int32_t(bytes.size())) ? 1 : 0);
		return;
	}
	SetParamString(ioBlock, 2, output);
	SetSuccessFlag(ioBlock, 1);
}

} // namespace

void RegisterWebTagsCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 816, &ProcessTagsInTemplate, kCommandPreemptive },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
