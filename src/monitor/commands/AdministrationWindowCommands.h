#pragma once

// The administration window of a remote application's server, as command 1047 opens it: the
// window runs in a process of its own over the monitor singleton, which polls the server on
// the application's connection.

class VQzDatabase;

// Whether the server would serve this client's monitor: the database is a remote
// application's and its server answers a monitor service (only administrators are served).
bool CanShowMonitor(VQzDatabase* inDatabase);
// The window shown: brought to the front when it is open, else a new "Administration" process
// shows it. False when no process could be started or the window does not open.
bool ShowMonitor(VQzDatabase* inDatabase);
