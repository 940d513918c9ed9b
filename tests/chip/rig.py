# SPDX-License-Identifier: Apache-2.0
"""Putting a virtual card into a slot of the test run's virtual reader, and a
small inspection system on the reader's side (through pcscd, with pyscard)
that checks the card itself."""

import contextlib
import os
import subprocess
import sys
import time

from smartcard import scard

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emrtd  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


class Slot:
    """One slot of the virtual reader: its PC/SC name and the port a card
    connects to, from the environment scripts/start-pcscd prints."""

    def __init__(self, index):
        self.reader = os.environ.get("VESIKON_TEST_READER_%d" % index)
        port = os.environ.get("VESIKON_TEST_VPCD_PORT_%d" % index)
        self.port = int(port) if port else None

    @property
    def available(self):
        return bool(self.reader and self.port)


def wait_for_state(reader, present, timeout=10.0):
    """Waits until pcscd sees a card in the reader (or none); True if it did."""
    hresult, context = scard.SCardEstablishContext(scard.SCARD_SCOPE_USER)
    if hresult != scard.SCARD_S_SUCCESS:
        raise RuntimeError("no PC/SC service: %s" % scard.SCardGetErrorMessage(hresult))
    try:
        deadline = time.monotonic() + timeout
        state = scard.SCARD_STATE_UNAWARE
        while time.monotonic() < deadline:
            hresult, states = scard.SCardGetStatusChange(context, 200, [(reader, state)])
            if hresult == scard.SCARD_S_SUCCESS:
                _, state, _ = states[0]
                if bool(state & scard.SCARD_STATE_PRESENT) == present:
                    return True
            elif hresult != scard.SCARD_E_TIMEOUT:
                time.sleep(0.05)
        return False
    finally:
        scard.SCardReleaseContext(context)


def _stop(card):
    if card.poll() is None:
        card.terminate()
        try:
            card.wait(5)
        except subprocess.TimeoutExpired:
            card.kill()
            card.wait()


@contextlib.contextmanager
def card_in_reader(slot, chip_dir, vanish_in=None, log=None, answer_delay=None, hang_in=None):
    """The card of chip_dir in the slot for the time of the block; taken out
    after it.

    After a card was pulled out in the middle of a command and the reader's
    side then powered it down, vpcd keeps the slot's next connection polled
    (ATR requests) without pcscd ever powering it up; a second connection is
    taken at once. So a card that does not show within a few seconds is taken
    out and put in again, as a clerk would."""
    args = ["/usr/bin/python3", os.path.join(HERE, "vcard.py"), "--port", str(slot.port), "--chip", chip_dir]
    if vanish_in:
        args += ["--vanish-in", vanish_in]
    if hang_in:
        args += ["--hang-in", hang_in]
    if log:
        args += ["--log", log]
    if answer_delay:
        args += ["--answer-delay", str(answer_delay)]
    card = None
    try:
        for _ in range(3):
            card = subprocess.Popen(args)
            if wait_for_state(slot.reader, True, 3):
                break
            _stop(card)
            wait_for_state(slot.reader, False, 3)
        else:
            raise RuntimeError("the virtual card did not appear in %s" % slot.reader)
        yield card
    finally:
        if card is not None:
            _stop(card)
        wait_for_state(slot.reader, False, 5)


class CardError(Exception):
    def __init__(self, sw, what):
        super().__init__("%s: %04X" % (what, sw))
        self.sw = sw


