// The release's manifests for Windows' package managers, read as winget and
// Scoop read them (YAML, JSON) and held to the forms their published formats
// give (winget's manifest schemas 1.12.0, the version winget-pkgs takes,
// and Scoop's app manifest schema), with every hash against SHA256SUMS and
// every address the release URL's or the publisher's (its home page and its
// licence's), the publisher by its name.
//   node check-manifests.mjs DIST RELEASE_URL VERSION HOMEPAGE LICENSE_URL PUBLISHER
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';

// Debian's YAML reader (node-yaml), where Debian installs it.
const { parse } = createRequire(import.meta.url)('/usr/share/nodejs/yaml');

const [dist, url, version, homepage, licenseUrl, publisher] = process.argv.slice(2);
if (!publisher) {
  console.error('usage: node check-manifests.mjs DIST RELEASE_URL VERSION HOMEPAGE LICENSE_URL PUBLISHER');
  process.exit(2);
}
let failures = 0;
const fail = (what) => { console.error(`FAIL: manifests: ${what}`); failures += 1; };
const ok = (what) => console.log(`ok: manifests: ${what}`);
const check = (condition, what) => (condition ? ok(what) : fail(what));

const sums = new Map(readFileSync(join(dist, 'SHA256SUMS'), 'utf8').trim().split('\n')
  .map((line) => line.split(/ +/)).map(([hash, name]) => [name, hash]));
const zips = { x64: `hidtally-${version}-win64.zip`, x86: `hidtally-${version}-win32.zip` };

