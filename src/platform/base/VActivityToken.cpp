/*
 * Each token puts its own address in a process-wide list when built and takes it out when
 * destroyed, one mutex guarding changes and queries alike.
 */
#include "platform/base/VActivityToken.h"

#include <algorithm>
#include <mutex>

namespace ulmo {

namespace {

std::mutex& RegistryLock()
{
	static std::mutex lock;
	return lock;
}

std::vector<const VActivityToken*>& Registry()
{
	static std::vector<const VActivityToken*> tokens;
	return tokens;
}

} // namespace

VActivityToken::VActivityToken(const VString& inName)
	: fName(inName)
{
	std::lock_guard lock(RegistryLock());
	Registry().push_back(this);
}

VActivityToken::~VActivityToken()
{
	std::lock_guard lock(RegistryLock());
	auto& tokens = Registry();
	tokens.erase(std::remove(tokens.begin(), tokens.end(), this), tokens.end());
}

std::vector<VString> VActivityToken::GetLiveActivityNames()
{
	std::lock_guard lock(RegistryLock());
	std::vector<VString> names;
	// Names are copied while the lock is held: a token's destructor needs that lock before its
	// name can go.
	for (const VActivityToken* token : Registry())
		names.push_back(token->fName);
	return names;
}

size_t VActivityToken::CountLiveActivities()
{
	std::lock_guard lock(RegistryLock());
	return Registry().size();
}

} // namespace ulmo
