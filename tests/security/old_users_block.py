"""The packed users-and-groups block of older structures (docs/security.md) as an older
users-and-groups file holds it: the second form, in the Mac byte order, scrambled with the
10-byte key, each password with the 11-byte key.

  old_users_block.py OUT   writes the block of the writer's users and groups (writers_block)
"""
import struct
import sys

BLOCK_KEY = bytes.fromhex("5AC3178E41F26B09D43C")
PASSWORD_KEY = bytes.fromhex("932E71B805CA5F1DE648A7")
SECOND_FORM = 0xA0A0
DELETED = -4444


def pascal(text, width):
	data = text.encode("mac_roman")[:width - 1]
	return bytes([len(data)]) + data + bytes(width - 1 - len(data))


def user_record(name, password="", deleted=False, uses=0, date=(1, 3, 2024), owner=0):
	record = bytearray(112)
	struct.pack_into(">i", record, 0, DELETED if deleted else 0)
	record[4:36] = pascal(name, 32)
	secret = bytes(b ^ PASSWORD_KEY[i % len(PASSWORD_KEY)] for i, b in enumerate(password.encode("mac_roman")[:15]))
	record[36] = len(secret)
	record[37:37 + len(secret)] = secret
	struct.pack_into(">h", record, 100, uses)
	struct.pack_into(">HHH", record, 102, *date)
	struct.pack_into(">i", record, 108, owner)
	return bytes(record)


def group_record(name, members, owner=0, second_count=None):
	count = len(members)
	return struct.pack(">H", count) + pascal(name, 32) + struct.pack(">Hh", count if second_count is None else second_count, owner) + b"".join(struct.pack(">h", m) for m in members)


def block(users, groups):
	"""users: user_record texts, groups: group_record texts."""
	plain = struct.pack(">HHH", SECOND_FORM, len(users), len(groups)) + b"".join(users) + b"".join(groups)
	return bytes(b ^ BLOCK_KEY[i % len(BLOCK_KEY)] for i, b in enumerate(plain))


def writers_block(members=(2, 3)):
	"""Record 1 deleted, 2 "ann" (password "secret", 7 uses), 3 without name, 4 "ann" again;
	five groups, the fourth without name, each with the members given and owner 2."""
	return block(
		[user_record("gone", "x", deleted=True), user_record("ann", "secret", uses=7), user_record(""), user_record("ann")],
		[group_record(name, list(members), owner=2) for name in ("Sales", "Staff", "Web", "", "Ops")])


if __name__ == "__main__":
	with open(sys.argv[1], "wb") as out:
		out.write(writers_block())
