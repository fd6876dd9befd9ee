/*
 * Ties the entity actions to an object held in a process variable, found by the name in the
 * action's parameters. Both entry points fetch that object anew through EntityObject on each call
 * and keep nothing between calls. The state update reads a boundary property of the object, while
 * execution touches another property and leaves the move itself to the object's owner. Without an
 * object neither changes anything.
 */
#include "forms/actions/EntityActions.h"

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzUIState.h"
#include "language/datasources/VDataSource_variable.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

using namespace ulmo;
using namespace StandardActions;

namespace {

constexpr uint32_t kEntityVariableMode = 4;

// The object the action's variable holds; null when it holds none.
VRefPtr<VJSONObject> EntityObject(const VString& inAction, VDBLanguageContext* inContext)
{
	VString name;
	(void)GetActionParameterText(inAction, name);
	uBYTE pascal[256] = {};
	// A Pascal string: the length byte first, then at most 255 bytes, the most that one byte can
	// count. The name "abc" is stored as 3, 'a', 'b', 'c'.
	pascal[0] = uBYTE(name.ToBlock(pascal + 1, 255, VTC_MacOSAnsi));
	VRefPtr<VDataSource_variable> source(new VDataSource_variable(inContext, 1, pascal, kEntityVariableMode), false);
	VJSONValue value;
	(void)source->GetJSONValue(value);
	return VRefPtr<VJSONObject>(value.GetObject());
}

} // namespace

bool UpdateEntityActionState(VQzActionUIState& ioEntry, VDBLanguageContext* inContext)
{
	const VString& name = ioEntry.GetName();
	auto named = [&name](const VString& inAction) { return inAction.BeginsWith(name, false); };
	const char* property = nullptr;
	if (named(kActionFirstEntity) || named(kActionPreviousEntity))
		property = "$$isFirst";
	else if (named(kActionLastEntity) || named(kActionNextEntity))
		property = "$$isLast";
	const bool stored = named(kActionSaveEntity) || named(kActionDropEntity) || named(kActionReloadEntity);
	if (!property && !stored)
		return false;
	VRefPtr<VJSONObject> entity = EntityObject(ioEntry.GetActionString(), inContext);
	if (!entity)
		return false;
	if (stored) {
		// These actions depend on no position, so the presence of an object is enough to enable
		// them.
		ioEntry.SetEnabled(true);
		return false;
	}
	VJSONValue bound = entity->GetProperty(VString(property));
	// Only a boolean false enables the entry. On the first entity "$$isFirst" is true and disables
	// both "first" and "previous"; a property that is absent or not a boolean disables them too.
	ioEntry.SetEnabled(bound.IsBool() && !bound.GetBool());
	return false;
}

bool ExecuteEntityAction(const VString& inAction, VDBLanguageContext* inContext)
{
	const VString name = ParseActionString(inAction);
	const char* property = name == kActionNextEntity ? "$$next"
		: name == kActionPreviousEntity                ? "$$previous"
		: name == kActionFirstEntity                   ? "$$first"
		: name == kActionLastEntity                    ? "$$last"
		: name == kActionReloadEntity                  ? "$$reload"
													   : nullptr;
	if (!property)
		return false;
	VRefPtr<VJSONObject> entity = EntityObject(inAction, inContext);
	if (!entity)
		return false;
	entity->TouchPropertyStamp(VString(property));
	return true;
}
