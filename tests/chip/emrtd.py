# SPDX-License-Identifier: Apache-2.0
"""The cryptography and encodings of an eMRTD chip's access control (BAC and
PACE with the generic mapping) and secure messaging, for the virtual card and
the tests that talk to it.

Block ciphers, MACs and hashes come from python3-cryptography; the point
arithmetic the generic mapping needs (s*G + H) is not offered there and is
done here on the two curves the cards use."""

import hashlib
import os
import warnings

from cryptography.hazmat.primitives import cmac
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

try:  # newer releases keep triple DES apart
    from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES
except ImportError:  # Debian 12's release
    TripleDES = algorithms.TripleDES

# BAC is triple DES by definition.
warnings.filterwarnings("ignore", message=".*TripleDES.*")


def hexb(text):
    return bytes.fromhex("".join(text.split()))


# ---------------------------------------------------------------- zone ---

def check_digit(text):
    weights = (7, 3, 1)
    total = 0
    for i, ch in enumerate(text):
        if ch.isdigit():
            value = ord(ch) - ord("0")
        elif "A" <= ch <= "Z":
            value = ord(ch) - ord("A") + 10
        else:
            value = 0
        total += value * weights[i % 3]
    return str(total % 10)


def mrz_information(document_number, birth, expiry):
    """The document number, birth date and expiry, each with its check digit:
    the secret that BAC's keys and PACE's zone password come from."""
    number = document_number.ljust(9, "<")
    return (number + check_digit(number) + birth + check_digit(birth)
            + expiry + check_digit(expiry)).encode("ascii")


# ------------------------------------------------------------- ciphers ---

def pad(data, block):
    data = bytes(data) + b"\x80"
    return data + bytes(-len(data) % block)


def unpad(data):
    end = data.rstrip(b"\x00")
    if not end or end[-1] != 0x80:
        raise ValueError("bad padding")
    return end[:-1]


def adjust_parity(key):
    out = bytearray()
    for b in key:
        b &= 0xFE
        out.append(b | (bin(b).count("1") + 1) % 2)
    return bytes(out)


def kdf(secret, counter, cipher):
    """The key derivation function: SHA-1 for 3DES and AES-128, SHA-256 for
    the longer AES keys."""
    data = bytes(secret) + counter.to_bytes(4, "big")
    if cipher == "3DES":
        return adjust_parity(hashlib.sha1(data).digest()[:16])
    if cipher == "AES128":
        return hashlib.sha1(data).digest()[:16]
    length = {"AES192": 24, "AES256": 32}[cipher]
    return hashlib.sha256(data).digest()[:length]


def _run(cipher, data, encrypt):
    op = cipher.encryptor() if encrypt else cipher.decryptor()
    return op.update(bytes(data)) + op.finalize()


def des3_cbc(key16, data, encrypt=True, iv=bytes(8)):
    return _run(Cipher(TripleDES(bytes(key16)), modes.CBC(iv)), data, encrypt)


def des_ecb(key8, block, encrypt=True):
    # Triple DES with one key thrice is single DES.
    return _run(Cipher(TripleDES(bytes(key8) * 3), modes.ECB()), block, encrypt)


def retail_mac(key16, padded):
    """ISO 9797-1 MAC algorithm 3 with DES over data already padded."""
    ka, kb = key16[:8], key16[8:16]
    h = bytes(8)
    for i in range(0, len(padded), 8):
        h = des_ecb(ka, bytes(x ^ y for x, y in zip(h, padded[i:i + 8])))
    return des_ecb(ka, des_ecb(kb, h, encrypt=False))


def aes_cbc(key, data, encrypt=True, iv=bytes(16)):
    return _run(Cipher(algorithms.AES(bytes(key)), modes.CBC(iv)), data, encrypt)


def aes_ecb(key, block):
    return _run(Cipher(algorithms.AES(bytes(key)), modes.ECB()), block, True)


def aes_cmac8(key, data):
    c = cmac.CMAC(algorithms.AES(bytes(key)))
    c.update(bytes(data))
    return c.finalize()[:8]


# ---------------------------------------------------------------- TLV ---