// winget's forms (manifest schemas 1.12.0), and the properties each schema
// defines for its type: a name not among them is one winget does not read.
const identifier = /^[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}$/;
const packageVersion = /^[^\\/:*?"<>|\x01-\x1f]+$/;
const locale = /^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$/;
const part = '(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])';
const manifestVersion = new RegExp(`^${part}(\\.${part}){2}$`);
const httpUrl = /^([Hh][Tt][Tt][Pp][Ss]?):\/\/.+$/;
const sha256 = /^[A-Fa-f0-9]{64}$/;
const text = (value, min, max) => typeof value === 'string' && [...value].length >= min && [...value].length <= max;

const properties = {
  version: ['PackageIdentifier', 'PackageVersion', 'DefaultLocale', 'ManifestType', 'ManifestVersion'],
  installer: ['PackageIdentifier', 'PackageVersion', 'InstallerType', 'NestedInstallerType', 'NestedInstallerFiles',
    'ReleaseDate', 'Installers', 'ManifestType', 'ManifestVersion'],
  defaultLocale: ['PackageIdentifier', 'PackageVersion', 'PackageLocale', 'Publisher', 'PublisherUrl', 'PackageName',
    'PackageUrl', 'License', 'LicenseUrl', 'Copyright', 'ShortDescription', 'Description', 'Moniker', 'Tags',
    'ManifestType', 'ManifestVersion'],
  locale: ['PackageIdentifier', 'PackageVersion', 'PackageLocale', 'Publisher', 'PublisherUrl', 'PackageName',
    'PackageUrl', 'License', 'LicenseUrl', 'Copyright', 'ShortDescription', 'Description', 'Tags',
    'ManifestType', 'ManifestVersion'],
};
const installerProperties = ['Architecture', 'InstallerUrl', 'InstallerSha256'];
const id = 'hidtally.hidtally';
const texts = {};
const read = (name) => { texts[name] = readFileSync(join(dist, name), 'utf8'); return parse(texts[name]); };
const files = {
  version: read(`${id}.yaml`),
  installer: read(`${id}.installer.yaml`),
  defaultLocale: read(`${id}.locale.en-US.yaml`),
  locale: read(`${id}.locale.ja-JP.yaml`),
};
const names = { version: `${id}.yaml`, installer: `${id}.installer.yaml`,
  defaultLocale: `${id}.locale.en-US.yaml`, locale: `${id}.locale.ja-JP.yaml` };
for (const [type, manifest] of Object.entries(files)) {
  const schemaLine = `# yaml-language-server: $schema=https://aka.ms/winget-manifest.${type}.1.12.0.schema.json`;
  check(texts[names[type]].split('\n').slice(0, 2).includes(schemaLine), `${type}: the schema line ${schemaLine}`);
  check(manifest.ManifestType === type, `${type}: ManifestType ${manifest.ManifestType}`);
  check(manifestVersion.test(manifest.ManifestVersion) && manifest.ManifestVersion === '1.12.0',
    `${type}: ManifestVersion ${manifest.ManifestVersion}, the 1.12.0 winget-pkgs takes`);
  const unknown = Object.keys(manifest).filter((key) => !properties[type].includes(key));
  check(unknown.length === 0, `${type}: only properties of its 1.12.0 schema (${unknown.join(', ') || 'none other'})`);
  check(manifest.PackageIdentifier === id && identifier.test(id) && id.length <= 128,
    `${type}: PackageIdentifier ${manifest.PackageIdentifier}`);
  check(manifest.PackageVersion === version && packageVersion.test(version) && version.length <= 128,
    `${type}: PackageVersion ${manifest.PackageVersion} (a string, the release's)`);
}
check(files.version.DefaultLocale === 'en-US' && files.defaultLocale.PackageLocale === 'en-US',
  'the default locale is en-US, and its file says so');
check(files.locale.PackageLocale === 'ja-JP' && locale.test(files.locale.PackageLocale), 'the other locale is ja-JP');
for (const [type, manifest] of [['defaultLocale', files.defaultLocale], ['locale', files.locale]]) {
  check(text(manifest.ShortDescription, 3, 256), `${type}: ShortDescription of 3 to 256 characters`);
  check(manifest.Description === undefined || text(manifest.Description, 3, 10000),
    `${type}: Description of 3 to 10000 characters`);
  check(manifest.License === 'MIT', `${type}: License MIT`);
  check(text(manifest.Publisher, 2, 256) && text(manifest.PackageName, 2, 256) && manifest.Publisher === publisher,
    `${type}: Publisher ${manifest.Publisher}, and PackageName`);
  for (const [field, expected] of [['PublisherUrl', homepage], ['PackageUrl', homepage], ['LicenseUrl', licenseUrl]]) {
    const value = manifest[field];
    check(value === expected && httpUrl.test(value) && value.length <= 2048, `${type}: ${field} ${value}`);
  }
}
check(/[\u3040-\u30ff]/.test(files.locale.ShortDescription) && /[\u3040-\u30ff]/.test(files.locale.Description),
  'ja-JP: its descriptions are in Japanese');
check(!/[\u3040-\u30ff\u4e00-\u9fff] [\u3040-\u30ff\u4e00-\u9fff]/.test(files.locale.Description),
  'ja-JP: no space between two Japanese characters in its description');
check(Array.isArray(files.defaultLocale.Tags) && files.defaultLocale.Tags.every((tag) => text(tag, 1, 40) && !/\s/.test(tag)),
  'defaultLocale: Tags of 1 to 40 characters, no space');

const installer = files.installer;
check(installer.InstallerType === 'zip' && installer.NestedInstallerType === 'portable',
  'installer: a zip with a portable program inside');
check(JSON.stringify(installer.NestedInstallerFiles) ===
  JSON.stringify([{ RelativeFilePath: 'hidtally.exe', PortableCommandAlias: 'hidtally' }]),
  'installer: hidtally.exe, run as hidtally');
check(/^\d{4}-\d{2}-\d{2}$/.test(String(installer.ReleaseDate)), `installer: ReleaseDate ${installer.ReleaseDate}`);
const architectures = (installer.Installers || []).map((entry) => entry.Architecture).sort();
check(JSON.stringify(architectures) === '["x64","x86"]', `installer: x64 and x86 installers (${architectures})`);
for (const entry of installer.Installers || []) {
  const zip = zips[entry.Architecture];
  check(entry.InstallerUrl === `${url}/${zip}` && httpUrl.test(entry.InstallerUrl) && entry.InstallerUrl.length <= 2048,
    `installer ${entry.Architecture}: ${entry.InstallerUrl}`);
  check(sha256.test(entry.InstallerSha256) && entry.InstallerSha256.toLowerCase() === sums.get(zip),
    `installer ${entry.Architecture}: its hash is ${zip}'s in SHA256SUMS`);
  // winget runs on Windows 10 1809 and later, above any minimum the
  // programs have: a MinimumOSVersion would filter nothing.
  const other = Object.keys(entry).filter((key) => !installerProperties.includes(key));
  check(other.length === 0, `installer ${entry.Architecture}: ${installerProperties.join(', ')} alone (${other.join(', ') || 'no other'})`);
}

// Scoop's forms (its app manifest schema: no property it does not know).
const scoop = JSON.parse(readFileSync(join(dist, 'hidtally.json'), 'utf8'));
const known = ['version', 'description', 'homepage', 'license', 'architecture', 'bin', 'checkver', 'autoupdate'];
check(Object.keys(scoop).every((key) => known.includes(key)), `scoop: only properties Scoop knows (${Object.keys(scoop)})`);
check(scoop.version === version && /^[\w\-.+_]+$/.test(scoop.version), `scoop: version ${scoop.version}`);
check(JSON.stringify(scoop.license) === JSON.stringify({ identifier: 'MIT', url: licenseUrl }),
  `scoop: licence MIT, at ${licenseUrl}`);
check(scoop.homepage === homepage && httpUrl.test(homepage), `scoop: homepage the project's, ${scoop.homepage}`);
// checkver: the project's home, and a regex whose first group is the
// version, as Scoop's own manifests have it.
const checkver = scoop.checkver || {};
check(Object.keys(checkver).sort().join() === 'regex,url' && checkver.url === homepage,
  `scoop: checkver reads the project's home (${checkver.url})`);
const found = new RegExp(checkver.regex || '^$').exec(`<a href="${url}/${zips.x64}">`);
check(found !== null && found[1] === version, `scoop: checkver's regex finds the version ${version} in the zip's name`);
// autoupdate: this release's addresses with Scoop's $version for the
// version, and the hashes from that release's SHA256SUMS.
const autoupdate = scoop.autoupdate || {};
const next = (address) => (address || '').split('$version').join(version);
check(next(((autoupdate.architecture || {})['64bit'] || {}).url) === `${url}/${zips.x64}` &&
  next(((autoupdate.architecture || {})['32bit'] || {}).url) === `${url}/${zips.x86}` &&
  ((autoupdate.architecture || {})['64bit'] || {}).url.includes('$version'),
  'scoop: autoupdate makes each zip\'s address from $version');
check(next((autoupdate.hash || {}).url) === `${url}/SHA256SUMS` && Object.keys(autoupdate.hash || {}).join() === 'url',
  'scoop: autoupdate reads the hashes from the release\'s SHA256SUMS');
check(scoop.bin === 'hidtally.exe', 'scoop: bin hidtally.exe');
for (const [bits, arch] of [['64bit', 'x64'], ['32bit', 'x86']]) {
  const entry = (scoop.architecture || {})[bits] || {};
  check(Object.keys(entry).sort().join() === 'hash,url', `scoop ${bits}: url and hash alone`);
  check(entry.url === `${url}/${zips[arch]}` && !entry.url.includes('$'), `scoop ${bits}: ${entry.url}`);
  check(/^[a-fA-F0-9]{64}$/.test(entry.hash) && entry.hash === sums.get(zips[arch]),
    `scoop ${bits}: its hash is ${zips[arch]}'s in SHA256SUMS`);
}
process.exit(failures === 0 ? 0 : 1);
