#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The virtual eMRTD card and its cryptography, checked on their own: the
standard's worked examples for BAC, secure messaging and PACE, then the card
in the test run's virtual reader, spoken to through pcscd by a small
inspection system (rig.Terminal).

    test_card.py CHIPS_DIR      (the folder make_chips.py made)"""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emrtd  # noqa: E402
from emrtd import hexb  # noqa: E402

CHIPS = None


class WorkedExamples(unittest.TestCase):
    """ICAO Doc 9303-11's worked examples (BAC and secure messaging with
    3DES; PACE with the generic mapping on brainpoolP256r1)."""

    def test_bac_keys_from_the_zone(self):
        self.assertEqual(emrtd.mrz_information("L898902C", "690806", "940623"), b"L898902C<369080619406236")
        seed, k_enc, k_mac = emrtd.bac_keys("L898902C", "690806", "940623")
        self.assertEqual(seed, hexb("239AB9CB282DAF66231DC5A4DF6BFBAE"))
        self.assertEqual(k_enc, hexb("AB94FDECF2674FDFB9B391F85D7F76F2"))
        self.assertEqual(k_mac, hexb("7962D9ECE03D1ACD4C76089DCE131543"))

    def test_bac_mutual_authentication(self):
        k_enc, k_mac = hexb("AB94FDECF2674FDFB9B391F85D7F76F2"), hexb("7962D9ECE03D1ACD4C76089DCE131543")
        s = hexb("781723860C06C226 4608F91988702212 0B795240CB7049B01C19B33E32804F0B")
        e_ifd = emrtd.des3_cbc(k_enc, s)
        self.assertEqual(e_ifd, hexb("72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F2"))
        self.assertEqual(emrtd.retail_mac(k_mac, emrtd.pad(e_ifd, 8)), hexb("5F1448EEA8AD90A7"))
        r = hexb("4608F91988702212 781723860C06C226 0B4F80323EB3191CB04970CB4052790B")
        e_ic = emrtd.des3_cbc(k_enc, r)
        self.assertEqual(e_ic, hexb("46B9342A41396CD7386BF5803104D7CEDC122B9132139BAF2EEDC94EE178534F"))
        self.assertEqual(emrtd.retail_mac(k_mac, emrtd.pad(e_ic, 8)), hexb("2F2D235D074D7449"))
        seed = bytes(a ^ b for a, b in zip(hexb("0B795240CB7049B01C19B33E32804F0B"),
                                           hexb("0B4F80323EB3191CB04970CB4052790B")))
        self.assertEqual(emrtd.kdf(seed, 1, "3DES"), hexb("979EC13B1CBFE9DCD01AB0FED307EAE5"))
        self.assertEqual(emrtd.kdf(seed, 2, "3DES"), hexb("F1CB1F1FB5ADF208806B89DC579DC1F8"))

    def test_secure_messaging_both_sides(self):
        keys = hexb("979EC13B1CBFE9DCD01AB0FED307EAE5"), hexb("F1CB1F1FB5ADF208806B89DC579DC1F8")
        terminal = emrtd.SecureMessaging("3DES", *keys, hexb("887022120C06C226"))
        card = emrtd.SecureMessaging("3DES", *keys, hexb("887022120C06C226"))
        exchanges = [
            ((0x00, 0xA4, 0x02, 0x0C, hexb("011E"), None), "0CA4020C158709016375432908C044F68E08BF8B92D635FF24F800",
             b"", "990290008E08FA855A5D4C50A8ED9000"),
            ((0x00, 0xB0, 0x00, 0x00, None, 4), "0CB000000D9701048E08ED6705417E96BA5500",
             hexb("60145F01"), "8709019FF0EC34F9922651990290008E08AD55CC17140B2DED9000"),
            ((0x00, 0xB0, 0x00, 0x04, None, 0x12), "0CB000040D9701128E082EA28A70F3C7B53500",
             hexb("04303130365F36063034303030305C026175"),
             "871901FB9235F4E4037F2327DCC8964F1F9B8C30F42C8E2FFF224A990290008E08C8B2787EAEA07D749000"),
        ]
        for (cla, ins, p1, p2, data, le), command, answer, response in exchanges:
            wrapped = terminal.wrap(cla, ins, p1, p2, data, le)
            self.assertEqual(wrapped, hexb(command))
            body = wrapped[5:-1]
            got_data, got_le, error = card.open_command(wrapped[:4], body)
            self.assertIsNone(error)
            self.assertEqual((got_data, got_le), (data, le))
            self.assertEqual(card.protect_response(answer, 0x9000), hexb(response))
            self.assertEqual(terminal.unwrap(hexb(response)), (answer, b"\x90\x00"))

    def test_secure_messaging_refuses_a_changed_mac(self):
        keys = hexb("979EC13B1CBFE9DCD01AB0FED307EAE5"), hexb("F1CB1F1FB5ADF208806B89DC579DC1F8")
        card = emrtd.SecureMessaging("3DES", *keys, hexb("887022120C06C226"))
        wrapped = bytearray(hexb("0CA4020C158709016375432908C044F68E08BF8B92D635FF24F800"))
        wrapped[-2] ^= 1
        self.assertEqual(card.open_command(bytes(wrapped[:4]), bytes(wrapped[5:-1]))[2], 0x6988)

    def test_pace_generic_mapping(self):
        c = emrtd.BRAINPOOL_P256R1
        password = emrtd.mrz_password("T22000129", "640812", "101031")
        self.assertEqual(password, hexb("7E2D2A41C74EA0B38CD36F863939BFA8E9032AAD"))
        k_pi = emrtd.pace_password_key(password, "AES128")
        self.assertEqual(k_pi, hexb("89DED1B26624EC1E634C1989302849DD"))
        s = emrtd.pace_encrypt_nonce(k_pi, hexb("95A3A016522EE98D01E76CB6B98B42C3"), "AES128", encrypt=False)
        self.assertEqual(s, hexb("3F00C4D39D153F2B2A214A078D899B22"))
        sk_map_pcd = 0x7F4EF07B9EA82FD78AD689B38D0BC78CF21F249D953BC46F4C6E19259C010F99
        sk_map_picc = 0x498FF49756F2DC1587840041839A85982BE7761D14715FB091EFA7BCE9058560
        point = lambda x, y: (int(x, 16), int(y, 16))  # noqa: E731
        self.assertEqual(c.mul(sk_map_pcd, c.g), point(
            "7ACF3EFC982EC45565A4B155129EFBC74650DCBFA6362D896FC70262E0C2CC5E",
            "544552DCB6725218799115B55C9BAA6D9F6BC3A9618E70C25AF71777A9C4922D"))
        pk_map_picc = c.mul(sk_map_picc, c.g)
        self.assertEqual(pk_map_picc, point(
            "824FBA91C9CBE26BEF53A0EBE7342A3BF178CEA9F45DE0B70AA601651FBA3F57",
            "30D8C879AAA9C9F73991E61B58F4D52EB87A0A0C709A49DC63719363CCD13C54"))
        h = c.mul(sk_map_pcd, pk_map_picc)
        self.assertEqual(h, point("60332EF2450B5D247EF6D3868397D398852ED6E8CAF6FFEEF6BF85CA57057FD5",
                                  "0840CA7415BAF3E43BD414D35AA4608B93A2CAF3A4E3EA4E82C9C13D03EB7181"))
        g = c.add(c.mul(int.from_bytes(s, "big"), c.g), h)
        self.assertEqual(g, point("8CED63C91426D4F0EB1435E7CB1D74A46723A0AF21C89634F65A9AE87A9265E2",
                                  "8C879506743F8611AC33645C5B985C80B5F09A0B83407C1B6A4D857AE76FE522"))
        sk_pcd = 0xA73FB703AC1436A18E0CFA5ABB3F7BEC7A070E7A6788486BEE230C4A22762595
        sk_picc = 0x107CF58696EF6155053340FD633392BA81909DF7B9706F226F32086C7AFF974A
        pk_pcd, pk_picc = c.mul(sk_pcd, g), c.mul(sk_picc, g)
        self.assertEqual(pk_pcd, point("2DB7A64C0355044EC9DF190514C625CBA2CEA48754887122F3A5EF0D5EDD301C",
                                       "3556F3B3B186DF10B857B58F6A7EB80F20BA5DC7BE1D43D9BF850149FBB36462"))
        self.assertEqual(pk_picc, point("9E880F842905B8B3181F7AF7CAA9F0EFB743847F44A306D2D28C1D9EC65DF6DB",
                                        "7764B22277A2EDDC3C265A9F018F9CB852E111B768B326904B59A0193776F094"))
        k = c.mul(sk_picc, pk_pcd)[0].to_bytes(32, "big")
        self.assertEqual(k, hexb("28768D20701247DAE81804C9E780EDE582A9996DB4A315020B2733197DB84925"))
        ks_enc, ks_mac = emrtd.kdf(k, 1, "AES128"), emrtd.kdf(k, 2, "AES128")
        self.assertEqual(ks_enc, hexb("F5F0E35C0D7161EE6724EE513A0D9A7F"))
        self.assertEqual(ks_mac, hexb("FE251C7858B356B24514B3BD5F4297D1"))
        oid = emrtd.OID_PACE_ECDH_GM_AES128
        self.assertEqual(emrtd.pace_token(ks_mac, "AES128", oid, c, pk_picc), hexb("C2B0BD78D94BA866"))
        self.assertEqual(emrtd.pace_token(ks_mac, "AES128", oid, c, pk_pcd), hexb("3ABB9674BCE93C08"))

    def test_points_off_the_curve_are_refused(self):
        c = emrtd.NIST_P256
        good = c.encode(c.mul(5, c.g))
        bad = good[:-1] + bytes([good[-1] ^ 1])
        self.assertEqual(c.decode(good), c.mul(5, c.g))
        with self.assertRaises(ValueError):
            c.decode(bad)


class ChipFiles(unittest.TestCase):
    """The cards' files are what the verdict tests take them for: checked
    with the openssl command and the hashes in each EF.SOD."""

    def verify(self, card, store):
        import subprocess
        import tempfile
        with open(os.path.join(CHIPS, card, "EF.SOD"), "rb") as f:
            _, cms, _ = emrtd.read_tlv(f.read())
        with tempfile.NamedTemporaryFile(suffix=".der") as der, tempfile.NamedTemporaryFile() as content:
            der.write(cms)
            der.flush()
            done = subprocess.run(["openssl", "cms", "-verify", "-inform", "DER", "-in", der.name, "-binary",
                                   "-CAfile", os.path.join(CHIPS, "trust", store, "csca.pem"),
                                   "-purpose", "any", "-out", content.name], capture_output=True)
            return done.returncode == 0, open(content.name, "rb").read()

    def hashes(self, lso):
        _, body, _ = emrtd.read_tlv(lso)
        items = emrtd.read_tlvs(body)
        return {int.from_bytes(dict(emrtd.read_tlvs(v))[0x02], "big"): dict(emrtd.read_tlvs(v))[0x04]
                for _, v in emrtd.read_tlvs(items[2][1])}

    def test_signatures_and_hashes(self):
        import hashlib
        cases = [("passport", "home", True, True), ("turkish-card", "home", True, True),
                 ("bac-only", "home", True, True), ("pace-only", "home", True, True),
                 ("data-changed", "home", True, False), ("other-csca", "home", False, True),
                 ("other-csca", "abroad", True, True), ("bad-signature", "home", False, True)]
        for card, store, signed, intact in cases:
            with self.subTest(card=card, store=store):
                ok, lso = self.verify(card, store)
                self.assertEqual(ok, signed)
                if not ok:
                    continue
                same = all(hashlib.sha256(open(os.path.join(CHIPS, card, "DG%d" % n), "rb").read()).digest() == h
                           for n, h in self.hashes(lso).items())
                self.assertEqual(same, intact)

    def test_face_records(self):
        for card, image_type, start in (("passport", 0, b"\xFF\xD8"), ("turkish-card", 1, b"\x00\x00\x00\x0CjP")):
            with self.subTest(card=card):
                with open(os.path.join(CHIPS, card, "DG2"), "rb") as f:
                    dg2 = f.read()
                record = dg2[dg2.index(b"FAC\x00"):]
                self.assertEqual(int.from_bytes(record[8:12], "big"), len(record))
                info = record[14 + 20:14 + 32]
                self.assertEqual(info[1], image_type)
                self.assertTrue(record[14 + 32:].startswith(start))
        self.assertGreater(len(dg2), 10000)


@unittest.skipUnless(os.environ.get("VESIKON_TEST_READER_0"),
                     "no virtual reader: run under scripts/test or eval \"$(scripts/start-pcscd DIR)\"")
class CardInTheReader(unittest.TestCase):
    """The card through pcscd and the virtual reader, as an inspection
    system meets it."""

    @classmethod
    def setUpClass(cls):
        import rig
        cls.rig = rig
        cls.slot = rig.Slot(0)

    def card(self, name, **kwargs):
        return self.rig.card_in_reader(self.slot, os.path.join(CHIPS, name), **kwargs)

    def terminal(self):
        return self.rig.Terminal(self.slot.reader)

    def file(self, card, name):
        with open(os.path.join(CHIPS, card, name), "rb") as f:
            return f.read()

    def test_bac_opens_the_files_that_were_closed(self):
        with self.card("bac-only"), self.terminal() as t:
            t.select_mf()
            with self.assertRaises(self.rig.CardError) as refused:
                t.read_file(0x011C)
            self.assertEqual(refused.exception.sw, 0x6A82)  # no EF.CardAccess: no PACE
            t.select_application()
            with self.assertRaises(self.rig.CardError) as refused:
                t.read_file(0x011E)
            self.assertEqual(refused.exception.sw, 0x6982)
            _, status = t.command(0x00, 0xB0, 0x81, 0x00, le=4)  # DG1 by its short identifier
            self.assertEqual(status, 0x6982)
            t.bac("U01234567", "780512", "290101")
            self.assertEqual(t.read_file(0x011E), self.file("bac-only", "EF.COM"))
            self.assertEqual(t.read_file(0x0101), self.file("bac-only", "DG1"))
            self.assertEqual(t.read_file(0x0102), self.file("bac-only", "DG2"))

    def test_pace_on_both_curves(self):
        cases = [("passport", ("CF4M7N2K9", "850315", "330620"), 12),
                 ("turkish-card", ("A01B23456", "900101", "300101"), 13),
                 ("pace-only", ("LH4K92N07", "920229", "310815"), 13)]
        for card, key, parameter in cases:
            with self.subTest(card=card), self.card(card), self.terminal() as t:
                t.select_mf()
                access = t.read_file(0x011C)
                self.assertEqual(access, self.file(card, "EF.CardAccess"))
                self.assertEqual(access[-1], parameter)
                t.pace(emrtd.mrz_password(*key), parameter)
                t.select_application()
                self.assertEqual(t.read_file(0x0101), self.file(card, "DG1"))
                self.assertEqual(t.read_file(0x011D), self.file(card, "EF.SOD"))

    def test_wrong_keys_are_refused(self):
        with self.card("passport"), self.terminal() as t:
            t.select_application()
            with self.assertRaises(self.rig.CardError) as refused:
                t.bac("CF4M7N2K9", "850316", "330620")
            self.assertEqual(refused.exception.sw, 0x6988)
            t.select_mf()
            with self.assertRaises(self.rig.CardError) as refused:
                t.pace(emrtd.mrz_password("CF4M7N2K9", "850316", "330620"), 12)
            self.assertEqual(refused.exception.sw, 0x6300)
            t.pace(emrtd.mrz_password("CF4M7N2K9", "850315", "330620"), 12)  # the right key still opens it
            t.select_application()
            self.assertEqual(t.read_file(0x0101), self.file("passport", "DG1"))

    def test_bac_on_a_pace_only_card(self):
        with self.card("pace-only"), self.terminal() as t:
            t.select_application()
            with self.assertRaises(self.rig.CardError) as refused:
                t.bac("LH4K92N07", "920229", "310815")
            self.assertEqual(refused.exception.sw, 0x6A88)
        with self.card("bac-only"), self.terminal() as t:
            _, status = t.command(0x00, 0x22, 0xC1, 0xA4, emrtd.tlv(0x80, emrtd.OID_PACE_ECDH_GM_AES128)
                                  + emrtd.tlv(0x83, b"\x01"))
            self.assertEqual(status, 0x6A80)

    def test_a_wrong_mac_ends_the_session(self):
        with self.card("passport"), self.terminal() as t:
            t.select_application()
            t.bac("CF4M7N2K9", "850315", "330620")
            wrapped = bytearray(t.sm.wrap(0x00, 0xA4, 0x02, 0x0C, hexb("0101")))
            wrapped[-2] ^= 0x01  # the MAC's last byte
            self.assertEqual(t.raw(bytes(wrapped)), (b"", 0x6988))
            _, status = t.command(0x00, 0xA4, 0x02, 0x0C, hexb("0101"))
            self.assertEqual(status, 0x6882)  # no session any more
            t.sm = None
            with self.assertRaises(self.rig.CardError):
                t.read_file(0x0101)

    def test_extended_length_reads(self):
        dg2 = self.file("passport", "DG2")
        with self.card("passport"), self.terminal() as t:
            t.select_mf()
            t.pace(emrtd.mrz_password("CF4M7N2K9", "850315", "330620"), 12)
            t.select_application()
            t.expect("SELECT DG2", 0x00, 0xA4, 0x02, 0x0C, hexb("0102"))
            part = t.expect("READ BINARY", 0x00, 0xB0, 0x00, 0x00, le=1000, extended=True)
            self.assertEqual(part, dg2[:1000])
            data, status = t.command(0x00, 0xB0, 0x00, 0x00, le=65536, extended=True)
            self.assertEqual((data, status), (dg2[:4096], 0x9000))  # as much as the chip gives at once
            data, status = t.command(0x00, 0xB0, 0x00, 0x00, le=256)
            self.assertEqual((data, status), (dg2[:223], 0x9000))  # a short answer, protected, fits 256 bytes
            end = len(dg2) - 10
            data, status = t.command(0x00, 0xB0, end >> 8, end & 0xFF, le=100, extended=True)
            self.assertEqual((data, status), (dg2[end:], 0x6282))
            _, status = t.command(0x00, 0xB0, 0x7F, 0xFF, le=4)
            self.assertEqual(status, 0x6B00)
            self.assertEqual(t.read_file(0x0102, chunk=4096), dg2)

    def test_a_card_taken_away_mid_read(self):
        with self.card("passport", vanish_in="DG2"), self.terminal() as t:
            t.select_mf()
            t.pace(emrtd.mrz_password("CF4M7N2K9", "850315", "330620"), 12)
            t.select_application()
            self.assertEqual(t.read_file(0x0101), self.file("passport", "DG1"))
            with self.assertRaises(ConnectionError):
                t.read_file(0x0102)
            self.assertTrue(self.rig.wait_for_state(self.slot.reader, False, 5))


def main():
    global CHIPS
    if len(sys.argv) < 2:
        sys.exit("usage: test_card.py CHIPS_DIR [unittest arguments]")
    CHIPS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
