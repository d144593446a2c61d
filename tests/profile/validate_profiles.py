#!/usr/bin/python3
"""Checks profile documents against the profile schema with Debian's python3-jsonschema.

usage: validate_profiles.py SCHEMA FILE...
Prints one line per file, "FILE: valid" or "FILE: invalid: why"; exits 0 when every file is
valid, 1 when one is not, 2 when the schema itself is no JSON Schema or a file is no JSON.
"""
import json
import sys

import jsonschema


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as file:
        schema = json.load(file)
    validator_class = jsonschema.validators.validator_for(schema)
    try:
        validator_class.check_schema(schema)
    except jsonschema.exceptions.SchemaError as error:
        print(f"{argv[1]}: not a JSON Schema: {error.message}", file=sys.stderr)
        return 2
    validator = validator_class(schema)
    status = 0
    for path in argv[2:]:
        with open(path, encoding="utf-8") as file:
            try:
                document = json.load(file)
            except json.JSONDecodeError as error:
                print(f"{path}: not JSON: {error}", file=sys.stderr)
                return 2
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
        if errors:
            where = ".".join(str(part) for part in errors[0].absolute_path)
            print(f"{path}: invalid: {where}: {errors[0].message}")
            status = 1
        else:
            print(f"{path}: valid")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
