#include "resources/VStyleSheetManager.h"

bool VStyleSheetManager::GetStyleSheetFont(ulmo::sLONG, ulmo::VString&, uint16_t&, uint16_t&) const { return false; }
bool VStyleSheetManager::GetStyleSheetLineHeight(ulmo::sLONG, int16_t&) const { return false; }
void VStyleSheetManager::GetStyleSheetNames(std::set<ulmo::VString>& outNames) const { outNames.clear(); }
ulmo::sLONG VStyleSheetManager::FindStyleSheetByName(const ulmo::VString&) const { return -1; }
