#pragma once

// The process-wide event-accepted flag: set before an event whose default action a method may
// prevent (a list's double-click, a text object's deferred click), cleared by the method
// through `CancelEventDefault` (command 321).

// Sets the flag before the event is sent.
void SetEventAccepted(bool inAccepted);
// Whether no method cleared the flag since it was set.
bool IsEventAccepted();
// Clears the flag: the default action of the event being handled is skipped.
void CancelEventDefault();
