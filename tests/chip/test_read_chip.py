#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""vesikon-read --chip end to end: the command against the virtual cards in
the test run's virtual reader, through pcscd.

    test_read_chip.py VESIKON_READ CHIPS_DIR [unittest arguments]

The contract checked:
    vesikon-read --chip [--reader NAME] [--zone-text "L1|L2[|L3]"] [--csca FILE_OR_DIR] [IMAGE] --json
gives {"fields": {...}, "chip": {"read", "access", "passive_authentication",
"zone_lines", "photo", "mismatches"}}; exit 0 read, 5 access refused, 6 no
reader or no card."""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emrtd  # noqa: E402

COMMAND = None
CHIPS = None
CARDS = None

JPEG_START = b"\xFF\xD8\xFF"
JP2_START = b"\x00\x00\x00\x0CjP  \r\n\x87\n"
J2K_START = b"\xFF\x4F\xFF\x51"


def with_birth(lines, birth):
    """The zone with another birth date, its check digits made to fit."""
    if lines[0][0] == "P":
        line2 = lines[1][:13] + birth + emrtd.check_digit(birth) + lines[1][20:43]
        line2 += emrtd.check_digit(line2[0:10] + line2[13:20] + line2[21:43])
        return [lines[0], line2]
    line2 = birth + emrtd.check_digit(birth) + lines[1][7:29]
    line2 += emrtd.check_digit(lines[0][5:30] + line2[0:7] + line2[8:15] + line2[18:29])
    return [lines[0], line2, lines[2]]


@unittest.skipUnless(os.environ.get("VESIKON_TEST_READER_0"),
                     "no virtual reader: run under scripts/test or eval \"$(scripts/start-pcscd DIR)\"")
class ReadChipCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import rig
        cls.rig = rig
        cls.slots = [rig.Slot(0), rig.Slot(1)]
        cls.work = tempfile.mkdtemp(prefix="vesikon-chip-")

    @classmethod
    def tearDownClass(cls):
        import shutil
        shutil.rmtree(cls.work, ignore_errors=True)

    def read(self, zone=None, reader=0, csca="home", extra=(), env=None, timeout=120):
        args = [COMMAND, "--chip"]
        if reader is not None:
            args += ["--reader", self.slots[reader].reader]
        if zone:
            args += ["--zone-text", "|".join(zone)]
        if csca:
            args += ["--csca", CARDS["trust_store"] if csca == "home" else CARDS["other_trust_store"]]
        args += list(extra) + ["--json"]
        env = dict(os.environ, HOME=self.work, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   XDG_DATA_HOME=os.path.join(self.work, "data"), QT_QPA_PLATFORM="offscreen", TMPDIR=self.work, **(env or {}))
        started = time.monotonic()
        done = subprocess.run(args, capture_output=True, timeout=timeout, env=env, cwd=self.work)
        seconds = time.monotonic() - started
        result = None
        if done.stdout.strip():
            try:
                result = json.loads(done.stdout)
            except ValueError:
                pass
        return done, result, seconds

    def card(self, name, slot=0, **kwargs):
        return self.rig.card_in_reader(self.slots[slot], os.path.join(CHIPS, name), **kwargs)

    def explain(self, done):
        return "exit %d\nstdout: %s\nstderr: %s" % (done.returncode, done.stdout.decode("utf-8", "replace")[:3000],
                                                    done.stderr.decode("utf-8", "replace")[-3000:])

    def check_photo(self, chip, kind):
        path = chip.get("photo")
        self.assertTrue(path, "no photo path")
        if not os.path.isabs(path):
            path = os.path.join(self.work, path)
        with open(path, "rb") as f:
            start = f.read(12)
        if kind == "jpeg":
            self.assertTrue(start.startswith(JPEG_START), start.hex())
        else:
            self.assertTrue(start.startswith(JP2_START) or start.startswith(J2K_START), start.hex())

    def test_cards_read_with_their_verdicts(self):
        """Each card read with its own zone: the access it offers, the verdict
        its files deserve, the zone and the photo from the chip."""
        for name, card in CARDS["cards"].items():
            with self.subTest(card=name), self.card(name):
                done, result, seconds = self.read(card["zone"])
                self.assertEqual(done.returncode, 0, self.explain(done))
                self.assertIsNotNone(result, self.explain(done))
                chip = result["chip"]
                self.assertIs(chip["read"], True)
                self.assertEqual(chip["access"], card["access"])
                self.assertEqual(chip["passive_authentication"], card["passive_authentication"])
                self.assertEqual(chip["zone_lines"], card["zone"] if name != "data-changed" else
                                 [card["zone"][0].replace("SCHMIDT", "SKHMIDT")] + card["zone"][1:])
                self.check_photo(chip, card["photo"])
                if name != "data-changed":
                    self.assertEqual(chip["mismatches"], [])
                else:
                    self.assertIn("EDIT_SOYADI", chip["mismatches"])
                print("%s: read in %.2f s" % (name, seconds))

    def test_fields_come_from_the_chip(self):
        cases = [
            ("passport", {"EDIT_SOYADI": "SCHMIDT", "EDIT_ADI": "ANNA LENA", "EDIT_PASS_NO": "CF4M7N2K9",
                          "EDIT_DOGUMTARIHI": "15.03.1985", "EDIT_PASS_EXPIRE": "20.06.2033",
                          "EDIT_PASS_CINSIYET": "F"}),
            ("bac-only", {"EDIT_SOYADI": "YILMAZ", "EDIT_ADI": "MEHMET", "EDIT_PASS_NO": "U01234567",
                          "EDIT_DOGUMTARIHI": "12.05.1978", "EDIT_PASS_CINSIYET": "M"}),
            ("pace-only", {"EDIT_SOYADI": "MUELLER", "EDIT_ADI": "JONAS", "EDIT_PASS_NO": "LH4K92N07",
                           "EDIT_DOGUMTARIHI": "29.02.1992", "EDIT_PASS_EXPIRE": "15.08.2031"}),
        ]
        for name, expected in cases:
            with self.subTest(card=name), self.card(name):
                done, result, _ = self.read(CARDS["cards"][name]["zone"])
                self.assertEqual(done.returncode, 0, self.explain(done))
                fields = result["fields"]
                for field, value in expected.items():
                    self.assertEqual(fields.get(field), value, field)

    def test_turkish_card_with_its_national_characters(self):
        with self.card("turkish-card"):
            done, result, _ = self.read(CARDS["cards"]["turkish-card"]["zone"])
        self.assertEqual(done.returncode, 0, self.explain(done))
        fields = result["fields"]
        self.assertIn(fields.get("EDIT_SOYADI"), ("OZTURK", "ÖZTÜRK"))
        self.assertIn(fields.get("EDIT_ADI"), ("AYSE GUL", "AYŞE GÜL"))
        self.assertEqual(fields.get("EDIT_PASS_NO"), "A01B23456")
        self.assertEqual(fields.get("EDIT_DOGUMTARIHI"), "01.01.1990")
        self.assertIn("12345678950", json.dumps(fields))

    def test_a_printed_zone_that_differs_from_the_chip_is_named(self):
        zone = list(CARDS["cards"]["passport"]["zone"])
        zone[0] = zone[0].replace("ANNA<LENA", "ANNA<LEMA")  # a misread name: the key still fits
        with self.card("passport"):
            done, result, _ = self.read(zone)
        self.assertEqual(done.returncode, 0, self.explain(done))
        self.assertEqual(result["chip"]["passive_authentication"], "valid")
        self.assertEqual(result["fields"].get("EDIT_ADI"), "ANNA LENA")
        self.assertIn("EDIT_ADI", result["chip"]["mismatches"])

    def test_key_from_the_zone_read_on_the_image(self):
        """With an image, the zone read on it opens the chip; the chip's
        fields are the document's."""
        for name, card in CARDS["cards"].items():
            if "image" not in card:
                continue
            with self.subTest(card=name), self.card(name):
                done, result, _ = self.read(extra=[card["image"]])
                self.assertEqual(done.returncode, 0, self.explain(done))
                chip = result["chip"]
                self.assertEqual((chip["read"], chip["passive_authentication"]), (True, "valid"))
                self.assertEqual(chip["zone_lines"], card["zone"])
                self.assertEqual(chip["mismatches"], [])
                for field, value in card["fields"].items():
                    self.assertEqual(result["fields"].get(field), value, field)

    def test_wrong_birth_date_is_refused(self):
        for name in ("passport", "bac-only", "pace-only"):
            zone = with_birth(CARDS["cards"][name]["zone"], "010101")
            with self.subTest(card=name), self.card(name):
                done, result, _ = self.read(zone)
                self.assertEqual(done.returncode, 5, self.explain(done))
                said = (done.stdout + done.stderr).decode("utf-8", "replace")
                self.assertIn("Doğum Tarihi", said, said)
                if result is not None and "chip" in result:
                    self.assertIs(result["chip"]["read"], False)

    def test_card_taken_away_mid_read(self):
        with self.card("passport", vanish_in="DG2"):
            done, result, _ = self.read(CARDS["cards"]["passport"]["zone"])
        self.assertEqual(done.returncode, 6, self.explain(done))
        if result is not None and "chip" in result:
            self.assertIs(result["chip"]["read"], False)

    def test_a_card_that_stops_answering_does_not_hold_the_command(self):
        # vpcd waits on a card's answer without a bound (a USB reader's driver
        # gives up by itself): the command's own deadline must end the read.
        with self.card("passport", hang_in="DG2"):
            done, result, seconds = self.read(CARDS["cards"]["passport"]["zone"], timeout=40)
        self.assertNotEqual(done.returncode, 0, self.explain(done))
        self.assertLess(seconds, 30)
        if result is not None and "chip" in result:
            self.assertIs(result["chip"]["read"], False)
        print("a silent card ended the read after %.1f s (exit %d)" % (seconds, done.returncode))

    def test_no_pcsc_service(self):
        done, _, _ = self.read(CARDS["cards"]["passport"]["zone"],
                               env={"PCSCLITE_CSOCK_NAME": os.path.join(self.work, "no-pcscd.comm")})
        self.assertEqual(done.returncode, 6, self.explain(done))
        self.assertIn("pcscd", done.stderr.decode("utf-8", "replace"))

    def test_no_card_in_the_reader(self):
        done, _, seconds = self.read(CARDS["cards"]["passport"]["zone"])
        self.assertEqual(done.returncode, 6, self.explain(done))
        self.assertLess(seconds, 30)

    def test_unknown_reader(self):
        done, _, _ = self.read(CARDS["cards"]["passport"]["zone"], reader=None,
                               extra=["--reader", "No Such Reader 00 00"])
        self.assertEqual(done.returncode, 6, self.explain(done))

    def test_the_reader_holding_a_card_is_found(self):
        with self.card("pace-only", slot=1):
            done, result, _ = self.read(CARDS["cards"]["pace-only"]["zone"], reader=None)
        self.assertEqual(done.returncode, 0, self.explain(done))
        self.assertEqual(result["chip"]["access"], "PACE")

    def test_full_read_time(self):
        """Not a timed test: the figures are printed for the benchmark note,
        with the card answering at once and as a real chip's 50 ms a command."""
        size = os.path.getsize(os.path.join(CHIPS, "passport", "DG2"))
        for delay in (None, 0.05):
            with self.card("passport", answer_delay=delay):
                times = []
                for _ in range(3):
                    done, _, seconds = self.read(CARDS["cards"]["passport"]["zone"])
                    self.assertEqual(done.returncode, 0, self.explain(done))
                    times.append(seconds)
            print("full read (PACE, DG1, DG2 of %d bytes, SOD, verification), card answering after %d ms: "
                  "best %.2f s of %s" % (size, (delay or 0) * 1000, min(times), ", ".join("%.2f" % t for t in times)))


def main():
    global COMMAND, CHIPS, CARDS
    if len(sys.argv) < 3:
        sys.exit("usage: test_read_chip.py VESIKON_READ CHIPS_DIR [unittest arguments]")
    COMMAND = os.path.abspath(sys.argv.pop(1))
    CHIPS = os.path.abspath(sys.argv.pop(1))
    with open(os.path.join(CHIPS, "cards.json"), encoding="utf-8") as f:
        CARDS = json.load(f)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
