#!/usr/bin/python3
"""The server side of an NTLM handshake for the client's tests, with python3-ntlm-auth.

  ntlm_peer.py challenge             a CHALLENGE message (Base64) with target information
  ntlm_peer.py verify CHALLENGE AUTHENTICATE USER DOMAIN PASSWORD
                                     recomputes the NTLMv2 proof of the AUTHENTICATE message
                                     from the password and the message's own blob; prints
                                     "verified" when it is equal.
"""
import base64
import hmac
import os
import struct
import sys

from ntlm_auth import compute_hash
from ntlm_auth.messages import AvId, ChallengeMessage, TargetInfo


def challenge():
    info = TargetInfo()
    info[AvId.MSV_AV_NB_DOMAIN_NAME] = "DOMAIN".encode("utf-16-le")
    info[AvId.MSV_AV_NB_COMPUTER_NAME] = "SERVER".encode("utf-16-le")
    info[AvId.MSV_AV_TIMESTAMP] = struct.pack("<Q", 133000000000000000)
    packed = info.pack()
    target = "DOMAIN".encode("utf-16-le")
    header = 56
    message = b"NTLMSSP\0" + struct.pack("<I", 2)
    message += struct.pack("<HHI", len(target), len(target), header)
    message += struct.pack("<I", 0x00828201)  # unicode, NTLM, target info
    message += os.urandom(8) + b"\0" * 8
    message += struct.pack("<HHI", len(packed), len(packed), header + len(target))
    message += b"\x06\x01\xb1\x1d\0\0\0\x0f"  # version
    message += target + packed
    # The library reads it back as the client would.
    parsed = ChallengeMessage(message)
    assert parsed.target_info is not None
    print(base64.b64encode(message).decode())


def field(message, at):
    length, _, offset = struct.unpack_from("<HHI", message, at)
    return message[offset:offset + length]


def verify(challenge_b64, authenticate_b64, user, domain, password):
    server = ChallengeMessage(base64.b64decode(challenge_b64))
    message = base64.b64decode(authenticate_b64)
    if message[:8] != b"NTLMSSP\0" or struct.unpack_from("<I", message, 8)[0] != 3:
        return "not an AUTHENTICATE message"
    if field(message, 28).decode("utf-16-le") != domain or field(message, 36).decode("utf-16-le") != user:
        return "wrong domain or user"
    response = field(message, 20)
    proof, blob = response[:16], response[16:]
    if blob[:2] != b"\x01\x01" or server.target_info.pack() not in blob:
        return "the blob lacks its header or the server's target information"
    key = compute_hash._ntowfv2(user, password, domain)
    expected = hmac.new(key, server.server_challenge + blob, digestmod="md5").digest()
    return "verified" if hmac.compare_digest(proof, expected) else "proof differs"


if __name__ == "__main__":
    if sys.argv[1] == "challenge":
        challenge()
    else:
        print(verify(*sys.argv[2:7]))
