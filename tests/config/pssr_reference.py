#!/usr/bin/env python3
"""Signs and checks local configuration files apart from the C++ code, from the rules alone.

Digest: below 1,048,576 bytes the MD5 of the whole file; otherwise 4,096-byte chunks read at
i * stride for i in 0 .. size // stride (stride 102,400 below 10,485,760 bytes, 1,024,000
below 104,857,600, else 10,240,000), a chunk past the end zero-filled, and the MD5 of the
chunks one after another.

Signature: RSA with message recovery, PSSR encoding (IEEE P1363a), SHA-1 and MGF1-SHA-1,
salt of 20 bytes, trailer 0xBC. With k = modulus bytes, emBits = modulus bits - 1,
emLen = ceil(emBits / 8), the recoverable message M (the 16-byte digest), H2 = SHA-1 of the
empty non-recoverable part and a random salt S:
  M'  = 64-bit big-endian bit length of M || M || H2 || S
  H   = SHA-1(M')
  DB  = zero bytes || 0x01 || M || S                (emLen - 21 bytes)
  EM  = (DB xor MGF1(H, emLen - 21)) || H || 0xBC   (top bits beyond emBits cleared)
  signature = EM^d mod n as k big-endian bytes; Base64 in the signature file.
Recovery reverses it: EM = s^e mod n, check 0xBC and the cleared top bits, unmask DB, skip
the zeros up to 0x01, M and S follow, and H must equal SHA-1(M').

Usage:
  pssr_reference.py sign PRIVATE-KEY-FILE CONFIG      writes CONFIG's signature file
  pssr_reference.py verify KEY-FILE CONFIG            prints the status (0 valid, 3 no
      message recovered, 4 unreadable file, 5 size differs, 6 digest differs)
Key files hold "modulus=HEX", "exponent=HEX" and (private) "private-exponent=HEX" lines.
"""
import base64
import hashlib
import os
import re
import sys

HASH_LEN = 20
SALT_LEN = 20


def read_key(path):
    fields = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            m = re.match(r"^([a-z-]+)=([0-9A-Fa-f]+)\s*$", line)
            if m:
                fields.setdefault(m.group(1), int(m.group(2), 16))
    return fields


def sample_plan(size):
    if size < 1048576:
        return size, size, 1
    if size < 10485760:
        stride = 102400
    elif size < 104857600:
        stride = 1024000
    else:
        stride = 10240000
    return stride, 4096, size // stride + 1


def file_digest(path):
    size = os.path.getsize(path)
    stride, chunk, count = sample_plan(size)
    md5 = hashlib.md5()
    with open(path, "rb") as f:
        for i in range(count):
            f.seek(i * stride)
            data = f.read(chunk)
            md5.update(data + b"\0" * (chunk - len(data)))
    return size, md5.digest()


def mgf1(seed, length):
    out = b""
    counter = 0
    while len(out) < length:
        out += hashlib.sha1(seed + counter.to_bytes(4, "big")).digest()
        counter += 1
    return out[:length]


def m_prime(message, salt):
    bits = (len(message) * 8).to_bytes(8, "big")
    return bits + message + hashlib.sha1(b"").digest() + salt


def em_sizes(n):
    em_bits = n.bit_length() - 1
    return em_bits, (em_bits + 7) // 8


def sign(key, message):
    n, d = key["modulus"], key["private-exponent"]
    em_bits, em_len = em_sizes(n)
    salt = os.urandom(SALT_LEN)
    h = hashlib.sha1(m_prime(message, salt)).digest()
    db_len = em_len - HASH_LEN - 1
    db = b"\0" * (db_len - len(message) - SALT_LEN - 1) + b"\x01" + message + salt
    masked = bytearray(a ^ b for a, b in zip(db, mgf1(h, db_len)))
    masked[0] &= 0xFF >> (8 * em_len - em_bits)
    em = bytes(masked) + h + b"\xbc"
    k = (n.bit_length() + 7) // 8
    return pow(int.from_bytes(em, "big"), d, n).to_bytes(k, "big")


def recover(key, signature):
    """The recovered message, or None when the signature does not decode."""
    n, e = key["modulus"], key["exponent"]
    em_bits, em_len = em_sizes(n)
    s = int.from_bytes(signature, "big")
    if len(signature) != (n.bit_length() + 7) // 8 or s >= n:
        return None
    x = pow(s, e, n)
    if x.bit_length() > em_bits:
        return None
    em = x.to_bytes(em_len, "big")
    if em[-1] != 0xBC:
        return None
    db_len = em_len - HASH_LEN - 1
    h = em[db_len:db_len + HASH_LEN]
    db = bytearray(a ^ b for a, b in zip(em[:db_len], mgf1(h, db_len)))
    db[0] &= 0xFF >> (8 * em_len - em_bits)
    one = next((i for i, b in enumerate(db) if b != 0), None)
    if one is None or db[one] != 1 or db_len - one - 1 < SALT_LEN:
        return None
    message = bytes(db[one + 1:db_len - SALT_LEN])
    salt = bytes(db[db_len - SALT_LEN:])
    if hashlib.sha1(m_prime(message, salt)).digest() != h:
        return None
    return message


def signature_path(config):
    return config[:-3] + "sig"


def command_sign(key_path, config):
    size, digest = file_digest(config)
    text = base64.b64encode(sign(read_key(key_path), digest)).decode("ascii")
    with open(signature_path(config), "w", encoding="utf-8") as f:
        f.write("<?xml version=\"1.0\"?>\n<Signature><FileSize>%d</FileSize>"
                "<CheckSum>%s</CheckSum></Signature>\n" % (size, text))
    return 0


def command_verify(key_path, config):
    with open(signature_path(config), encoding="utf-8") as f:
        sig_xml = f.read()
    declared = re.search(r"<FileSize>([^<]*)</FileSize>", sig_xml).group(1)
    checksum = re.search(r"<CheckSum>([^<]*)</CheckSum>", sig_xml).group(1)
    try:
        size, digest = file_digest(config)
    except OSError:
        print(4)
        return 0
    if size != int(declared, 0):
        print(5)
        return 0
    alphabet = re.sub(r"[^A-Za-z0-9+/=]", "", checksum)
    message = recover(read_key(key_path), base64.b64decode(alphabet))
    print(3 if message is None else (0 if message == digest else 6))
    return 0


def main(argv):
    if len(argv) != 4 or argv[1] not in ("sign", "verify"):
        sys.stderr.write(__doc__)
        return 2
    return (command_sign if argv[1] == "sign" else command_verify)(argv[2], argv[3])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
