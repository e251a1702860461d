// Prints a top-level field of a YAML file as YAML parsers read it, as JSON.
//   node yaml-field.mjs FILE FIELD
import { readFileSync } from 'node:fs';
import { parse } from 'yaml';

const [file, field] = process.argv.slice(2);
if (!field) {
  console.error('usage: node yaml-field.mjs FILE FIELD');
  process.exit(2);
}
console.log(JSON.stringify(parse(readFileSync(file, 'utf8'))[field]));
