#pragma once

// The errors of the legacy data file reader (component 'dtrd'): the file's own faults.

#include "platform/base/VTypes.h"

constexpr ulmo::OsType kCOMPONENT_LEGACY_DATA = ulmo::MakeOsType("dtrd");

constexpr ulmo::VError VE_LEGACY_TOO_MANY_TABLES = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1001); // more tables than the structure
constexpr ulmo::VError VE_LEGACY_TOO_MANY_FIELDS = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1002); // more fields than the engine table
constexpr ulmo::VError VE_LEGACY_NO_PICTURE = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1003);
constexpr ulmo::VError VE_LEGACY_RECORD_IDENTITY = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1004); // tag or identity does not match
constexpr ulmo::VError VE_LEGACY_RECORD_CHECKSUM = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1005); // check word does not match
constexpr ulmo::VError VE_LEGACY_RECORD_PAST_LIMIT = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1006); // data past the segment's limit, or a negative size
constexpr ulmo::VError VE_LEGACY_FIELD_COUNT = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1007); // 512 fields or more
constexpr ulmo::VError VE_LEGACY_BAD_TABLE = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1011); // table number above the table count
constexpr ulmo::VError VE_LEGACY_NESTED_SUBTABLE = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1012); // a subtable in a subrecord
constexpr ulmo::VError VE_LEGACY_SEGMENT_FORMAT = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1013); // a descriptor's format values
constexpr ulmo::VError VE_LEGACY_TOO_MANY_SEGMENTS = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1014);
constexpr ulmo::VError VE_LEGACY_SEGMENT_NUMBER = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1015); // a segment file carries another number
constexpr ulmo::VError VE_LEGACY_NOT_LEGACY_FILE = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1016); // signature not recognised
constexpr ulmo::VError VE_LEGACY_BAD_VERSION = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1018);
constexpr ulmo::VError VE_LEGACY_USER_STOP = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1019);
constexpr ulmo::VError VE_LEGACY_RUN_STOPPED = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1020);
constexpr ulmo::VError VE_LEGACY_SAVE_FAILED = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1021);
constexpr ulmo::VError VE_LEGACY_SUBRECORD_FIELDS = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1023); // a subrecord's 1002
constexpr ulmo::VError VE_LEGACY_DATA_FULL = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1024); // the engine's 1046
constexpr ulmo::VError VE_LEGACY_SEGMENT_MISSING = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1025);
constexpr ulmo::VError VE_LEGACY_SUBRECORD_FIELD_COUNT = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1026); // a subrecord's 1007
constexpr ulmo::VError VE_LEGACY_ATTACHED_LENGTH = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1027);
constexpr ulmo::VError VE_LEGACY_SUBRECORD_ATTACHED_LENGTH = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1031); // a subrecord's 1027
constexpr ulmo::VError VE_LEGACY_ADDRESS_BLOCK = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1035); // an address block cannot be read
// Counts the reader has no room for (tables, segments, a block index past 4,096 entries), or
// table definitions in a segment that is not open.
constexpr ulmo::VError VE_LEGACY_DAMAGED = ulmo::MakeVError(kCOMPONENT_LEGACY_DATA, 1036);
