#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Makes the chip tests' documents: a test PKI with the openssl command (two
countries' signing authorities, their document signers) and the chips' files
(EF.CardAccess, EF.COM, DG1, DG2, DG11, EF.SOD) in one folder per card.

    make_chips.py OUT

OUT/trust/home/ holds the trusted authority's certificate, OUT/trust/abroad/
the second one's; OUT/cards.json describes each card (its zone lines, the access it offers, the
verdict a reader must reach)."""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emrtd  # noqa: E402
from emrtd import check_digit, tlv  # noqa: E402

OID_SHA256 = "2.16.840.1.101.3.4.2.1"
LDS_SECURITY_OBJECT = "2.23.136.1.1.1"


def run(*args, cwd=None):
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit("make_chips: %s failed:\n%s" % (" ".join(args), done.stderr.decode("utf-8", "replace")))


# ---------------------------------------------------------------- zones ---

def field(text, length):
    return text.upper().replace(" ", "<").ljust(length, "<")[:length]


def td3_zone(issuer, surname, given, number, nationality, birth, sex, expiry, personal=""):
    line1 = field("P<" + issuer.ljust(3, "<") + surname + "<<" + given.replace(" ", "<"), 44)
    number = field(number, 9)
    personal = field(personal, 14)
    personal_cd = check_digit(personal) if personal.strip("<") else "<"
    body = number + check_digit(number) + field(nationality, 3) + birth + check_digit(birth) + sex \
        + expiry + check_digit(expiry) + personal + personal_cd
    composite = check_digit(body[0:10] + body[13:20] + body[21:43])
    return [line1, body + composite]


def td1_zone(code, issuer, number, optional1, birth, sex, expiry, nationality, surname, given, optional2=""):
    number = field(number, 9)
    line1 = field(code, 2) + field(issuer, 3) + number + check_digit(number) + field(optional1, 15)
    line2 = birth + check_digit(birth) + sex + expiry + check_digit(expiry) + field(nationality, 3) \
        + field(optional2, 11)
    line2 += check_digit(line1[5:30] + line2[0:7] + line2[8:15] + line2[18:29])
    line3 = field(surname + "<<" + given.replace(" ", "<"), 30)
    return [line1, line2, line3]


# ------------------------------------------------------------- pictures ---

def face_picture(path, width, height, seed):
    """A colour portrait-like picture (a face's oval on a background, with
    fine grain so that it does not compress to nothing), as PPM."""
    import random
    rnd = random.Random(seed)
    rows = []
    cx, cy = width / 2, height * 0.45
    rx, ry = width * 0.3, height * 0.33
    for y in range(height):
        row = bytearray()
        for x in range(width):
            d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
            grain = rnd.randint(-14, 14)
            if d < 1:
                r, g, b = 224 - int(40 * d), 182 - int(30 * d), 150 - int(20 * d)
                if abs(y - cy + ry * 0.2) < 5 and abs(abs(x - cx) - rx * 0.4) < 12:
                    r, g, b = 60, 50, 40  # eyes
                if abs(y - cy - ry * 0.45) < 4 and abs(x - cx) < rx * 0.35:
                    r, g, b = 150, 60, 60  # mouth
            elif y > cy + ry * 0.9:
                r, g, b = 40, 60, 120  # shoulders
            else:
                r, g, b = 200 - y // 8, 210 - y // 10, 225
            row += bytes(max(0, min(255, v + grain)) for v in (r, g, b))
        rows.append(bytes(row))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows))


def jpeg_face(folder, target_bytes):
    ppm = os.path.join(folder, "face.ppm")
    face_picture(ppm, 288, 384, 7)
    best = None
    for quality in range(95, 10, -5):
        out = os.path.join(folder, "face.jpg")
        with open(out, "wb") as f:
            subprocess.run(["cjpeg", "-quality", str(quality), ppm], check=True, stdout=f)
        data = open(out, "rb").read()
        best = data
        if len(data) <= target_bytes:
            break
    return best


def jpeg2000_face(folder, target_bytes):
    ppm = os.path.join(folder, "face2.ppm")
    face_picture(ppm, 240, 320, 11)
    out = os.path.join(folder, "face.jp2")
    ratio = max(2, (240 * 320 * 3) // target_bytes)
    run("opj_compress", "-i", ppm, "-o", out, "-r", str(ratio))
    return open(out, "rb").read()


# -------------------------------------------------------------- chip files --

def ef_com(tags):
    return tlv(0x60, tlv(0x5F01, b"0107") + tlv(0x5F36, b"040000") + tlv(0x5C, bytes(tags)))


def dg1(lines):
    return tlv(0x61, tlv(0x5F1F, "".join(lines).encode("ascii")))


def face_record(image, jpeg2000, width=240, height=320):
    image_info = bytes([1, 1 if jpeg2000 else 0]) + width.to_bytes(2, "big") + height.to_bytes(2, "big") \
        + bytes([1, 2]) + bytes(2) + bytes(2)
    block_length = 20 + len(image_info) + len(image)
    facial_info = block_length.to_bytes(4, "big") + (0).to_bytes(2, "big") + bytes([2, 0, 0]) + bytes(3) \
        + bytes(2) + bytes(3) + bytes(3)
    header = b"FAC\x00" + b"010\x00" + (14 + block_length).to_bytes(4, "big") + (1).to_bytes(2, "big")
    return header + facial_info + image_info + image


def dg2(image, jpeg2000, size):
    header = tlv(0xA1, tlv(0x80, b"\x01\x01") + tlv(0x81, b"\x02") + tlv(0x87, b"\x01\x01")
                 + tlv(0x88, b"\x00\x08"))
    return tlv(0x75, tlv(0x7F61, tlv(0x02, b"\x01") + tlv(0x7F60, header + tlv(0x5F2E, face_record(image, jpeg2000, *size)))))


def dg11(full_name, place_of_birth, personal_number=None):
    items = [(0x5F0E, full_name)]
    if personal_number:
        items.append((0x5F10, personal_number))
    items.append((0x5F11, place_of_birth))
    tags = b"".join(t.to_bytes(2, "big") for t, _ in items)
    return tlv(0x6B, tlv(0x5C, tags) + b"".join(tlv(t, v.encode("utf-8")) for t, v in items))


def card_access(parameter_id):
    oid = tlv(0x06, emrtd.OID_PACE_ECDH_GM_AES128)
    pace_info = tlv(0x30, oid + tlv(0x02, b"\x02") + tlv(0x02, bytes([parameter_id])))
    return tlv(0x31, pace_info)


def der_integer(n):
    return tlv(0x02, n.to_bytes(max(1, (n.bit_length() + 8) // 8), "big"))


def der_oid(dotted):
    parts = [int(p) for p in dotted.split(".")]
    out = bytearray([40 * parts[0] + parts[1]])
    for p in parts[2:]:
        chunk = [p & 0x7F]
        p >>= 7
        while p:
            chunk.append(0x80 | (p & 0x7F))
            p >>= 7
        out += bytes(reversed(chunk))
    return tlv(0x06, out)


def lds_security_object(groups):
    hashes = b"".join(tlv(0x30, der_integer(n) + tlv(0x04, hashlib.sha256(data).digest()))
                      for n, data in sorted(groups.items()))
    return tlv(0x30, der_integer(0) + tlv(0x30, der_oid(OID_SHA256) + b"\x05\x00") + tlv(0x30, hashes))


# -------------------------------------------------------------------- PKI --

class Authority:
    """A country's signing authority (CSCA) and the document signers it
    certifies; its keys in OUT/pki/NAME/, its certificate alone in a trust
    store folder."""

    def __init__(self, out, name, country, key):
        self.folder = os.path.join(out, "pki", name)
        os.makedirs(self.folder)
        self.key = os.path.join(self.folder, "csca.key")
        self.cert = os.path.join(self.folder, "csca.pem")
        self.ext = os.path.join(self.folder, "openssl.cnf")
        with open(self.ext, "w") as f:
            f.write("[req]\ndistinguished_name=dn\n[dn]\n"
                    "[csca]\nbasicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n"
                    "subjectKeyIdentifier=hash\n"
                    "[ds]\nkeyUsage=critical,digitalSignature\nsubjectKeyIdentifier=hash\n"
                    "authorityKeyIdentifier=keyid\n")
        self.country = country
        self.serial = 100
        run("openssl", "genpkey", *key, "-out", self.key)
        run("openssl", "req", "-config", self.ext, "-x509", "-new", "-key", self.key, "-out", self.cert,
            "-days", "5475", "-subj", "/C=%s/O=Vesikon Test/CN=%s" % (country, name), "-extensions", "csca",
            "-set_serial", "1")
        self.store = os.path.join(out, "trust", name)
        os.makedirs(self.store)
        shutil.copy(self.cert, os.path.join(self.store, "csca.pem"))

    def document_signer(self, name, key):
        self.serial += 1
        base = os.path.join(self.folder, name)
        run("openssl", "genpkey", *key, "-out", base + ".key")
        run("openssl", "req", "-config", self.ext, "-new", "-key", base + ".key", "-out", base + ".csr",
            "-subj", "/C=%s/O=Vesikon Test/CN=%s" % (self.country, name))
        run("openssl", "x509", "-req", "-in", base + ".csr", "-CA", self.cert, "-CAkey", self.key,
            "-set_serial", str(self.serial), "-days", "3650", "-extfile", self.ext, "-extensions", "ds",
            "-out", base + ".pem")
        return base + ".pem", base + ".key"


EC_P256 = ["-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"]
EC_P384 = ["-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384"]
RSA_2048 = ["-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"]


def sign_sod(lso, signer, work, pss=False):
    cert, key = signer
    lso_path = os.path.join(work, "lso.der")
    out = os.path.join(work, "sod.cms")
    with open(lso_path, "wb") as f:
        f.write(lso)
    args = ["openssl", "cms", "-sign", "-binary", "-nodetach", "-nosmimecap", "-econtent_type",
            LDS_SECURITY_OBJECT, "-md", "sha256", "-outform", "DER", "-in", lso_path, "-signer", cert,
            "-inkey", key, "-out", out]
    if pss:
        args += ["-keyopt", "rsa_padding_mode:pss"]
    run(*args)
    return tlv(0x77, open(out, "rb").read())


def corrupt_signature(sod):
    """The SOD with its signature value's last byte changed (the signature is
    the CMS's last OCTET STRING, at the end of the file)."""
    data = bytearray(sod)
    data[-1] ^= 0x01
    return bytes(data)


