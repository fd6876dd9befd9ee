// libqznotify: org.freedesktop.Notifications.Notify sent on a private connection to the
// session bus, kept open for the next notification. Only the entry is exported.

#include "platform/win/VNotification.h"

#include <dbus/dbus.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

// QzNotify holds this for its whole call, so one thread at a time reads or changes the connection
// and its address. The helpers take no lock themselves.
std::mutex sNotifyMutex;
DBusConnection* sConnection = nullptr; // registered on the bus at sAddress
std::string sAddress;

// Writes "what: detail", or the first part alone when the detail is null. snprintf cuts the text
// to fit inSize with its terminator; a null buffer or a size of 0 drops it.
void TellNotify(char* outWhy, unsigned long inSize, const char* inWhat, const char* inDetail)
{
	if (outWhy && inSize > 0)
		std::snprintf(outWhy, inSize, "%s%s%s", inWhat, inDetail ? ": " : "", inDetail ? inDetail : "");
}

void DropConnection()
{
	if (sConnection) {
		// libdbus wants a private connection closed before its last reference goes; the unref
		// alone does not close it.
		dbus_connection_close(sConnection);
		dbus_connection_unref(sConnection);
		sConnection = nullptr;
	}
}

// The connection to the bus at the address, opened and registered when missing or broken.
DBusConnection* Connect(const char* inAddress, char* outWhy, unsigned long inWhySize)
{
	// After a call for address A, a call for B drops A's connection and opens one to B. A second
	// call for A reuses the first while it is still connected.
	if (sConnection && (sAddress != inAddress || !dbus_connection_get_is_connected(sConnection)))
		DropConnection();
	if (sConnection)
		return sConnection;
	DBusError error;
	dbus_error_init(&error);
	DBusConnection* connection = dbus_connection_open_private(inAddress, &error);
	// Registering says hello to the bus and waits for the unique name, without which the bus
	// accepts no other message.
	if (connection && !dbus_bus_register(connection, &error)) {
		dbus_connection_close(connection);
		dbus_connection_unref(connection);
		connection = nullptr;
	}
	// A failed open and a failed registration both end here. The error's text is copied out before
	// dbus_error_free releases it, and sConnection stays null, so the next call tries again.
	if (!connection) {
		TellNotify(outWhy, inWhySize, "the session bus cannot be reached", error.message);
		dbus_error_free(&error);
		return nullptr;
	}
	// With this on, libdbus would end the process when the bus goes away.
	dbus_connection_set_exit_on_disconnect(connection, FALSE);
	sConnection = connection;
	sAddress = inAddress;
	return connection;
}

// Notify's arguments: app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout.
bool AppendNotifyArguments(DBusMessage* ioMessage, const char* inApplication, const char* inTitle, const char* inMessage, int32_t inExpiryMs)
{
	DBusMessageIter arguments;
	dbus_message_iter_init_append(ioMessage, &arguments);
	// An id of 0 asks for a new notification instead of replacing one on show.
	const dbus_uint32_t replaces = 0;
	const char* icon = "";
	const dbus_int32_t expiry = inExpiryMs;
	// libdbus takes the address of each value, so a string is passed as a pointer to its char
	// pointer. The order of the appends makes the signature, susssasa{sv}i in full.
	if (!dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &inApplication) || !dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &replaces) ||
		!dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &icon) || !dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &inTitle) ||
		!dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &inMessage))
		return false;
	DBusMessageIter actions;
	// An empty array is still opened and closed, since that puts its type into the signature.
	if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &actions) || !dbus_message_iter_close_container(&arguments, &actions))
		return false;
	DBusMessageIter hints;
	if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &hints) || !dbus_message_iter_close_container(&arguments, &hints))
		return false;
	return dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &expiry);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int QzNotify(const char* inAddress, const char* inApplication, const char* inTitle, const char* inMessage, int32_t inExpiryMs,
	char* outWhy, unsigned long inWhySize)
{
	std::lock_guard<std::mutex> lock(sNotifyMutex);
	// Text that is not valid UTF-8 would make libdbus abort the process.
	for (const char* text : { inApplication, inTitle, inMessage })
		if (!dbus_validate_utf8(text, nullptr)) {
			TellNotify(outWhy, inWhySize, "the text is not UTF-8", nullptr);
			return 1;
		}
	DBusConnection* connection = Connect(inAddress, outWhy, inWhySize);
	if (!connection)
		return 1;
	DBusMessage* message = dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
	if (!message) {
		TellNotify(outWhy, inWhySize, "no memory for the message", nullptr);
		return 1;
	}
	// The answer (the notification's number) is not waited for.
	dbus_message_set_no_reply(message, TRUE);
	// Sending only queues the message and takes a reference of its own, so the unref below is
	// right whether or not it succeeded.
	const bool sent = AppendNotifyArguments(message, inApplication, inTitle, inMessage, inExpiryMs) && dbus_connection_send(connection, message, nullptr);
	dbus_message_unref(message);
	if (!sent) {
		TellNotify(outWhy, inWhySize, "the notification was not sent", nullptr);
		return 1;
	}
	// Nothing here runs a loop for this connection, so the queue is written out before returning.
	dbus_connection_flush(connection);
	return 0;
}
