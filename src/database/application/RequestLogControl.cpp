/*
 * Defines the slot that answers with VNoRequestLogControl by default.
 */
#include "database/application/RequestLogControl.h"

QZ_DEFINE_SERVICE_SLOT(IRequestLogControl, VNoRequestLogControl, RequestLogControlSlot);
