// A static web server for trying the site on this machine: `node serve.mjs DIR [PORT]`
// serves DIR on 127.0.0.1 (PORT 0, the default, picks a free one) and prints the
// address on its first line. Any static host serves the site as well; this one only
// knows the few types the site uses.
import {createReadStream} from 'node:fs';
import {stat} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, normalize, resolve, sep} from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
};

// Serves `root` until the returned server is closed; `listening` resolves to its URL.
export function serve(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    let file = normalize(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const {size} = await stat(file);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Content-Length': size,
        'Cache-Control': 'no-store',
      });
      if (request.method === 'HEAD') {
        response.end();
      } else {
        createReadStream(file).pipe(response);
      }
    } catch {
      response.writeHead(404).end();
    }
  });
  const listening = new Promise((resolveUrl, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolveUrl(`http://127.0.0.1:${server.address().port}/`);
    });
  });
  return {server, listening};
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root = '.', port = '0'] = process.argv.slice(2);
  const {listening} = serve(root, Number(port));
  console.log(`Serving ${resolve(root)} at ${await listening} (Ctrl-C stops it)`);
}
