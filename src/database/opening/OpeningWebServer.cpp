/*
 * Defines the slot for the web server's part in opening a database.
 */
#include "database/opening/OpeningWebServer.h"

QZ_DEFINE_SERVICE_SLOT(IOpeningWebServer, VNoOpeningWebServer, OpeningWebServerSlot);
