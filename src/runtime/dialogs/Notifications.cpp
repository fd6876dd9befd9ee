#include "runtime/dialogs/Notifications.h"

#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/win/VNotification.h"

using namespace ulmo;

namespace {

constexpr int32_t kNotificationMs = 10000;
constexpr sLONG kServerErrorsList = 159;
constexpr sLONG kServerMessagesList = 100;
constexpr sLONG kServerMethodErrorItem = 11;

VString ListString(sLONG inList, sLONG inIndex)
{
	VString text;
	(void)GetListStringOrId(inList, inIndex, text);
	return text;
}

} // namespace

void ShowNotification(const VString& inText, bool inUseSystemNotification)
{
	if (inText.IsEmpty() || !inUseSystemNotification)
		return;
	(void)ShowDesktopNotification(VString(), inText, kNotificationMs);
}

void ShowNotificationFromList(sLONG inList, sLONG inIndex, bool inUseSystemNotification) { ShowNotification(ListString(inList, inIndex), inUseSystemNotification); }

VString GetServerErrorText(sLONG inError)
{
	if (inError > 1000)
		return ListString(35, inError - 1000);
	if (inError > 0)
		return ListString(29, inError);
	if (inError < -20000)
		return ListString(kServerErrorsList, -inError - 20000);
	VString text;
	text.AppendLong(inError);
	return text;
}

VString FormatServerErrorMessage(sLONG inError, const VString& inMethodName)
{
	const VString message = ListString(kServerMessagesList, kServerMethodErrorItem);
	const VString error = GetServerErrorText(inError);
	// One pass: a mark inside an inserted text stays as it is.
	VString result;
	const VIndex length = message.GetLength();
	for (VIndex i = 1; i <= length; ++i) {
		const UniChar unit = message.GetUniChar(i);
		const UniChar next = i < length ? message.GetUniChar(i + 1) : UniChar(0);
		if (unit == '^' && (next == '0' || next == '1')) {
			result.AppendString(next == '0' ? error : inMethodName);
			++i;
		} else {
			result.AppendUniChar(unit);
		}
	}
	return result;
}
