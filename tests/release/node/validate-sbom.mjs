// Validates a CycloneDX 1.6 JSON document with the CycloneDX project's own
// strict validator (its JSON schema, through ajv), and prints what is wrong.
//   node validate-sbom.mjs FILE.cdx.json
import { readFileSync } from 'node:fs';
import { Spec, Validation } from '@cyclonedx/cyclonedx-library';

const [file] = process.argv.slice(2);
if (!file) {
  console.error('usage: node validate-sbom.mjs FILE.cdx.json');
  process.exit(2);
}
const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
const errors = await validator.validate(readFileSync(file, 'utf8'));
if (errors !== null) {
  console.error(`${file} is not valid CycloneDX 1.6 JSON:`);
  console.error(JSON.stringify(errors, null, 2));
  process.exit(1);
}
console.log(`${file}: valid CycloneDX 1.6 JSON (strict)`);