def tlv(tag, value):
    value = bytes(value)
    n = len(value)
    if n < 0x80:
        length = bytes([n])
    elif n < 0x100:
        length = bytes([0x81, n])
    elif n < 0x10000:
        length = bytes([0x82]) + n.to_bytes(2, "big")
    else:
        length = bytes([0x83]) + n.to_bytes(3, "big")
    tag_bytes = tag.to_bytes((tag.bit_length() + 7) // 8 or 1, "big")
    return tag_bytes + length + value


def read_tlv(data, pos=0):
    """One BER-TLV at pos: (tag, value, next position). Raises ValueError on
    a cut or malformed object."""
    if pos >= len(data):
        raise ValueError("no tag")
    tag = data[pos]
    pos += 1
    if tag & 0x1F == 0x1F:
        while True:
            if pos >= len(data):
                raise ValueError("cut tag")
            tag = (tag << 8) | data[pos]
            pos += 1
            if not data[pos - 1] & 0x80:
                break
    if pos >= len(data):
        raise ValueError("cut length")
    n = data[pos]
    pos += 1
    if n & 0x80:
        count = n & 0x7F
        if count == 0 or count > 3 or pos + count > len(data):
            raise ValueError("bad length")
        n = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    if pos + n > len(data):
        raise ValueError("value past the end")
    return tag, bytes(data[pos:pos + n]), pos + n


def read_tlvs(data):
    out = []
    pos = 0
    while pos < len(data):
        tag, value, pos = read_tlv(data, pos)
        out.append((tag, value))
    return out


# -------------------------------------------------------------- curves ---

class Curve:
    def __init__(self, name, p, a, b, gx, gy, n):
        self.name, self.p, self.a, self.b, self.n = name, p, a, b, n
        self.g = (gx, gy)
        self.size = (p.bit_length() + 7) // 8

    def on_curve(self, pt):
        if pt is None:
            return False
        x, y = pt
        return 0 <= x < self.p and 0 <= y < self.p and \
            (y * y - x * x * x - self.a * x - self.b) % self.p == 0

    def add(self, p1, p2):
        if p1 is None:
            return p2
        if p2 is None:
            return p1
        p = self.p
        if p1[0] == p2[0]:
            if (p1[1] + p2[1]) % p == 0:
                return None
            lam = (3 * p1[0] * p1[0] + self.a) * pow(2 * p1[1], -1, p) % p
        else:
            lam = (p2[1] - p1[1]) * pow(p2[0] - p1[0], -1, p) % p
        x = (lam * lam - p1[0] - p2[0]) % p
        return x, (lam * (p1[0] - x) - p1[1]) % p

    def mul(self, k, pt):
        # Jacobian coordinates: one inversion per multiplication.
        p = self.p

        def dbl(P):
            X, Y, Z = P
            if Y == 0:
                return (0, 1, 0)
            S = 4 * X * Y * Y % p
            M = (3 * X * X + self.a * pow(Z, 4, p)) % p
            X3 = (M * M - 2 * S) % p
            return X3, (M * (S - X3) - 8 * pow(Y, 4, p)) % p, 2 * Y * Z % p

        def add(P, Q):
            if P[2] == 0:
                return Q
            if Q[2] == 0:
                return P
            X1, Y1, Z1 = P
            X2, Y2, Z2 = Q
            Z1s, Z2s = Z1 * Z1 % p, Z2 * Z2 % p
            U1, U2 = X1 * Z2s % p, X2 * Z1s % p
            S1, S2 = Y1 * Z2s * Z2 % p, Y2 * Z1s * Z1 % p
            if U1 == U2:
                return dbl(P) if S1 == S2 else (0, 1, 0)
            H, R = (U2 - U1) % p, (S2 - S1) % p
            H2 = H * H % p
            H3 = H * H2 % p
            X3 = (R * R - H3 - 2 * U1 * H2) % p
            return X3, (R * (U1 * H2 - X3) - S1 * H3) % p, H * Z1 * Z2 % p

        k %= self.n
        acc = (0, 1, 0)
        base = (pt[0], pt[1], 1)
        for bit in bin(k)[2:]:
            acc = dbl(acc)
            if bit == "1":
                acc = add(acc, base)
        if acc[2] == 0:
            return None
        zi = pow(acc[2], -1, p)
        return acc[0] * zi * zi % p, acc[1] * zi * zi * zi % p

    def encode(self, pt):
        return b"\x04" + pt[0].to_bytes(self.size, "big") + pt[1].to_bytes(self.size, "big")

    def decode(self, data):
        if len(data) != 1 + 2 * self.size or data[0] != 4:
            raise ValueError("not an uncompressed point")
        pt = (int.from_bytes(data[1:1 + self.size], "big"), int.from_bytes(data[1 + self.size:], "big"))
        if not self.on_curve(pt):
            raise ValueError("point not on the curve")
        return pt

    def random_scalar(self):
        return int.from_bytes(os.urandom(self.size + 8), "big") % (self.n - 1) + 1


NIST_P256 = Curve(
    "secp256r1",
    0xFFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF,
    0xFFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFC,
    0x5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B,
    0x6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296,
    0x4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5,
    0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551)

BRAINPOOL_P256R1 = Curve(
    "brainpoolP256r1",
    0xA9FB57DBA1EEA9BC3E660A909D838D726E3BF623D52620282013481D1F6E5377,
    0x7D5A0975FC2C3057EEF67530417AFFE7FB8055C126DC5C6CE94A4B44F330B5D9,
    0x26DC5C6CE94A4B44F330B5D9BBD77CBF958416295CF7E1CE6BCCDC18FF8C07B6,
    0x8BD2AEB9CB7E57CB2C4B482FFC81B7AFB9DE27E1E3BD23C23A4453BD9ACE3262,
    0x547EF835C3DAC4FD97F8461A14611DC9C27745132DED8E545C1D54C72F046997,
    0xA9FB57DBA1EEA9BC3E660A909D838D718C397AA3B561A6F7901E0E82974856A7)

# The standardized domain parameters EF.CardAccess names by number.
CURVES_BY_PARAMETER_ID = {12: NIST_P256, 13: BRAINPOOL_P256R1}

# id-PACE-ECDH-GM-AES-CBC-CMAC-128 (0.4.0.127.0.7.2.2.4.2.2), DER contents.
OID_PACE_ECDH_GM_AES128 = hexb("04007F00070202040202")
OID_PACE_ECDH_GM_3DES = hexb("04007F00070202040201")
PACE_OIDS = {OID_PACE_ECDH_GM_AES128: "AES128", OID_PACE_ECDH_GM_3DES: "3DES"}


def pace_password_key(password, cipher):
    """K_pi from the password: the zone's MRZ information through SHA-1, or a
    card access number as it is."""
    return kdf(password, 3, cipher)


def mrz_password(document_number, birth, expiry):
    return hashlib.sha1(mrz_information(document_number, birth, expiry)).digest()


def pace_encrypt_nonce(k_pi, nonce, cipher, encrypt=True):
    if cipher == "3DES":
        return des3_cbc(k_pi, nonce, encrypt)
    return aes_cbc(k_pi, nonce, encrypt)


def pace_token(ks_mac, cipher, oid, curve, point):
    """The authentication token over the other side's ephemeral public key."""
    data = tlv(0x7F49, tlv(0x06, oid) + tlv(0x86, curve.encode(point)))
    if cipher == "3DES":
        return retail_mac(ks_mac, pad(data, 8))
    return aes_cmac8(ks_mac, data)


# ---------------------------------------------------- secure messaging ---

class SecureMessaging:
    """The session's keys and send sequence counter; both sides' halves of
    protecting commands and responses."""

    def __init__(self, cipher, ks_enc, ks_mac, ssc):
        self.cipher = cipher  # "3DES" or "AES128"
        self.ks_enc, self.ks_mac = bytes(ks_enc), bytes(ks_mac)
        self.block = 8 if cipher == "3DES" else 16
        self.ssc = int.from_bytes(ssc, "big") if isinstance(ssc, (bytes, bytearray)) else ssc

    def ssc_bytes(self):
        return (self.ssc % (1 << (8 * self.block))).to_bytes(self.block, "big")

    def _encrypt(self, data, encrypt=True):
        if self.cipher == "3DES":
            return des3_cbc(self.ks_enc, data, encrypt)
        iv = aes_ecb(self.ks_enc, self.ssc_bytes())
        return aes_cbc(self.ks_enc, data, encrypt, iv)

    def mac(self, data):
        n = pad(self.ssc_bytes() + bytes(data), self.block)
        if self.cipher == "3DES":
            return retail_mac(self.ks_mac, n)
        return aes_cmac8(self.ks_mac, n)

    # The terminal's half.
    def wrap(self, cla, ins, p1, p2, data=None, le=None, extended=False):
        self.ssc += 1
        header = bytes([cla | 0x0C, ins, p1, p2])
        do87 = b""
        if data:
            enc = self._encrypt(pad(data, self.block))
            do87 = tlv(0x85, enc) if ins & 1 else tlv(0x87, b"\x01" + enc)
        do97 = b""
        if le is not None:
            extended = extended or le > 256
            do97 = tlv(0x97, (le % 65536).to_bytes(2, "big") if extended else bytes([le % 256]))
        body = do87 + do97 + tlv(0x8E, self.mac(pad(header, self.block) + do87 + do97))
        if extended or len(body) > 255:
            return header + b"\x00" + len(body).to_bytes(2, "big") + body + b"\x00\x00"
        return header + bytes([len(body)]) + body + b"\x00"

    def unwrap(self, response):
        """The data and status word of a protected response; ValueError where
        its MAC or layout is wrong."""
        if len(response) < 2:
            raise ValueError("short response")
        body = response[:-2]
        self.ssc += 1
        objects = dict()
        raw = b""
        pos = 0
        while pos < len(body):
            start = pos
            tag, value, pos = read_tlv(body, pos)
            objects[tag] = value
            if tag != 0x8E:
                raw += body[start:pos]
        if 0x99 not in objects or 0x8E not in objects:
            raise ValueError("status or MAC object missing (%s)" % response[-2:].hex())
        if self.mac(raw) != objects[0x8E]:
            raise ValueError("response MAC wrong")
        data = b""
        if 0x87 in objects:
            data = unpad(self._encrypt(objects[0x87][1:], encrypt=False))
        elif 0x85 in objects:
            data = unpad(self._encrypt(objects[0x85], encrypt=False))
        return data, objects[0x99]

    # The card's half.
    def open_command(self, header, body):
        """The plain data and Le of a protected command's body, or the status
        word that refuses it (6987 objects missing, 6988 objects wrong)."""
        self.ssc += 1
        objects = {}
        raw = b""
        pos = 0
        try:
            while pos < len(body):
                start = pos
                tag, value, pos = read_tlv(body, pos)
                objects[tag] = value
                if tag in (0x85, 0x87, 0x97):
                    raw += body[start:pos]
        except ValueError:
            return None, None, 0x6988
        if 0x8E not in objects:
            return None, None, 0x6987
        if self.mac(pad(header, self.block) + raw) != objects[0x8E]:
            return None, None, 0x6988
        data = None
        try:
            if 0x87 in objects:
                if not objects[0x87] or objects[0x87][0] != 0x01:
                    return None, None, 0x6988
                data = unpad(self._encrypt(objects[0x87][1:], encrypt=False))
            elif 0x85 in objects:
                data = unpad(self._encrypt(objects[0x85], encrypt=False))
        except ValueError:
            return None, None, 0x6988
        le = None
        if 0x97 in objects:
            v = objects[0x97]
            if len(v) == 1:
                le = v[0] or 256
            elif len(v) == 2:
                le = int.from_bytes(v, "big") or 65536
            elif len(v) == 0:
                le = None
            else:
                return None, None, 0x6988
        return data, le, None

    def protect_response(self, data, sw, odd=False):
        self.ssc += 1
        do87 = b""
        if data:
            enc = self._encrypt(pad(data, self.block))
            do87 = tlv(0x85, enc) if odd else tlv(0x87, b"\x01" + enc)
        do99 = tlv(0x99, sw.to_bytes(2, "big"))
        return do87 + do99 + tlv(0x8E, self.mac(do87 + do99)) + b"\x90\x00"


def bac_keys(document_number, birth, expiry):
    seed = hashlib.sha1(mrz_information(document_number, birth, expiry)).digest()[:16]
    return seed, kdf(seed, 1, "3DES"), kdf(seed, 2, "3DES")
