#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""A virtual eMRTD chip for vsmartcard's virtual reader (vpcd).

It connects to a reader slot's TCP port and answers as a passport's or an
identity card's chip would: the eMRTD application behind BAC and/or PACE
(generic mapping on NIST P-256 or brainpoolP256r1, AES-128 secure messaging),
EF.CardAccess readable without access, every data group only under secure
messaging, errors as real chips give them.

    vcard.py --port PORT --chip DIR [--vanish-in FILE | --hang-in FILE] [--answer-delay S] [--log FILE]

DIR holds chip.json (the access key and what the chip offers) and the files
it serves under their names (EF.CardAccess, EF.COM, DG1, DG2, DG11, EF.SOD).
--vanish-in DG2 takes the card away (closes the connection without an
answer) at the first read of that file past its start: a card pulled off the
reader in the middle of a read; --hang-in makes the card fall silent there
instead, its connection left open (a chip that stops answering). --answer-delay makes every answer take that
long, as a real chip's do (tens of milliseconds for a protected command)."""

import argparse
import json
import os
import socket
import struct
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emrtd  # noqa: E402

EMRTD_AID = emrtd.hexb("A0000002471001")
ATR = emrtd.hexb("3B80800101")  # T=1, no historical bytes

# File identifier and short file identifier of each file.
FILES = {
    "EF.CardAccess": (0x011C, 0x1C),
    "EF.COM": (0x011E, 0x1E),
    "DG1": (0x0101, 0x01),
    "DG2": (0x0102, 0x02),
    "DG11": (0x010B, 0x0B),
    "EF.SOD": (0x011D, 0x1D),
}
MF_FILES = {"EF.CardAccess"}
MAX_READ = 4096  # the most a READ BINARY returns, as on chips with extended length

SW_OK = 0x9000


class Vanish(Exception):
    """The card leaves the reader."""


class Hang(Exception):
    """The card stops answering."""


