// A static web server for trying the site: `node serve.mjs [--lan] DIR [PORT]` serves DIR
// on 127.0.0.1 (PORT 0, the default, picks a free one) and prints the address on its
// first line; with --lan, on every interface of this machine, so that a phone on the
// same network can open it too, with the addresses it can use and a warning. Any static
// host serves the site as well; this one only knows the few types the site uses.
//
// Any page the user opens can make the browser send requests here, so a request is
// taken as hostile: whatever it asks for, it gets an answer and the server carries on,
// and nothing outside DIR is read.
import {createHash} from 'node:crypto';
import {constants} from 'node:fs';
import {open, realpath, stat} from 'node:fs/promises';
import {createServer, STATUS_CODES} from 'node:http';
import {networkInterfaces} from 'node:os';
import {extname, isAbsolute, join, relative, resolve, sep} from 'node:path';
import {pipeline} from 'node:stream/promises';
import {pathToFileURL} from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.webmanifest': 'application/manifest+json',
};

// What a served page may do: its own scripts, the inline ones it was served with (by
// hash, so that no script injected into it runs), WebAssembly compiled from its own
// code, and nothing fetched from elsewhere. The style attributes and blocks of a page
// are harmless and allowed.
function policy(inlineScripts) {
  const hashes = inlineScripts.map(
    script => `'sha256-${createHash('sha256').update(script).digest('base64')}'`,
  );
  return [
    "default-src 'self'",
    ["script-src 'self' 'wasm-unsafe-eval'", ...hashes].join(' '),
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data:",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

// The text of each <script> element of a page that has no src, as the browser hashes it.
function inlineScripts(html) {
  const scripts = [];
  for (const [, attributes, text] of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi)) {
    if (!/\bsrc\s*=/i.test(attributes)) scripts.push(text);
  }
  return scripts;
}

// The path a request target names, decoded, or nothing when the target is not a path
// of this server's (origin form, or the absolute form a proxy would be sent).
function targetPath(target) {
  let url;
  try {
    if (target.startsWith('/')) {
      url = new URL('http://host' + target);
    } else {
      url = new URL(target);
      if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    }
    const path = decodeURIComponent(url.pathname);
    return path.includes('\0') ? null : path;
  } catch {
    return null; // a malformed URL or percent-encoding
  }
}

// Whether `path` lies inside the folder `root` (both real paths).
const inside = (root, path) => {
  const rest = relative(root, path);
  return rest === '' || (rest !== '..' && !rest.startsWith('..' + sep) && !isAbsolute(rest));
};

// Serves `root` until the returned server is closed, on this machine alone or with `lan`
// on every interface; `listening` resolves to its URL on this machine.
export function serve(root, port = 0, {lan = false} = {}) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    const headers = {'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'no-store'};
    const fail = (status, more = {}) => {
      if (response.headersSent) {
        response.destroy();
        return;
      }
      const text = `${status} ${STATUS_CODES[status]}\n`;
      response.writeHead(status, {
        ...headers,
        ...more,
        'Content-Type': 'text/plain; charset=utf-8',
        'Content-Length': Buffer.byteLength(text),
      });
      response.end(request.method === 'HEAD' ? undefined : text);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      fail(405, {Allow: 'GET, HEAD'});
      return;
    }
    const path = targetPath(request.url);
    if (path === null) {
      fail(400);
      return;
    }
    let file;
    try {
      // Links are followed only as far as the folder goes: a link out of it is as if
      // the file were not there.
      const folder = await realpath(base);
      file = await realpath(join(base, path));
      if (!inside(folder, file)) throw new Error('outside the folder');
      if ((await stat(file)).isDirectory()) file = await realpath(join(file, 'index.html'));
      if (!inside(folder, file)) throw new Error('outside the folder');
    } catch {
      fail(404);
      return;
    }
    // Without blocking, so that a FIFO in the folder holds up nothing; only regular
    // files are served.
    let handle;
    try {
      handle = await open(file, constants.O_RDONLY | (constants.O_NONBLOCK ?? 0));
      const about = await handle.stat();
      if (!about.isFile()) throw new Error('not a file');
      const type = types[extname(file)] || 'application/octet-stream';
      if (extname(file) === '.html') {
        // A page is small: read whole, to name its inline scripts in its policy.
        const page = await handle.readFile();
        response.writeHead(200, {
          ...headers,
          'Content-Type': type,
          'Content-Length': page.length,
          'Content-Security-Policy': policy(inlineScripts(page.toString('utf8'))),
        });
        response.end(request.method === 'HEAD' ? undefined : page);
        return;
      }
      response.writeHead(200, {...headers, 'Content-Type': type, 'Content-Length': about.size});
      if (request.method === 'HEAD' || about.size === 0) {
        response.end();
        return;
      }
      // The stream closes the file however the response ends, a client gone included;
      // no more is sent than the length said, should the file grow meanwhile.
      const stream = handle.createReadStream({start: 0, end: about.size - 1});
      handle = null;
      await pipeline(stream, response).catch(() => {});
    } catch {
      fail(404);
    } finally {
      await handle?.close().catch(() => {});
    }
  });
  const listening = new Promise((resolveUrl, reject) => {
    server.once('error', reject);
    // No address is every address, IPv6 and IPv4 alike where the system has both.
    server.listen(port, ...(lan ? [] : ['127.0.0.1']), () => {
      server.off('error', reject);
      resolveUrl(`http://127.0.0.1:${server.address().port}/`);
    });
  });
  return {server, listening};
}

