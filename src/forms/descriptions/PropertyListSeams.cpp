/*
 * Defines the two slot accessors, each paired with its do-nothing implementation.
 */
#include "forms/descriptions/PropertyListSeams.h"

QZ_DEFINE_SERVICE_SLOT(IPropertyListUsers, VNoPropertyListUsers, PropertyListUsersSlot);
QZ_DEFINE_SERVICE_SLOT(IPropertyListViews, VNoPropertyListViews, PropertyListViewsSlot);