class Chip:
    def __init__(self, folder, vanish_in=None, log=None, hang_in=None):
        with open(os.path.join(folder, "chip.json"), encoding="utf-8") as f:
            self.config = json.load(f)
        self.files = {}
        for name in FILES:
            path = os.path.join(folder, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    self.files[name] = f.read()
        c = self.config
        self.mrz = (c["document_number"], c["birth"], c["expiry"])
        self.bac = c.get("bac", True)
        self.pace_parameter = c.get("pace_parameter_id")  # None: no PACE
        self.can = c.get("can")
        self.vanish_in = vanish_in
        self.hang_in = hang_in
        self.log = log
        self.reset()

    def reset(self):
        self.df = "MF"
        self.ef = None
        self.sm = None
        self.access = None
        self.challenge = None
        self.pace = None
        self.short_apdu = True

    def note(self, text):
        if self.log:
            self.log.write("%.3f %s\n" % (time.time(), text))
            self.log.flush()

    # ------------------------------------------------------------ APDUs --
    def process(self, apdu):
        try:
            cla, ins, p1, p2, data, le, extended = parse_apdu(apdu)
        except ValueError:
            return sw(0x6700)
        self.short_apdu = not extended
        if cla & 0x0C:
            if self.sm is None:
                return sw(0x6882)  # secure messaging not supported now
            header = bytes([cla, ins, p1, p2])
            data, le, error = self.sm.open_command(header, data or b"")
            if error:
                self.note("SM refused %04X" % error)
                self.drop_session()
                return sw(error)
            rdata, status = self.dispatch(cla & ~0x0C & 0xFF, ins, p1, p2, data, le, True)
            if status in (0x6987, 0x6988):
                self.drop_session()
                return sw(status)
            return self.sm.protect_response(rdata, status, odd=bool(ins & 1))
        if self.sm is not None and ins not in (0x22, 0x86, 0x84, 0x82):
            # A plain command in a secure session ends the session.
            self.drop_session()
            return sw(0x6987)
        rdata, status = self.dispatch(cla, ins, p1, p2, data, le, False)
        return rdata + status.to_bytes(2, "big")

    def drop_session(self):
        self.sm = None
        self.access = None

    def dispatch(self, cla, ins, p1, p2, data, le, secure):
        handlers = {
            0xA4: self.select,
            0xB0: self.read_binary,
            0xB1: self.read_binary_odd,
            0x84: self.get_challenge,
            0x82: self.external_authenticate,
            0x22: self.manage_security_environment,
            0x86: self.general_authenticate,
        }
        handler = handlers.get(ins)
        if handler is None:
            return b"", 0x6D00
        self.note("%s INS %02X P1 %02X P2 %02X Lc %s Le %s" % (
            "SM" if secure else "plain", ins, p1, p2, len(data) if data else 0, le))
        return handler(cla, p1, p2, data or b"", le, secure)

    # ------------------------------------------------------------ files --
    def select(self, cla, p1, p2, data, le, secure):
        if p1 == 0x04:
            if data == EMRTD_AID:
                self.df, self.ef = "APP", None
                return b"", SW_OK
            return b"", 0x6A82
        if p1 in (0x00, 0x02, 0x01) and (not data or data == b"\x3F\x00"):
            if p1 == 0x02:
                return b"", 0x6A82
            self.df, self.ef = "MF", None
            return b"", SW_OK
        if p1 in (0x00, 0x02) and len(data) == 2:
            fid = int.from_bytes(data, "big")
            for name, (f, _) in FILES.items():
                if f == fid and name in self.files and self.in_current_df(name):
                    if not self.may_read(name, secure):
                        return b"", 0x6982
                    self.ef = name
                    return b"", SW_OK
            return b"", 0x6A82
        return b"", 0x6A86

    def in_current_df(self, name):
        return (name in MF_FILES) == (self.df == "MF")

    def may_read(self, name, secure):
        return name in MF_FILES or (secure and self.access is not None)

    def read_binary(self, cla, p1, p2, data, le, secure):
        if p1 & 0x80:
            if p1 & 0x60:
                return b"", 0x6A86
            sfi = p1 & 0x1F
            name = next((n for n, (_, s) in FILES.items() if s == sfi), None)
            if name is None or name not in self.files or not self.in_current_df(name):
                return b"", 0x6A82
            if not self.may_read(name, secure):
                return b"", 0x6982
            self.ef = name
            offset = p2
        else:
            if self.ef is None:
                return b"", 0x6986  # no file selected
            if not self.may_read(self.ef, secure):
                return b"", 0x6982
            offset = (p1 << 8) | p2
        return self.read_from(self.ef, offset, le)

    def read_binary_odd(self, cla, p1, p2, data, le, secure):
        try:
            tag, value, _ = emrtd.read_tlv(data)
        except ValueError:
            return b"", 0x6A80
        if tag != 0x54 or not 1 <= len(value) <= 3:
            return b"", 0x6A80
        if self.ef is None:
            return b"", 0x6986
        if not self.may_read(self.ef, secure):
            return b"", 0x6982
        rdata, status = self.read_from(self.ef, int.from_bytes(value, "big"), le)
        return emrtd.tlv(0x53, rdata) if rdata else b"", status

    def read_from(self, name, offset, le):
        content = self.files[name]
        if offset > len(content):
            return b"", 0x6B00
        if self.vanish_in == name and offset > 0:
            self.note("card leaves the reader while %s is read at %d" % (name, offset))
            raise Vanish()
        if self.hang_in == name and offset > 0:
            self.note("card falls silent while %s is read at %d" % (name, offset))
            raise Hang()
        want = le if le is not None else 256
        take = min(want, self.most_per_answer(), len(content) - offset)
        chunk = content[offset:offset + take]
        if take < want and want not in (256, 65536) and take < self.most_per_answer():
            return chunk, 0x6282  # end of file before Le bytes
        return chunk, SW_OK

    def most_per_answer(self):
        """The most data one answer carries: what extended length allows, or
        in a short APDU what fits into 256 bytes once protected."""
        if not self.short_apdu:
            return MAX_READ
        if self.sm is None:
            return 256
        block = self.sm.block
        room = 256 - 4 - 10 - 4  # DO'87' tag, length and indicator; DO'8E'; DO'99'
        return room // block * block - 1

    # -------------------------------------------------------------- BAC --
    def get_challenge(self, cla, p1, p2, data, le, secure):
        if le != 8:
            return b"", 0x6700
        self.challenge = os.urandom(8)
        return self.challenge, SW_OK

    def external_authenticate(self, cla, p1, p2, data, le, secure):
        if not self.bac:
            return b"", 0x6A88
        if self.challenge is None:
            return b"", 0x6985
        rnd_ic, self.challenge = self.challenge, None
        if len(data) != 40:
            return b"", 0x6700
        _, k_enc, k_mac = emrtd.bac_keys(*self.mrz)
        if emrtd.retail_mac(k_mac, emrtd.pad(data[:32], 8)) != data[32:]:
            self.note("BAC: MAC of the terminal's cryptogram wrong")
            return b"", 0x6988
        s = emrtd.des3_cbc(k_enc, data[:32], encrypt=False)
        rnd_ifd, got_ic, k_ifd = s[:8], s[8:16], s[16:]
        if got_ic != rnd_ic:
            return b"", 0x6988
        k_ic = os.urandom(16)
        r = rnd_ic + rnd_ifd + k_ic
        e_ic = emrtd.des3_cbc(k_enc, r)
        m_ic = emrtd.retail_mac(k_mac, emrtd.pad(e_ic, 8))
        seed = bytes(a ^ b for a, b in zip(k_ic, k_ifd))
        self.sm = emrtd.SecureMessaging("3DES", emrtd.kdf(seed, 1, "3DES"), emrtd.kdf(seed, 2, "3DES"),
                                        rnd_ic[4:] + rnd_ifd[4:])
        self.access = "BAC"
        self.note("BAC done")
        return e_ic + m_ic, SW_OK

    # ------------------------------------------------------------- PACE --
    def manage_security_environment(self, cla, p1, p2, data, le, secure):
        if (p1, p2) != (0xC1, 0xA4):
            return b"", 0x6A86
        if self.pace_parameter is None:
            return b"", 0x6A80
        try:
            objects = dict(emrtd.read_tlvs(data))
        except ValueError:
            return b"", 0x6A80
        oid = objects.get(0x80)
        if oid not in emrtd.PACE_OIDS or 0x83 not in objects:
            return b"", 0x6A80
        if 0x84 in objects and int.from_bytes(objects[0x84], "big") != self.pace_parameter:
            return b"", 0x6A80
        ref = objects[0x83]
        if ref == b"\x01":
            password = emrtd.mrz_password(*self.mrz)
        elif ref == b"\x02" and self.can:
            password = self.can.encode("ascii")
        else:
            return b"", 0x6A88
        cipher = emrtd.PACE_OIDS[oid]
        self.pace = {"step": 1, "oid": oid, "cipher": cipher,
                     "curve": emrtd.CURVES_BY_PARAMETER_ID[self.pace_parameter],
                     "k_pi": emrtd.pace_password_key(password, cipher)}
        return b"", SW_OK

    def general_authenticate(self, cla, p1, p2, data, le, secure):
        pace = self.pace
        if pace is None:
            return b"", 0x6985
        try:
            tag, inner, end = emrtd.read_tlv(data)
            if tag != 0x7C or end != len(data):
                raise ValueError()
            objects = dict(emrtd.read_tlvs(inner))
        except ValueError:
            self.pace = None
            return b"", 0x6A80
        chained = bool(cla & 0x10)
        step = pace["step"]
        curve = pace["curve"]
        if (step < 4) != chained:
            self.pace = None
            return b"", 0x6883  # chaining not as the protocol's steps expect
        try:
            if step == 1:
                if objects:
                    raise ValueError()
                size = 8 if pace["cipher"] == "3DES" else 16
                pace["s"] = os.urandom(size)
                z = emrtd.pace_encrypt_nonce(pace["k_pi"], pace["s"], pace["cipher"])
                pace["step"] = 2
                return emrtd.tlv(0x7C, emrtd.tlv(0x80, z)), SW_OK
            if step == 2:
                pk_map_pcd = curve.decode(objects[0x81])
                sk_map = curve.random_scalar()
                h = curve.mul(sk_map, pk_map_pcd)
                g_mapped = curve.add(curve.mul(int.from_bytes(pace["s"], "big"), curve.g), h)
                if g_mapped is None:
                    raise ValueError()
                pace["g"] = g_mapped
                pace["step"] = 3
                return emrtd.tlv(0x7C, emrtd.tlv(0x82, curve.encode(curve.mul(sk_map, curve.g)))), SW_OK
            if step == 3:
                pk_pcd = curve.decode(objects[0x83])
                sk = curve.random_scalar()
                pk_picc = curve.mul(sk, pace["g"])
                if pk_pcd == pk_picc:
                    raise ValueError()
                shared = curve.mul(sk, pk_pcd)
                if shared is None:
                    raise ValueError()
                k = shared[0].to_bytes(curve.size, "big")
                pace.update(pk_pcd=pk_pcd, pk_picc=pk_picc,
                            ks_enc=emrtd.kdf(k, 1, pace["cipher"]), ks_mac=emrtd.kdf(k, 2, pace["cipher"]),
                            step=4)
                return emrtd.tlv(0x7C, emrtd.tlv(0x84, curve.encode(pk_picc))), SW_OK
            if step == 4:
                self.pace = None
                expected = emrtd.pace_token(pace["ks_mac"], pace["cipher"], pace["oid"], curve, pace["pk_picc"])
                if objects.get(0x85) != expected:
                    self.note("PACE: the terminal's token is wrong (wrong password)")
                    return b"", 0x6300
                t_picc = emrtd.pace_token(pace["ks_mac"], pace["cipher"], pace["oid"], curve, pace["pk_pcd"])
                self.sm = emrtd.SecureMessaging(pace["cipher"], pace["ks_enc"], pace["ks_mac"], 0)
                self.access = "PACE"
                self.note("PACE done")
                return emrtd.tlv(0x7C, emrtd.tlv(0x86, t_picc)), SW_OK
        except (KeyError, ValueError):
            self.pace = None
            return b"", 0x6A80
        return b"", 0x6985


def sw(value):
    return value.to_bytes(2, "big")


def parse_apdu(apdu):
    """CLA, INS, P1, P2, data, Le and whether it came in extended length."""
    if len(apdu) < 4:
        raise ValueError("short APDU")
    cla, ins, p1, p2 = apdu[:4]
    body = apdu[4:]
    if not body:
        return cla, ins, p1, p2, None, None, False
    if len(body) == 1:
        return cla, ins, p1, p2, None, body[0] or 256, False
    if body[0] != 0:
        lc = body[0]
        if len(body) == 1 + lc:
            return cla, ins, p1, p2, body[1:], None, False
        if len(body) == 2 + lc:
            return cla, ins, p1, p2, body[1:1 + lc], body[-1] or 256, False
        raise ValueError("length")
    # extended
    if len(body) == 3:
        return cla, ins, p1, p2, None, int.from_bytes(body[1:3], "big") or 65536, True
    lc = int.from_bytes(body[1:3], "big")
    if lc == 0:
        raise ValueError("length")
    if len(body) == 3 + lc:
        return cla, ins, p1, p2, body[3:], None, True
    if len(body) == 5 + lc:
        return cla, ins, p1, p2, body[3:3 + lc], int.from_bytes(body[-2:], "big") or 65536, True
    raise ValueError("length")


# ------------------------------------------------------------- vpcd link --

def receive_exactly(conn, n):
    out = b""
    while len(out) < n:
        part = conn.recv(n - len(out))
        if not part:
            raise ConnectionError("reader closed the connection")
        # The reader sends a message's length and its bytes apart; acknowledged
        # at once, the second part is not held back waiting for a delayed ACK.
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
        out += part
    return out


def serve(chip, host, port, connect_timeout, answer_delay=0.0):
    deadline = time.monotonic() + connect_timeout
    while True:
        try:
            conn = socket.create_connection((host, port), timeout=2)
            break
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)
    conn.settimeout(None)
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    chip.note("in the reader on port %d" % port)
    try:
        while True:
            (length,) = struct.unpack(">H", receive_exactly(conn, 2))
            message = receive_exactly(conn, length)
            if length == 1:
                code = message[0]
                chip.note("reader: %s" % {0: "power off", 1: "power on", 2: "reset", 4: "ATR?"}.get(code, code))
                if code in (0, 1, 2):  # power off, power on, reset
                    chip.reset()
                elif code == 4:
                    conn.sendall(struct.pack(">H", len(ATR)) + ATR)
                continue
            try:
                answer = chip.process(message)
            except Vanish:
                conn.close()
                return
            except Hang:
                while True:
                    time.sleep(60)
            if answer_delay:
                time.sleep(answer_delay)
            conn.sendall(struct.pack(">H", len(answer)) + answer)
    except ConnectionError:
        return
    finally:
        conn.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--chip", required=True)
    ap.add_argument("--vanish-in", choices=sorted(FILES))
    ap.add_argument("--hang-in", choices=sorted(FILES))
    ap.add_argument("--answer-delay", type=float, default=0.0)
    ap.add_argument("--log")
    ap.add_argument("--connect-timeout", type=float, default=10)
    args = ap.parse_args()
    log = open(args.log, "a", encoding="utf-8") if args.log else None
    chip = Chip(args.chip, args.vanish_in, log, args.hang_in)
    serve(chip, args.host, args.port, args.connect_timeout, args.answer_delay)


if __name__ == "__main__":
    main()
