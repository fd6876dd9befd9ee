/*
 * Builds a two-level menu from the language catalogue, themes above and their commands below. The
 * theme names drive the outer loop, and the commands are then looked up by theme number.
 */
#include "forms/menus/CommandThemeMenu.h"

#include "language/registry/LanguageCatalog.h"
#include "platform/base/VNumbers.h"
#include "platform/panes/VMenu.h"

#include <memory>

using namespace ulmo;

namespace {

const LanguageTheme* FindTheme(const VLegacyLanguage& inCatalog, int32_t inNumber)
{
	for (const LanguageTheme& theme : inCatalog.GetThemes())
		if (theme.fNumber == inNumber)
			return &theme;
	return nullptr;
}

} // namespace

VMenu* BuildCommandThemeMenu(const VLegacyLanguage& inCatalog, const VString& inCommandID)
{
	auto menu = std::make_unique<VMenu>();
	const std::vector<VString>& names = inCatalog.GetThemeNames();
	// Theme numbers start at 1, so names[0] belongs to theme 1.
	for (size_t index = 0; index < names.size(); ++index) {
		auto commands = std::make_unique<VMenu>();
		// The catalogue keeps no theme without commands: such a theme gets an empty submenu.
		if (const LanguageTheme* theme = FindTheme(inCatalog, int32_t(index + 1))) {
			for (int32_t number : theme->fCommands) {
				const VQzLanguageCommand* command = inCatalog.GetCommand(number);
				// A number without a command in the catalogue is skipped, leaving no blank item.
				if (!command)
					continue;
				auto item = std::make_unique<VMenuItem>(kMenuItemCommand, command->GetName());
				item->SetCommandID(inCommandID);
				const VLong value(number);
				item->SetValue(&value);
				commands->AppendItem(item.release());
			}
		}
		auto item = std::make_unique<VMenuItem>(kMenuItemSubMenu, names[index]);
		// Each menu is held by a unique_ptr until its parent takes it, so an exception on the way
		// frees it.
		item->SetSubMenu(commands.release());
		menu->AppendItem(item.release());
	}
	return menu.release();
}
