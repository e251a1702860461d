// Prints a top-level field of a YAML file as YAML 1.2 parsers (winget's among
// them) read it, as JSON.
//   node yaml-field.mjs FILE FIELD
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

// Debian's YAML reader (node-yaml), where Debian installs it.
const { parse } = createRequire(import.meta.url)('/usr/share/nodejs/yaml');

const [file, field] = process.argv.slice(2);
if (!field) {
  console.error('usage: node yaml-field.mjs FILE FIELD');
  process.exit(2);
}
console.log(JSON.stringify(parse(readFileSync(file, 'utf8'))[field]));
