// The drag and drop a form's method handles, as a plug-in the method calls reads it (237): the
// object the drop is for and its element, the dragged object of this form and its element,
// and where the drag is.

#include "plugins/selectors/SelectorSupport.h"

#include "forms/objects/VDragContext.h"
#include "forms/objects/VFormObject.h"
#include "language/context/VDBLanguageContext.h"
#include "values/VQzPointer.h"
#include "values/tokens/TokenFormat.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace ulmo;

namespace {

// The name of the variable an object shows into a Pascal field (UTF-8, at most 31 bytes), and
// true; empty without a variable reference; false for an object that shows a field.
bool GetObjectVariableName(const VFormObject& inObject, uint8_t* outPascal)
{
	outPascal[0] = 0;
	VRefPtr<VQzPointer> pointer(inObject.GetVariablePointer(), false);
	if (pointer && !pointer->IsVariable())
		return false;
	if (pointer)
		(void)ConvertToPascalUTF8(pointer->GetName(), outPascal, 32);
	return true;
}

int16_t GlobalCoordinate(double inValue)
{
	return std::isfinite(inValue) ? int16_t(int32_t(std::clamp(std::trunc(inValue), -2147483648.0, 2147483647.0))) : 0;
}

// 237: the Pascal `name` the drop target's variable (the object whose method runs; empty
// without a variable reference), `long3` its element (the drop row, -1 none); the Pascal
// `text` the dragged object's variable when it is an object of this form, `long5` its element
// (-1 none); `long2` the drag's global position, the vertical in its first 16 bits and the
// horizontal in the last; `long4` 0 (our forms report no state for a drag). Outside a drag
// the names are empty, both elements -1 and the rest 0.
void GetDragAndDropInfo(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.name[0] = 0;
	block.text[0] = 0;
	block.long3 = -1;
	block.long5 = -1;
	block.long2 = 0;
	block.long4 = 0;
	VDragContext* drag = VDragContext::GetCurrent();
	if (!drag)
		return;
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (VFormObject* target = context ? context->GetCurrentFormObject() : nullptr) {
		uint8_t pascal[32];
		if (GetObjectVariableName(*target, pascal)) {
			std::memcpy(block.name, pascal, size_t(pascal[0]) + 1);
			int32_t column = -1, row = -1;
			drag->GetDropPosition(column, row);
			block.long3 = row;
		}
	}
	if (VFormObject* source = drag->GetSourceObject()) {
		uint8_t pascal[32];
		if (GetObjectVariableName(*source, pascal)) {
			std::memcpy(block.text, pascal, size_t(pascal[0]) + 1);
			block.long5 = drag->GetSourceElement();
		}
	}
	const int16_t position[2] = { GlobalCoordinate(drag->GetEvent().fGlobal.fY), GlobalCoordinate(drag->GetEvent().fGlobal.fX) };
	std::memcpy(&block.long2, position, sizeof position);
}

constexpr SelectorHandlerRow kDragSelectors[] = {
	{ 237, &GetDragAndDropInfo },
};

const StSelectorFamily sDragFamily(kDragSelectors);

} // namespace
