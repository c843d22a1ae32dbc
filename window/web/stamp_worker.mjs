// Makes the site's service worker at build time, once every other file of the site is
// in place: `node stamp_worker.mjs SITE_DIR TEMPLATE` writes SITE_DIR/service-worker.js,
// TEMPLATE (service_worker.js) with the site ahead of it: its files, and a version that
// is a hash of their names and bytes, so that any change to the site is a new worker.
import {createHash} from 'node:crypto';
import {readdirSync, readFileSync, renameSync, writeFileSync} from 'node:fs';
import {join, relative, sep} from 'node:path';
import {pathToFileURL} from 'node:url';

export const workerName = 'service-worker.js';

// Every file under `dir`, as a path relative to `top` with '/' between its parts.
function filesUnder(top, dir = top) {
  const files = [];
  for (const entry of readdirSync(dir, {withFileTypes: true})) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) files.push(...filesUnder(top, path));
    else if (entry.isFile()) files.push(relative(top, path).split(sep).join('/'));
  }
  return files;
}

// Writes the worker for `siteDir` and answers its version.
export function stampWorker(siteDir, template) {
  const files = filesUnder(siteDir)
    .filter(file => file !== workerName && !file.endsWith('.tmp'))
    .sort();
  const hash = createHash('sha256');
  for (const file of files) {
    const bytes = readFileSync(join(siteDir, file));
    hash.update(`${file}\0${bytes.length}\0`).update(bytes);
  }
  const version = hash.digest('hex').slice(0, 16);
  const site = JSON.stringify({version, files});
  const out = join(siteDir, workerName);
  writeFileSync(out + '.tmp', `const SITE = ${site};\n\n${readFileSync(template, 'utf8')}`);
  renameSync(out + '.tmp', out);
  return version;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [siteDir, template] = process.argv.slice(2);
  if (!siteDir || !template) {
    process.stderr.write('usage: node stamp_worker.mjs SITE_DIR TEMPLATE\n');
    process.exit(2);
  }
  stampWorker(siteDir, template);
}
