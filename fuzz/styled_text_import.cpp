// Untrusted texts imported into a styled document the way a method's text is: RTF (first
// byte odd), span text or plain text. Never a crash or a leak; what was read edits safely
// at any uniform position.
#include "document/VQuillonComponent.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VRefCountable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > 16384)
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
	ulmo::VString text(bytes);
	if (data[0] & 1)
		text = ulmo::VString("{\\rtf1\\ansi ") + text;
	const ulmo::VRefPtr<VQuillonDocumentObject> imported(VQuillonComponent::NewDocumentObject(), false);
	imported->ImportText(text);
	VDocText& document = imported->GetDocument();
	const ulmo::sLONG length = document.GetLength();
	(void)document.ReplaceText(length / 2, length / 2 + 1, ulmo::VString("x"));
	(void)document.GetParagraphRanges();
	(void)VQuillonComponent::ExportToMHTML(document);
	return 0;
}
