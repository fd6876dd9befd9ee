// Any bytes read as a stored menu bar ('BAQz' or 'MENQ', a bag in its stream form) and as a
// stored menu bar list ('LIBA'): a bar that loads is written back as a bag and as JSON and
// installed into emulated menus, without a crash, a read past the bytes or a leak.
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/MacMenus.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	StErrorContextInstaller errors(false);
	std::vector<sLONG> numbers;
	if (ReadMenuBarList(data, size, numbers) && numbers.size() != (size - 4) / 4)
		__builtin_trap();
	VRefPtr<VTreeMenu> bar = LoadMenuFromStoredBytes(data, size, nullptr);
	if (!bar)
		return 0;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bar->SaveToBag(*bag);
	VJSONValue json;
	bar->SaveToJSON(json);
	Handle list = NewMenuList();
	SetMenuList(list);
	bar->InstallAllInMenuBar(nullptr, nullptr, 1);
	SetMenuList(nullptr);
	EmuResetMenus();
	DisposeHandle(list);
	return 0;
}