// Text from the command line as a message shows it: shortened, and with the characters
// that would act on the terminal or disguise the text escaped.
function shown(text) {
  const characters = [...text];
  const escaped = characters.slice(0, 40).map(c => {
    if (c === '\n') return '\\n';
    if (c === '\t') return '\\t';
    if (c === '\r') return '\\r';
    const code = c.codePointAt(0);
    if (code < 0x20 || (code >= 0x7f && code < 0xa0))
      return '\\x' + code.toString(16).padStart(2, '0');
    if (/[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/.test(c)) return '\\u' + code.toString(16);
    return c;
  });
  return '"' + escaped.join('') + (characters.length > 40 ? '...' : '') + '"';
}

function stop(line) {
  process.stderr.write(`serve.mjs: ${line}\n`);
  process.exit(1);
}

// The addresses other machines on the network may reach this one at, IPv4 only: a
// phone's address bar takes them as they are.
const networkAddresses = () =>
  Object.values(networkInterfaces())
    .flat()
    .filter(({family, internal}) => !internal && (family === 'IPv4' || family === 4))
    .map(({address}) => address);

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const args = process.argv.slice(2);
  const options = args.filter(arg => arg.startsWith('--'));
  for (const option of options) {
    if (option !== '--lan') stop(`unknown option ${shown(option)}; the one option is --lan`);
  }
  const lan = options.length > 0;
  const [root = '.', port = '0'] = args.filter(arg => !arg.startsWith('--'));
  if (!/^\d{1,5}$/.test(port) || Number(port) > 65535) {
    stop(`the port is a whole number from 0 to 65535, not ${shown(port)}`);
  }
  try {
    if (!(await stat(root)).isDirectory()) stop(`${shown(root)} is not a folder`);
  } catch {
    stop(`no folder ${shown(root)}`);
  }
  const {server, listening} = serve(root, Number(port), {lan});
  const url = await listening.catch(error => {
    if (error.code === 'EADDRINUSE') stop(`port ${port} is in use: give another`);
    if (error.code === 'EACCES') stop(`port ${port} is not allowed here: give another`);
    stop(`cannot listen on port ${port}: ${error.message}`);
  });
  server.on('error', error => stop(error.message));
  if (!lan) {
    console.log(`Serving ${resolve(root)} at ${url} (Ctrl-C stops it)`);
  } else {
    process.stderr.write(
      `serve.mjs: warning: --lan serves ${shown(resolve(root))} to every machine that can ` +
        'reach this one\n',
    );
    const others = networkAddresses().map(address => `http://${address}:${new URL(url).port}/`);
    console.log(
      `Serving ${resolve(root)} at ${url}` +
        (others.length ? ` and on this network at ${others.join(', ')}` : '') +
        ' (Ctrl-C stops it)',
    );
  }
}
