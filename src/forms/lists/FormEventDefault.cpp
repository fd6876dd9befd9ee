#include "forms/lists/FormEventDefault.h"

#include <atomic>

namespace {

std::atomic<bool> sEventAccepted{ true };

} // namespace

void SetEventAccepted(bool inAccepted) { sEventAccepted.store(inAccepted); }

bool IsEventAccepted() { return sEventAccepted.load(); }

void CancelEventDefault() { sEventAccepted.store(false); }
