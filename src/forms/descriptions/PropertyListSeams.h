#pragma once

// What the form property metadata asks of the areas that own the answers: the users and
// groups (the security manager of the web layer, which the forms layer does not reach) and
// the property list's shared views (the form editor's). Installed at start-up.

#include "runtime/ServiceSlot.h"
#include "platform/base/VString.h"

#include <utility>
#include <vector>

// The users (kind 0) or the groups (kind 1) of the security manager.
class IPropertyListUsers {
public:
	enum : ulmo::sLONG { kUsers = 0, kGroups = 1 };
	// Appends the (identifier, name) entries of the kind; answers the list's new size.
	virtual ulmo::sLONG GetItemList(ulmo::sLONG inKind, std::vector<std::pair<ulmo::sLONG, ulmo::VString>>& ioList) = 0;

protected:
	~IPropertyListUsers() = default;
};

// Without a security manager there are no users and no groups.
class VNoPropertyListUsers : public IPropertyListUsers {
public:
	ulmo::sLONG GetItemList(ulmo::sLONG, std::vector<std::pair<ulmo::sLONG, ulmo::VString>>& ioList) override { return ulmo::sLONG(ioList.size()); }
};

VServiceSlot<IPropertyListUsers>& PropertyListUsersSlot();

// The property list's four shared views, released with the metadata tables.
class IPropertyListViews {
public:
	virtual void ReleasePropertyListViews() = 0;

protected:
	~IPropertyListViews() = default;
};

// Without a form editor there is no property list and no view to release.
class VNoPropertyListViews : public IPropertyListViews {
public:
	void ReleasePropertyListViews() override {}
};

VServiceSlot<IPropertyListViews>& PropertyListViewsSlot();