class Terminal:
    """The inspection system's side: BAC, PACE, secure messaging, reading
    files, over a PC/SC connection."""

    def __init__(self, reader):
        hresult, self.context = scard.SCardEstablishContext(scard.SCARD_SCOPE_USER)
        if hresult != scard.SCARD_S_SUCCESS:
            raise RuntimeError(scard.SCardGetErrorMessage(hresult))
        hresult, self.card, self.protocol = scard.SCardConnect(
            self.context, reader, scard.SCARD_SHARE_SHARED, scard.SCARD_PROTOCOL_T0 | scard.SCARD_PROTOCOL_T1)
        if hresult != scard.SCARD_S_SUCCESS:
            scard.SCardReleaseContext(self.context)
            raise RuntimeError("connect: %s" % scard.SCardGetErrorMessage(hresult))
        self.sm = None

    def close(self):
        scard.SCardDisconnect(self.card, scard.SCARD_UNPOWER_CARD)
        scard.SCardReleaseContext(self.context)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def raw(self, apdu):
        hresult, response = scard.SCardTransmit(self.card, self.protocol, list(apdu))
        if hresult != scard.SCARD_S_SUCCESS:
            raise ConnectionError("transmit: %s (%08X)" % (scard.SCardGetErrorMessage(hresult), hresult & 0xFFFFFFFF))
        if len(response) < 2:
            raise ConnectionError("transmit: an answer of %d bytes" % len(response))
        return bytes(response[:-2]), (response[-2] << 8) | response[-1]

    def command(self, cla, ins, p1, p2, data=None, le=None, extended=False):
        """A command, under secure messaging once a session is open."""
        if self.sm is None:
            apdu = bytes([cla, ins, p1, p2])
            if extended or (le or 0) > 256 or len(data or b"") > 255:
                if data:
                    apdu += b"\x00" + len(data).to_bytes(2, "big") + data
                if le is not None:
                    apdu += (b"" if data else b"\x00") + (le % 65536).to_bytes(2, "big")
            else:
                if data:
                    apdu += bytes([len(data)]) + data
                if le is not None:
                    apdu += bytes([le % 256])
            return self.raw(apdu)
        response, status = self.raw(self.sm.wrap(cla, ins, p1, p2, data, le, extended))
        if status != 0x9000:
            return b"", status  # refused in the clear: the session is over
        data, inner = self.sm.unwrap(response + b"\x90\x00")
        return data, int.from_bytes(inner, "big")

    def expect(self, what, *args, **kwargs):
        data, status = self.command(*args, **kwargs)
        if status not in (0x9000, 0x6282):
            raise CardError(status, what)
        return data

    def select_mf(self):
        self.expect("SELECT MF", 0x00, 0xA4, 0x00, 0x0C, b"\x3F\x00")

    def select_application(self):
        self.expect("SELECT eMRTD", 0x00, 0xA4, 0x04, 0x0C, emrtd.hexb("A0000002471001"))

    def read_file(self, fid, chunk=1000):
        """The whole file: its first bytes tell the length of the rest."""
        self.expect("SELECT %04X" % fid, 0x00, 0xA4, 0x02, 0x0C, fid.to_bytes(2, "big"))
        head = self.expect("READ BINARY", 0x00, 0xB0, 0x00, 0x00, le=4)
        _, length_bytes = _tlv_head(head)
        total = length_bytes
        content = head
        while len(content) < total:
            want = min(chunk, total - len(content))
            offset = len(content)
            part = self.expect("READ BINARY", 0x00, 0xB0, offset >> 8, offset & 0xFF, le=want,
                               extended=want > 223)
            if not part:
                raise CardError(0, "READ BINARY returned nothing")
            content += part
        return content

    def bac(self, number, birth, expiry):
        challenge = self.expect("GET CHALLENGE", 0x00, 0x84, 0x00, 0x00, le=8)
        _, k_enc, k_mac = emrtd.bac_keys(number, birth, expiry)
        rnd_ifd, k_ifd = os.urandom(8), os.urandom(16)
        e_ifd = emrtd.des3_cbc(k_enc, rnd_ifd + challenge + k_ifd)
        answer = self.expect("EXTERNAL AUTHENTICATE", 0x00, 0x82, 0x00, 0x00,
                             e_ifd + emrtd.retail_mac(k_mac, emrtd.pad(e_ifd, 8)), le=40)
        if emrtd.retail_mac(k_mac, emrtd.pad(answer[:32], 8)) != answer[32:]:
            raise CardError(0, "chip's cryptogram MAC")
        r = emrtd.des3_cbc(k_enc, answer[:32], encrypt=False)
        if r[:8] != challenge or r[8:16] != rnd_ifd:
            raise CardError(0, "chip's cryptogram")
        seed = bytes(a ^ b for a, b in zip(r[16:], k_ifd))
        self.sm = emrtd.SecureMessaging("3DES", emrtd.kdf(seed, 1, "3DES"), emrtd.kdf(seed, 2, "3DES"),
                                        challenge[4:] + rnd_ifd[4:])

    def pace(self, password, parameter_id, key_reference=1):
        curve = emrtd.CURVES_BY_PARAMETER_ID[parameter_id]
        oid = emrtd.OID_PACE_ECDH_GM_AES128
        self.expect("MSE:Set AT", 0x00, 0x22, 0xC1, 0xA4,
                    emrtd.tlv(0x80, oid) + emrtd.tlv(0x83, bytes([key_reference])))
        k_pi = emrtd.pace_password_key(password, "AES128")

        def step(tag, value, last=False):
            answer = self.expect("GENERAL AUTHENTICATE", 0x00 if last else 0x10, 0x86, 0x00, 0x00,
                                 emrtd.tlv(0x7C, emrtd.tlv(tag, value) if tag else b""), le=256)
            _, inner, _ = emrtd.read_tlv(answer)
            return dict(emrtd.read_tlvs(inner))

        z = step(None, None)[0x80]
        s = int.from_bytes(emrtd.pace_encrypt_nonce(k_pi, z, "AES128", encrypt=False), "big")
        sk_map = curve.random_scalar()
        pk_map_picc = curve.decode(step(0x81, curve.encode(curve.mul(sk_map, curve.g)))[0x82])
        g = curve.add(curve.mul(s, curve.g), curve.mul(sk_map, pk_map_picc))
        sk = curve.random_scalar()
        pk = curve.mul(sk, g)
        pk_picc = curve.decode(step(0x83, curve.encode(pk))[0x84])
        k = curve.mul(sk, pk_picc)[0].to_bytes(curve.size, "big")
        ks_enc, ks_mac = emrtd.kdf(k, 1, "AES128"), emrtd.kdf(k, 2, "AES128")
        t_picc = step(0x85, emrtd.pace_token(ks_mac, "AES128", oid, curve, pk_picc), last=True)[0x86]
        if t_picc != emrtd.pace_token(ks_mac, "AES128", oid, curve, pk):
            raise CardError(0, "chip's token")
        self.sm = emrtd.SecureMessaging("AES128", ks_enc, ks_mac, 0)


def _tlv_head(head):
    """Of a file's first bytes: the length of its tag and length, and the
    file's whole length."""
    pos = 1 if head[0] & 0x1F != 0x1F else 2
    n = head[pos]
    if n < 0x80:
        return pos + 1, pos + 1 + n
    count = n & 0x7F
    header = pos + 1 + count
    return header, header + int.from_bytes(head[pos + 1:pos + 1 + count], "big")