# ------------------------------------------------------------------ cards --

def write_card(out, name, lines, access, files, signer, work, pss=False, after_signing=None):
    folder = os.path.join(out, name)
    os.makedirs(folder, exist_ok=True)
    groups = {n: files[f] for n, f in ((1, "DG1"), (2, "DG2"), (11, "DG11")) if f in files}
    sod = sign_sod(lds_security_object(groups), signer, work, pss)
    files = dict(files, **{"EF.SOD": sod})
    if after_signing:
        files = after_signing(files)
    for fname, data in files.items():
        with open(os.path.join(folder, fname), "wb") as f:
            f.write(data)
    if len(lines) == 2:  # passports' and older cards' zones of two lines
        number, birth, expiry = lines[1][0:9], lines[1][13:19], lines[1][21:27]
    else:
        number, birth, expiry = lines[0][5:14], lines[1][0:6], lines[1][8:14]
    config = {"document_number": number.rstrip("<"), "birth": birth, "expiry": expiry,
              "bac": access["bac"], "pace_parameter_id": access.get("pace")}
    with open(os.path.join(folder, "chip.json"), "w") as f:
        json.dump(config, f, indent=1)
    return folder


def main():
    out = os.path.abspath(sys.argv[1])
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    work = tempfile.mkdtemp(dir=out, prefix="work.")

    home = Authority(out, "home", "UT", RSA_2048)
    abroad = Authority(out, "abroad", "ZZ", EC_P384)
    ds_ec = home.document_signer("ds-ec", EC_P256)
    ds_rsa = home.document_signer("ds-rsa", RSA_2048)
    ds_abroad = abroad.document_signer("ds-abroad", EC_P256)

    jpeg = jpeg_face(work, 15500)
    jp2 = jpeg2000_face(work, 12000)
    cards = {}

    passport = td3_zone("D", "SCHMIDT", "ANNA LENA", "CF4M7N2K9", "D", "850315", "F", "330620")
    passport_files = {"EF.CardAccess": card_access(12), "EF.COM": ef_com([0x61, 0x75]),
                      "DG1": dg1(passport), "DG2": dg2(jpeg, False, (288, 384))}
    both = {"bac": True, "pace": 12}

    def describe(name, lines, access, verdict, photo):
        cards[name] = {"zone": lines, "access": access, "passive_authentication": verdict, "photo": photo}

    write_card(out, "passport", passport, both, passport_files, ds_ec, work)
    describe("passport", passport, "PACE", "valid", "jpeg")

    def change_dg1(files):
        data = bytearray(files["DG1"])
        i = data.index(b"SCHMIDT") + 1
        data[i] = ord("K")  # SKHMIDT
        return dict(files, DG1=bytes(data))

    write_card(out, "data-changed", passport, both, passport_files, ds_ec, work, after_signing=change_dg1)
    describe("data-changed", passport, "PACE", "data-changed", "jpeg")
    write_card(out, "other-csca", passport, both, passport_files, ds_abroad, work)
    describe("other-csca", passport, "PACE", "issuer-unknown", "jpeg")
    write_card(out, "bad-signature", passport, both, passport_files, ds_ec, work,
               after_signing=lambda f: dict(f, **{"EF.SOD": corrupt_signature(f["EF.SOD"])}))
    describe("bad-signature", passport, "PACE", "signature-invalid", "jpeg")

    turkish = td1_zone("I<", "TUR", "A01B23456", "12345678950", "900101", "F", "300101", "TUR", "OZTURK", "AYSE GUL")
    turkish_files = {"EF.CardAccess": card_access(13), "EF.COM": ef_com([0x61, 0x75, 0x6B]),
                     "DG1": dg1(turkish), "DG2": dg2(jp2, True, (240, 320)),
                     "DG11": dg11("ÖZTÜRK<<AYŞE GÜL", "İSTANBUL", "12345678950")}
    write_card(out, "turkish-card", turkish, {"bac": True, "pace": 13}, turkish_files, ds_rsa, work, pss=True)
    describe("turkish-card", turkish, "PACE", "valid", "jpeg2000")

    older = td3_zone("TUR", "YILMAZ", "MEHMET", "U01234567", "TUR", "780512", "M", "290101", "12345678950")
    older_files = {"EF.COM": ef_com([0x61, 0x75]), "DG1": dg1(older), "DG2": dg2(jpeg, False, (288, 384))}
    write_card(out, "bac-only", older, {"bac": True}, older_files, ds_rsa, work)
    describe("bac-only", older, "BAC", "valid", "jpeg")

    german = td1_zone("ID", "D", "LH4K92N07", "", "920229", "M", "310815", "D", "MUELLER", "JONAS")
    german_files = {"EF.CardAccess": card_access(13), "EF.COM": ef_com([0x61, 0x75]),
                    "DG1": dg1(german), "DG2": dg2(jp2, True, (240, 320))}
    write_card(out, "pace-only", german, {"bac": False, "pace": 13}, german_files, ds_ec, work)
    describe("pace-only", german, "PACE", "valid", "jpeg2000")

    # Cards whose zone is printed on one of the repository's sample images:
    # the access key comes from reading the image.
    samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "zone")
    with open(os.path.join(samples, "ground_truth.json"), encoding="utf-8") as f:
        truth = json.load(f)["images"]
    for image, name, access in (("pasaport_02.jpg", "image-passport", {"bac": True, "pace": 13}),
                                ("alman_01.png", "image-card", {"bac": False, "pace": 12})):
        lines = truth[image]["mrz_lines"]
        files = {"EF.CardAccess": card_access(access["pace"]), "EF.COM": ef_com([0x61, 0x75]),
                 "DG1": dg1(lines), "DG2": dg2(jpeg, False, (288, 384))}
        write_card(out, name, lines, access, files, ds_ec, work)
        describe(name, lines, "PACE", "valid", "jpeg")
        cards[name]["image"] = os.path.abspath(os.path.join(samples, image))
        cards[name]["fields"] = {k: v for k, v in truth[image]["fields"].items() if k != "EDIT_BELGETIPI"}

    with open(os.path.join(out, "cards.json"), "w", encoding="utf-8") as f:
        json.dump({"csca": home.cert, "trust_store": home.store,
                   "other_csca": abroad.cert, "other_trust_store": abroad.store, "cards": cards}, f, indent=1, ensure_ascii=False)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
