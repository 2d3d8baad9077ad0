#!/usr/bin/env python3
"""Expected derived keys and cipher texts for the crypt tests.

Written apart from the C++ code, from the rules of the key derivation alone. Plain Python
has no AES, so the AES-CBC step runs through the openssl command line tool (PKCS #7 padding,
IV = the build's IV character "Q" sixteen times); everything else is Python:
  M = A[0, a) + B[0, b) + A[a, end) + B[b, end)   (A = seed, B = user name, a, b = halves)
  P = swapPairs(UTF-8 of M)
  C = upper-case hex of AES-192-CBC(key = swapPairs("MossyLanternQuietHarbors"), P)
  D = upper-case hex of SHA-256(C)
  K[i] = D[i] xor D[i + 32] for i < 32; key = swapPairs(K)
Defaults of the build settings are assumed (constant, seed 1486203957, IV character Q).
Run: python3 derivation_vectors.py
"""
import hashlib
import subprocess

AES_CONSTANT = b"MossyLanternQuietHarbors"
IV = b"Q" * 16
DEFAULT_SEED = "1486203957"


def swap_pairs(data: bytes) -> bytes:
    out = bytearray(data)
    for i in range(0, len(out) - 1, 2):
        out[i], out[i + 1] = out[i + 1], out[i]
    return bytes(out)


def utf16_units(text: str):
    raw = text.encode("utf-16-le")
    return [raw[i : i + 2] for i in range(0, len(raw), 2)]


def interleave(a: str, b: str) -> str:
    ua, ub = utf16_units(a), utf16_units(b)
    ha, hb = len(ua) // 2, len(ub) // 2
    units = ua[:ha] + ub[:hb] + ua[ha:] + ub[hb:]
    return b"".join(units).decode("utf-16-le")


def aes_cbc_hex(key: bytes, plain: bytes) -> str:
    bits = len(key) * 8
    result = subprocess.run(
        ["openssl", "enc", f"-aes-{bits}-cbc", "-K", key.hex(), "-iv", IV.hex()],
        input=plain, capture_output=True, check=True)
    return result.stdout.hex().upper()


def generate_key(seed: str, user: str) -> bytes:
    plain = swap_pairs(interleave(seed, user).encode("utf-8"))
    cipher_hex = aes_cbc_hex(swap_pairs(AES_CONSTANT), plain)
    digest = hashlib.sha256(cipher_hex.encode()).hexdigest().upper().encode()
    folded = bytes(digest[i] ^ digest[i + 32] for i in range(32))
    return swap_pairs(folded)


def show(label, key: bytes):
    print(f"{label}: {key.hex()}")


show("default key, alice", generate_key(DEFAULT_SEED, "alice"))
show("default key, bob", generate_key(DEFAULT_SEED, "bob"))
show("user key, alice", generate_key("alice", "alice"))
show("seed 'WD-WCC4N1234567', alice", generate_key("WD-WCC4N1234567", "alice"))
show("seed 'x', user 'y'", generate_key("x", "y"))
show("seed 'Zähler', user 'Jürgen'", generate_key("Zähler", "Jürgen"))
show("msig key of 8000lfviarnVxIzFtSXp4T+kDQn6h23A, alice",
     generate_key("8000lfviarnVxIzFtSXp4T+kDQn6h23A", "alice"))
for serial in ["S4EVNX0M", "  WD-123 ", "USB-789"]:
    show(f"disk key {serial!r}, alice", generate_key(serial, "alice"))

# A plain cipher known answer: AES-256-CBC, key bytes 0x00..0x1f, the text below.
key = bytes(range(32))
print("AES-256 'Hello, value store!':", aes_cbc_hex(key, b"Hello, value store!"))
print("AES-128 'abc' key 0x00..0x0f:", aes_cbc_hex(bytes(range(16)), b"abc"))
print("SHA-256 'abc':", hashlib.sha256(b"abc").hexdigest().upper())
