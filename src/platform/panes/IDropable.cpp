/*
 * Keeps one list of the registered drop locators, through which a window's locator is found.
 * Registering adds to the list, revoking or destroying a locator removes it, and the lookup
 * compares windows along it.
 */
#include "platform/panes/IDropable.h"

#include <algorithm>
#include <vector>

namespace ulmo {

namespace {

std::vector<IDropableLocator*>& Locators()
{
	static std::vector<IDropableLocator*> locators;
	return locators;
}

} // namespace

IDropableLocator::~IDropableLocator() { Revoke(); }

void IDropableLocator::Register(VWindow* inWindow)
{
	if (!inWindow)
		return;
	// Leaving the old window first keeps this locator from being in the list twice.
	Revoke();
	if (IDropableLocator* other = GetLocatorOfWindow(inWindow))
		other->Revoke();
	fWindow = inWindow;
	Locators().push_back(this);
}

void IDropableLocator::Revoke()
{
	std::vector<IDropableLocator*>& locators = Locators();
	locators.erase(std::remove(locators.begin(), locators.end(), this), locators.end());
	fWindow = nullptr;
}

IDropableLocator* IDropableLocator::GetLocatorOfWindow(const VWindow* inWindow)
{
	if (!inWindow)
		return nullptr;
	for (IDropableLocator* locator : Locators())
		if (locator->fWindow == inWindow)
			return locator;
	return nullptr;
}

} // namespace ulmo
