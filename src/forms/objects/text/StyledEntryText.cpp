#include "forms/objects/text/StyledEntryText.h"

#include "language/datasources/VDataSource.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocRTF.h"
#include "resources/VStyledTextHelpers.h"

#include <cstring>
#include <string>

using namespace ulmo;

VString ReadStyledValueText(VDataSource& inSource)
{
	int16_t length = 0;
	if (inSource.GetKind(&length) == 30) {
		VMemoryBuffer<> bytes;
		if (inSource.GetBlobIntoBuffer(bytes) != 0)
			return VString();
		std::u16string text(size_t(bytes.GetDataSize() / 2), u'\0');
		if (!text.empty())
			std::memcpy(text.data(), bytes.GetDataPtr(), text.size() * 2);
		return VString(std::u16string_view(text));
	}
	VString text;
	(void)inSource.GetString(text);
	return text;
}

void LoadStyledEntryText(VStyledTextEditView& ioView, const VString& inValue)
{
	if (VDocRTF::IsRTF(inValue) ? ioView.SetRTFText(inValue) : ioView.SetSpanText(inValue))
		return;
	ioView.SetText(inValue);
}

VString GetStyledStorageText(const VStyledTextEditView& inView, bool inRTF)
{
	VString text;
	if (inRTF)
		inView.GetRTFText(text);
	else
		inView.GetSpanText(text);
	return text;
}

VString GetStyledPlainText(const VString& inValue)
{
	VString plain;
	ConvertSpanTextToPlainText(inValue, plain, nullptr);
	return plain;
}

int32_t CommitStyledBlob(VDataSource& ioSource, const VString& inStored)
{
	const std::u16string_view units = inStored.View();
	return ioSource.SetBlobBytes(units.data(), int32_t(units.size() * 2));
}
