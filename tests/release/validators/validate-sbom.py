#!/usr/bin/env python3
"""Validates CycloneDX 1.6 JSON documents with the CycloneDX project's own
strict validator (cyclonedx-python-lib: its JSON schema, through jsonschema,
with the format checkers of date-times and IRIs), and prints what is wrong.
  python3 validate-sbom.py FILE.cdx.json...
Status 1 if any is not valid; 2 if the format checkers are missing, since
a bad time stamp would then pass unseen."""
import sys

from cyclonedx.schema import SchemaVersion
from cyclonedx.validation.json import JsonStrictValidator
from jsonschema import FormatChecker

if len(sys.argv) < 2:
    sys.exit("usage: validate-sbom.py FILE.cdx.json...")
missing = [name for name in ("date-time", "iri-reference") if name not in FormatChecker().checkers]
if missing:
    sys.exit(f"validate-sbom: jsonschema checks no {', '.join(missing)} (python3-rfc3339-validator, python3-rfc3987)")
validator = JsonStrictValidator(SchemaVersion.V1_6)
status = 0
for name in sys.argv[1:]:
    with open(name, encoding="utf-8") as document:
        error = validator.validate_str(document.read())
    if error is not None:
        print(f"{name} is not valid CycloneDX 1.6 JSON: {error}", file=sys.stderr)
        status = 1
    else:
        print(f"{name}: valid CycloneDX 1.6 JSON (strict)")
sys.exit(status)
