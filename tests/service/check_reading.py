#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks files in the reading format against its JSON Schema and the rules
a schema cannot say: every guest key is either given or listed as empty, and
every picture path names a file that exists.

    check_reading.py SCHEMA FILE...   (exit 0: all good; 1: the faults printed)
"""
import json
import os
import sys

import jsonschema


def main(argv):
    schema_path, files = argv[1], argv[2:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    keys = set(schema["properties"]["guest"]["properties"])
    faults = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            reading = json.load(f)
        for error in validator.iter_errors(reading):
            where = "/".join(str(p) for p in error.absolute_path)
            faults.append(f"{path}: {where}: {error.message}")
        given, empty = set(reading.get("guest", {})), set(reading.get("empty", []))
        if given & empty:
            faults.append(f"{path}: given and empty at once: {sorted(given & empty)}")
        if given | empty != keys:
            faults.append(f"{path}: neither given nor empty: {sorted(keys - given - empty)}")
        for side, picture in reading.get("pictures", {}).items():
            if picture is not None and not os.path.isfile(picture):
                faults.append(f"{path}: {side} picture missing: {picture}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
