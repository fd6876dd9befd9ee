#include "plugins/host/TestPluginEntry.h"

#include "plugins/entry/InlineString.h"

#include <vector>

namespace {

constexpr int32_t kLastHostSelector = 0;

template <class T>
T& Parameter(void* ioParameters, int inIndex)
{
	return *static_cast<T*>(static_cast<void**>(ioParameters)[inIndex]);
}

void InsertFortyTwo(const QzInlineString& inText, QzInlineString& ioResult)
{
	std::vector<uint16_t> units = { '4', '2' };
	if (inText.characters && inText.length > 0)
		units.insert(units.end(), inText.characters, inText.characters + inText.length);
	const QzInlineString old = ioResult;
	if (FillInlineString(ioResult, units.data(), int32_t(units.size())))
		ReleaseInlineString(old);
}

} // namespace

extern "C" void TestPluginEntry(int32_t inSelector, void* ioParameters, intptr_t*, int32_t* ioResult)
{
	if (inSelector <= kLastHostSelector || !ioParameters) {
		*ioResult = 0;
		return;
	}
	switch (inSelector) {
		case 1:
		case 3: Parameter<int32_t>(ioParameters, 1) = Parameter<int32_t>(ioParameters, 0) + 1; break;
		case 2: {
			const int16_t value = Parameter<int16_t>(ioParameters, 0);
			Parameter<int32_t>(ioParameters, 1) = value == 0 ? 1 : value == 1 ? 0 : 999;
			break;
		}
		case 4: {
			const QzDate date = Parameter<QzDate>(ioParameters, 0);
			Parameter<QzDate>(ioParameters, 1) = QzDate{ int16_t(date.day + 1), int16_t(date.month + 1), int16_t(date.year + 1) };
			break;
		}
		case 5: Parameter<double>(ioParameters, 1) = Parameter<double>(ioParameters, 0) + 1.0; break;
		case 6: InsertFortyTwo(Parameter<QzInlineString>(ioParameters, 0), Parameter<QzInlineString>(ioParameters, 1)); break;
		default: *ioResult = inSelector - 1; return;
	}
	*ioResult = 0;
}
